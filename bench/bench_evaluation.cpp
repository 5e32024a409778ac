// The Auswertung on the real country files for a tally of 10,000 rows. Its tables against one
// pass over the rows that reads each count and places each row through the index (and, for
// comparison, a bare pass reading counts and coordinates only); the window's opening against the
// same core work alone (the place index read, the tables computed); the A4 page: time and size,
// with its map and without it.
#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include "DataFolder.h"
#include "RatioReporter.h"
#include "app/EvaluationReport.h"
#include "app/EvaluationWindow.h"
#include "geo/Coordinates.h"
#include "geo/PlaceIndex.h"
#include "io/TallyFile.h"
#include "session/Evaluation.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "util/WholeNumber.h"

namespace {

constexpr int tableRows = 10000;

QString g_folder;
std::unique_ptr<PlaceIndex> g_places;
std::unique_ptr<TallySession> g_session;
FakePlatform *g_platform = nullptr;
std::optional<Standort> g_standort;

std::vector<TallyRow> tableOf(const QByteArray &countryFile)
{
    std::vector<TallyRow> rows;
    QSet<QByteArray> seen;
    for (const QByteArray &line : countryFile.split('\n')) {
        const QByteArrayList columns = line.trimmed().split('\t');
        if (columns.size() < 8 || seen.contains(columns[7]))
            continue;
        seen.insert(columns[7]);
        rows.push_back({QString::fromLatin1(columns[7]),
                        QString::number(1 + static_cast<int>(rows.size()) % 5), QString(),
                        QString::fromLatin1(columns[4]), QString::fromLatin1(columns[5])});
        if (rows.size() == tableRows)
            break;
    }
    // Fill up with codes no file holds, so that the table has its size in any case.
    for (int i = static_cast<int>(rows.size()); i < tableRows; ++i)
        rows.push_back(
            {QStringLiteral("X%1").arg(i), QStringLiteral("1"), QString(), QString(), QString()});
    return rows;
}

// The floor: every row's count and coordinates read once.
void BM_OnePass(benchmark::State &state)
{
    const std::vector<TallyRow> &rows = g_session->table().rows();
    for (auto _ : state) {
        double sum = 0;
        for (const TallyRow &row : rows)
            sum += toWholeNumber(row.Anzahl).value_or(0) + decimalValue(row.Lat).value_or(0) +
                   decimalValue(row.Lon).value_or(0);
        benchmark::DoNotOptimize(sum);
    }
}

// A floor closer to the tables: the same pass, each row also placed through the index once.
void BM_OnePassPlaced(benchmark::State &state)
{
    const std::vector<TallyRow> &rows = g_session->table().rows();
    for (auto _ : state) {
        double sum = 0;
        for (const TallyRow &row : rows) {
            sum += toWholeNumber(row.Anzahl).value_or(0);
            if (const auto place = g_places->placeOfRow(row.PLZ, row.Lat, row.Lon))
                sum += place->country;
        }
        benchmark::DoNotOptimize(sum);
    }
}

TimeCounts noJournal()
{
    const QDate today = QDate::currentDate();
    return countsWithoutTime(g_session->table().rows(), QDate(today.year(), today.month(), 1),
                             today);
}

void BM_Tables(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(g_session->table().rows(), *g_places, g_standort,
                                          noJournal(), QDate::currentDate()));
}

// The core work of opening: the place index read and every table computed.
void BM_TablesWithIndex(benchmark::State &state)
{
    for (auto _ : state) {
        PlaceIndex places(g_folder);
        benchmark::DoNotOptimize(evaluate(g_session->table().rows(), places,
                                          findStandort(places, g_standort->code, 0), noJournal(),
                                          QDate::currentDate()));
    }
}

// The window made, shown and painted once.
void BM_OpenWindow(benchmark::State &state)
{
    for (auto _ : state) {
        EvaluationWindow window(*g_session, *g_platform);
        window.show();
        QApplication::processEvents();
        window.repaint();
    }
}

// The page with its map (outlines read once beforehand, as a page's writing reads them once).
void reportPdf(benchmark::State &state, const ReportMapOutlines &outlines)
{
    const Evaluation evaluation = evaluate(g_session->table().rows(), *g_places, g_standort,
                                           noJournal(), QDate::currentDate());
    qsizetype size = 0;
    for (auto _ : state)
        size = reportBytes(evaluation, defaultReportTitle(evaluation), outlines).size();
    state.counters["bytes"] = static_cast<double>(size);
}

void BM_ReportPdf(benchmark::State &state)
{
    reportPdf(state, readReportMapOutlines(g_folder));
}

// The page without outlines: the map left out, as before it had one.
void BM_ReportPdfWithoutMap(benchmark::State &state)
{
    reportPdf(state, ReportMapOutlines());
}

BENCHMARK(BM_OnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassPlaced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablesWithIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportPdfWithoutMap)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_folder = benchDataFolder(argc, argv);
    QFile country(g_folder + QStringLiteral("de.txt"));
    if (!country.open(QIODevice::ReadOnly)) {
        QTextStream(stdout) << "bench_evaluation skipped: no readable de.txt in " << g_folder
                            << " (set BRIVOLA_DATA_DIR to the folder that holds it)\n";
        return 0;
    }
    QTemporaryDir dir;
    FakePlatform platform = FakePlatform::inFolder(dir.path());
    g_platform = &platform;
    // The tally as the last run left it: its save file restored.
    QDir().mkpath(dir.filePath(QStringLiteral("data/Quarnet/Brivola")));
    saveTallyFile(dir.filePath(QStringLiteral("data/Quarnet/Brivola/plzsave2.dat")),
                  tableOf(country.readAll()));
    g_session = std::make_unique<TallySession>(g_folder, platform);
    g_session->restore();
    g_places = std::make_unique<PlaceIndex>(g_folder);
    g_standort = findStandort(*g_places, QStringLiteral("10115"), 0);
    if (g_session->table().size() != tableRows || !g_standort) {
        QTextStream(stdout) << "bench_evaluation: the tally has " << g_session->table().size()
                            << " rows instead of " << tableRows << ", or no Standort\n";
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({
        {"BM_Tables", "BM_OnePassPlaced",
         "Auswertung tables of 10,000 rows / one pass placing each row", 2},
        {"BM_Tables", "BM_OnePass", "Auswertung tables of 10,000 rows / one bare pass", 0},
        {"BM_OpenWindow", "BM_TablesWithIndex",
         "opening the Auswertung / its index and tables in core alone", 3},
        {"BM_ReportPdf", "BM_Tables", "A4 page of 10,000 rows / their tables", 0},
        {"BM_ReportPdf", "BM_ReportPdfWithoutMap", "A4 page with its map / without", 0},
    });
    g_session.reset();
    benchmark::Shutdown();
    return 0;
}
