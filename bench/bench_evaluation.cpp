// The Auswertung on the real country files for a tally of 10,000 rows and a journal of 1,000,000
// entries over 400 days up to today. Its tables for a range (the current month: every part of
// the range's entries, placed from the journal's rows of the range) against one pass over the
// rows that reads each count and places each row through the index, plus the bare query that
// reads the range's journal rows; "Alles" (the tally's rows and the whole journal's days) beside
// them; the window's opening (on "Alles", its first choice) against the same core work alone
// (the place index read, the tables computed); the A4 page: time and size, with its map and
// without it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include "DataFolder.h"
#include "RatioReporter.h"
#include "TallyFixtures.h"
#include "app/EvaluationReport.h"
#include "app/EvaluationWindow.h"
#include "app/StandortSetting.h"
#include "geo/Coordinates.h"
#include "geo/PlaceIndex.h"
#include "io/TallyFile.h"
#include "session/Evaluation.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "util/WholeNumber.h"

namespace {

using fixtures::tableRows;

QString g_folder;
std::unique_ptr<TallySession> g_session;
FakePlatform *g_platform = nullptr;
std::optional<Standort> g_standort;
// The window's default range: the current month up to today.
QDate g_from;
QDate g_today;

PlaceIndex &places()
{
    return *g_session->places();
}

// The floor: every row's count and coordinates read once.
double onePass()
{
    double sum = 0;
    for (const TallyRow &row : g_session->table().rows())
        sum += toWholeNumber(row.Anzahl).value_or(0) + decimalValue(row.Lat).value_or(0) +
               decimalValue(row.Lon).value_or(0);
    return sum;
}

// The same pass, each row also placed through the index once: the one lookup per row that the
// place and region tables cannot do without.
double onePassPlaced()
{
    double sum = 0;
    for (const TallyRow &row : g_session->table().rows()) {
        sum += toWholeNumber(row.Anzahl).value_or(0);
        if (const auto place = places().placeOfRow(row.PLZ, row.Lat, row.Lon))
            sum += place->country;
    }
    return sum;
}

// The journal's rows of the range read with a bare query (the per-day count's own), nothing
// summed.
qint64 bareDayRead(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT c.day, c.weekday, c.hour, n.country, n.delta FROM changes c JOIN counts n ON "
        "n.change_id = c.id WHERE c.state = 'done' AND c.timed = 1 AND c.day BETWEEN ? AND ?"));
    query.addBindValue(g_from.toString(Qt::ISODate));
    query.addBindValue(g_today.toString(Qt::ISODate));
    query.exec();
    qint64 sum = 0;
    while (query.next())
        sum += query.value(4).toLongLong() + query.value(0).toString().size() +
               query.value(1).toInt() + query.value(2).toInt() + query.value(3).toString().size();
    return sum;
}

// Runs `pass` with a connection of its own to the session's journal.
template <typename Pass> void withJournalConnection(benchmark::State &state, Pass pass)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(g_session->journal()->path());
        if (!db.open())
            state.SkipWithError("the journal cannot be read");
        for (auto _ : state)
            pass(db);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

void BM_OnePass(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(onePass());
}

void BM_OnePassPlaced(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(onePassPlaced());
}

void BM_DayQuery(benchmark::State &state)
{
    withJournalConnection(
        state, [](const QSqlDatabase &db) { benchmark::DoNotOptimize(bareDayRead(db)); });
}

// The floor of the tables: the placed pass and the bare query of the range.
void BM_OnePassPlacedAndDays(benchmark::State &state)
{
    withJournalConnection(state, [](const QSqlDatabase &db) {
        benchmark::DoNotOptimize(onePassPlaced() + static_cast<double>(bareDayRead(db)));
    });
}

// For comparison: the bare pass and the bare query of the range.
void BM_OnePassAndDays(benchmark::State &state)
{
    withJournalConnection(state, [](const QSqlDatabase &db) {
        benchmark::DoNotOptimize(onePass() + static_cast<double>(bareDayRead(db)));
    });
}

// The journal's counts of the range, as the window asks the session for them.
void BM_TimeCounts(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_session->timeCounts(g_from, g_today).perDay.size());
}

// The journal's counts of a range as the window reads them: the range's own, and today's, this
// week's and this month's (read once when the range holds them).
RangeCounts rangeCounts(const DayRange &range)
{
    return readRangeCounts([](const DayRange &days) { return g_session->timeCounts(days); }, range,
                           g_today);
}

// Every table of the window's range, as its refresh computes them: each part of the range's
// entries, placed from the journal's rows of the range.
void BM_Tables(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(g_session->table().rows(), places(), g_standort,
                                          rangeCounts({g_from, g_today}), g_today));
}

// Every table of "Alles": the tally's rows, and the days of the whole journal.
void BM_TablesAll(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(g_session->table().rows(), places(), g_standort,
                                          rangeCounts(DayRange::all()), g_today));
}

// The core work of opening: the place index read and every table computed.
void BM_TablesWithIndex(benchmark::State &state)
{
    for (auto _ : state) {
        PlaceIndex fresh(g_folder);
        benchmark::DoNotOptimize(evaluate(g_session->table().rows(), fresh,
                                          findStandort(fresh, g_standort->code, 0),
                                          rangeCounts(DayRange::all()), g_today));
    }
}

// The window opened as the main window opens it (made on the session with its journal, shown),
// and painted once.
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
    const Evaluation evaluation = evaluate(g_session->table().rows(), places(), g_standort,
                                           rangeCounts({g_from, g_today}), g_today);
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
BENCHMARK(BM_DayQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassPlacedAndDays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassAndDays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablesAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablesWithIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportPdfWithoutMap)->Unit(benchmark::kMillisecond);

// The tally as the last run left it (its save file restored), with the big journal beside it
// and the Standort set.
bool setUp(const QTemporaryDir &dir, FakePlatform &platform, const QByteArray &countryFile)
{
    QDir().mkpath(dir.filePath(QStringLiteral("data/Quarnet/Brivola")));
    QDir().mkpath(dir.filePath(QStringLiteral("program")));
    saveTallyFile(dir.filePath(QStringLiteral("data/Quarnet/Brivola/plzsave2.dat")),
                  fixtures::countryFileRows(countryFile));
    g_session = std::make_unique<TallySession>(g_folder, platform);
    g_session->restore();
    g_today = QDate::currentDate();
    g_from = QDate(g_today.year(), g_today.month(), 1);
    // 2,500 entries a day, the last of them today.
    fixtures::makeBigJournal(g_session->GetProgramDir(true) + Journal::fileName,
                             {1000000, g_today.addDays(-400), 2500});
    g_session->openJournal(QStringLiteral("Kasse"));
    storeStandortSetting(platform.executablePath(), {QStringLiteral("10115"), 0});
    g_standort = findStandort(places(), QStringLiteral("10115"), 0);
    return g_session->table().size() == tableRows && g_standort &&
           g_session->journal()->isReadable();
}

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
    if (!setUp(dir, platform, country.readAll())) {
        QTextStream(stdout) << "bench_evaluation: the tally has " << g_session->table().size()
                            << " rows instead of " << tableRows
                            << ", or no Standort, or no journal\n";
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({
        {"BM_Tables", "BM_OnePassPlacedAndDays",
         "Auswertung tables, 10,000 rows, 1M journal / placed pass + bare day query", 2},
        {"BM_Tables", "BM_OnePassAndDays",
         "Auswertung tables, 10,000 rows, 1M journal / bare pass + bare day query", 0},
        {"BM_TablesAll", "BM_Tables", "Auswertung tables of Alles (400 days) / of this month", 0},
        {"BM_TimeCounts", "BM_DayQuery", "the month's counts of a 1M journal / bare day query", 0},
        {"BM_OpenWindow", "BM_TablesWithIndex",
         "opening the Auswertung / its index and tables in core alone", 3},
        {"BM_ReportPdf", "BM_Tables", "A4 page of 10,000 rows / their tables", 0},
        {"BM_ReportPdf", "BM_ReportPdfWithoutMap", "A4 page with its map / without", 0},
    });
    g_session.reset();
    benchmark::Shutdown();
    return 0;
}
