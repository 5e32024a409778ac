// The CSV import on the real German country file: 10,000 lines of distinct codes (those with a
// leading zero written without it, as spreadsheets do) into an empty table against the floor of the
// same work done plainly (the file read, decoded and split, the 10,000 lookups, one save of the
// final table); and one line with the greatest count against one line with the count 1.
#include <cstdlib>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include "DataFolder.h"
#include "RatioReporter.h"
#include "geo/CoordinateTable.h"
#include "io/CsvImport.h"
#include "io/TallyFile.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "tally/Entry.h"

namespace {

constexpr int germany = 0;
constexpr int importLines = 10000;

QString g_folder;
QTemporaryDir *g_dir = nullptr;
QString g_csvPath;
std::vector<TallyRow> g_finalRows;

QString csvPath()
{
    return g_dir->filePath(QStringLiteral("import.csv"));
}

// 10,000 distinct codes: every code of the country file (about 8,300), then codes it lacks,
// whose lookups pass every record.
QByteArray importFile(const QByteArray &countryFile)
{
    QSet<QByteArray> seen;
    QByteArray csv = "PLZ\r\n";
    int lines = 0;
    const auto add = [&](const QByteArray &code) {
        if (lines < importLines && !code.isEmpty() && !seen.contains(code)) {
            seen.insert(code);
            // As a spreadsheet that stored the codes as numbers writes them: the import gives
            // them their zero back.
            csv += (code.startsWith('0') ? code.mid(1) : code) + "\r\n";
            ++lines;
        }
    };
    for (const QByteArray &line : countryFile.split('\n')) {
        const QByteArrayList columns = line.trimmed().split('\t');
        if (columns.size() >= 8) {
            for (const QByteArray &code : columns[7].split(','))
                add(code);
        }
    }
    for (int i = 0; lines < importLines; ++i)
        add("X" + QByteArray::number(i));
    return csv;
}

// What the import button does once the file is chosen.
void importInto(TallySession &session, const QString &path)
{
    if (session.importCsvFile(path, CsvSettings()).failure != ImportResult::Failure::None)
        std::abort();
}

// The floor: the same file read, decoded and split, each code looked up, and the final table
// saved once, with no table kept.
void BM_ImportFloor(benchmark::State &state)
{
    CoordinateTable coordinates(g_folder);
    coordinates.ReadInFiles(germany);
    const QByteArray finalBytes = encodeTallyFile(g_finalRows);
    const QString savePath = g_dir->filePath(QStringLiteral("floor.dat"));
    QString lat;
    QString lon;
    for (auto _ : state) {
        QFile file(g_csvPath);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("the CSV file cannot be read");
        const QStringList lines = cutCsvLines(decodeCsvBytes(file.readAll()));
        int found = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList fields = splitCsvLine(lines[i], u';', u'"');
            found += coordinates.getlatlon(lat, lon, fields[0], germany) ? 1 : 0;
        }
        writeTallyBytes(savePath, finalBytes);
        benchmark::DoNotOptimize(found);
    }
}

void BM_Import(benchmark::State &state)
{
    FakePlatform platform;
    platform.dataFolder = g_dir->filePath(QStringLiteral("import"));
    TallySession session(g_folder, platform);
    for (auto _ : state) {
        state.PauseTiming();
        session.model().removeAllRows();
        state.ResumeTiming();
        importInto(session, g_csvPath);
    }
    if (session.table().rows() != g_finalRows)
        state.SkipWithError("the import gave another table");
}

// One code entered <count> times into an empty table, as one import line does, saved at the
// end.
void BM_OneLine(benchmark::State &state)
{
    FakePlatform platform;
    platform.dataFolder = g_dir->filePath(QStringLiteral("one-line"));
    TallySession session(g_folder, platform);
    const auto count = static_cast<qint32>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        session.model().removeAllRows();
        state.ResumeTiming();
        session.enter(QStringLiteral("10115"), count);
    }
    if (session.table().row(0).Anzahl != QString::number(count))
        state.SkipWithError("the count did not arrive");
}

BENCHMARK(BM_ImportFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLine)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneLine)->Arg(2147483647)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    g_folder = benchDataFolder(argc, argv);
    QFile country(g_folder + QStringLiteral("de.txt"));
    if (!country.open(QIODevice::ReadOnly)) {
        QTextStream(stdout) << "bench_import skipped: no readable de.txt in " << g_folder
                            << " (set BRIVOLA_DATA_DIR to the folder that holds it)\n";
        return 0;
    }
    QTemporaryDir dir;
    g_dir = &dir;
    g_csvPath = csvPath();
    {
        QFile csv(g_csvPath);
        if (!csv.open(QIODevice::WriteOnly) || csv.write(importFile(country.readAll())) < 0)
            return 1;
    }
    {
        // The table the import must give, made once for the floor's save and the check.
        FakePlatform platform;
        platform.dataFolder = dir.filePath(QStringLiteral("reference"));
        TallySession session(g_folder, platform);
        importInto(session, g_csvPath);
        g_finalRows = session.table().rows();
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({
        {"BM_Import", "BM_ImportFloor", "import of 10,000 lines / reading, lookups, one save", 3},
        {"BM_OneLine/2147483647", "BM_OneLine/1", "one line of count 2^31-1 / of count 1", 10},
    });
    benchmark::Shutdown();
    return 0;
}
