// Start-up to the window shown, with a 10,000-row automatic save file, against the same program
// starting with an empty tally, and for comparison against a bare Qt window started the same way:
// all are whole processes (this executable run again as a child, offscreen) that end as soon as
// their window is shown.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "RatioReporter.h"
#include "app/MainUnit.h"
#include "app/ProgramStart.h"
#include "app/QtPlatform.h"
#include "app/SingleInstance.h"
#include "io/TallyFile.h"
#include "util/ProcessSetup.h"

namespace {

QString g_self;
QProcessEnvironment g_environment;      // a data folder with the 10,000-row save file
QProcessEnvironment g_emptyEnvironment; // a data folder without a save file

int showAndEnd(QWidget &window)
{
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

int bareChild(int argc, char **argv, bool withText)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(725, 457);
    // Text makes Qt load its font database, which any window with a caption pays for.
    if (withText)
        (new QLabel(QStringLiteral("PLZ erfassen:"), &window))->move(8, 16);
    return showAndEnd(window);
}

// The steps of the program's own main; the tally must hold `rows` rows.
int brivolaChild(int argc, char **argv, int rows)
{
    QApplication application(argc, argv);
    prepareFileWriting();
    QApplication::setApplicationName(QStringLiteral("Brivola"));
    QTranslator qtTranslations;
    installGermanTexts(qtTranslations);
    QtPlatform platform;
    const auto instance = claimOnlyCopy(platform);
    if (!instance)
        return 1;
    TMainForm mainForm(platform);
    if (mainForm.tally().size() != rows)
        return 2;
    return showAndEnd(mainForm);
}

void runChild(benchmark::State &state, const QString &which,
              const QProcessEnvironment &environment = g_environment)
{
    for (auto _ : state) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(g_self, {which});
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            state.SkipWithError("the child did not show its window");
    }
}

void BM_BareWindowStart(benchmark::State &state)
{
    runChild(state, QStringLiteral("--bare"));
}

void BM_TextWindowStart(benchmark::State &state)
{
    runChild(state, QStringLiteral("--text"));
}

void BM_BrivolaStart(benchmark::State &state)
{
    runChild(state, QStringLiteral("--brivola"));
}

void BM_EmptyBrivolaStart(benchmark::State &state)
{
    runChild(state, QStringLiteral("--brivola-empty"), g_emptyEnvironment);
}

BENCHMARK(BM_BareWindowStart)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TextWindowStart)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EmptyBrivolaStart)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BrivolaStart)->Unit(benchmark::kMillisecond)->Iterations(20);

// 10,000 rows, as a long day at the counter leaves the automatic save file: highest count first.
void writeSaveFile(const QString &dataHome)
{
    std::vector<TallyRow> rows;
    for (int i = 0; i < 10000; ++i) {
        const int count = 40 - i * 40 / 10000;
        rows.push_back({QString::number(10000 + i), QString::number(count), QStringLiteral("0,01"),
                        QString::number(47.0 + i / 2000.0, 'f', 4),
                        QString::number(6.0 + i % 900 / 100.0, 'f', 4)});
    }
    QDir().mkpath(dataHome + QStringLiteral("/Quarnet/Brivola"));
    saveTallyFile(dataHome + QStringLiteral("/Quarnet/Brivola/plzsave2.dat"), rows);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
        return bareChild(argc, argv, false);
    if (argc > 1 && qstrcmp(argv[1], "--text") == 0)
        return bareChild(argc, argv, true);
    if (argc > 1 && qstrcmp(argv[1], "--brivola") == 0)
        return brivolaChild(argc, argv, 10000);
    if (argc > 1 && qstrcmp(argv[1], "--brivola-empty") == 0)
        return brivolaChild(argc, argv, 0);

    QCoreApplication application(argc, argv);
    QTemporaryDir home;
    g_self = QCoreApplication::applicationFilePath();
    g_environment = QProcessEnvironment::systemEnvironment();
    g_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    g_environment.insert(QStringLiteral("HOME"), home.path());
    g_environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                         home.filePath(QStringLiteral("config")));
    g_environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    writeSaveFile(home.filePath(QStringLiteral("data")));
    g_emptyEnvironment = g_environment;
    g_emptyEnvironment.insert(QStringLiteral("XDG_DATA_HOME"),
                              home.filePath(QStringLiteral("empty-data")));

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({
        {"BM_BrivolaStart/iterations:20", "BM_EmptyBrivolaStart/iterations:20",
         "start-up with 10,000 rows / start-up with an empty tally", 1.2},
        {"BM_BrivolaStart/iterations:20", "BM_BareWindowStart/iterations:20",
         "start-up with 10,000 rows / a bare Qt window's start", 0},
        {"BM_BrivolaStart/iterations:20", "BM_TextWindowStart/iterations:20",
         "start-up with 10,000 rows / a window with one label", 0},
    });
    benchmark::Shutdown();
    return 0;
}
