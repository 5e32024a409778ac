// The coordinate table on the real German country file: loading it against the floor of reading
// the same bytes and cutting them into lines, the lookup of the code that stands last (the
// worst case of the linear scan), and the heap the loaded table holds against the file's size.
#include <cstdlib>
#include <malloc.h>
#include <memory>

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include "DataFolder.h"
#include "RatioReporter.h"
#include "geo/CoordinateTable.h"

namespace {

constexpr int germany = 0;

QString g_folder;
QString g_lastCode;
qint64 g_fileBytes = 0;

// The last code of the last line with codes: a lookup has to pass every record to find it.
QString lastCode(const QByteArray &bytes)
{
    const QByteArrayList lines = bytes.trimmed().split('\n');
    const QByteArrayList columns = lines.last().trimmed().split('\t');
    if (columns.size() < 8)
        return QString();
    return QString::fromLatin1(columns[7].split(',').last());
}

// The floor: the file's bytes read and cut into lines, nothing decoded.
void BM_ReadAndSplitLines(benchmark::State &state)
{
    for (auto _ : state) {
        QFile file(g_folder + QStringLiteral("de.txt"));
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("de.txt cannot be read");
            return;
        }
        const QByteArrayList lines = file.readAll().split('\n');
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(state.iterations() * g_fileBytes);
}

// A reload, as a change of country does it: the previous table's strings are released first.
void BM_ReadInFiles(benchmark::State &state)
{
    CoordinateTable table(g_folder);
    for (auto _ : state)
        table.ReadInFiles(germany);
    state.counters["records"] = table.plzs.count;
    state.SetBytesProcessed(state.iterations() * g_fileBytes);
}

// The first load after start-up: an empty table, nothing to release.
void BM_FirstLoad(benchmark::State &state)
{
    for (auto _ : state) {
        auto table = std::make_unique<CoordinateTable>(g_folder);
        table->ReadInFiles(germany);
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * g_fileBytes);
}

void BM_LookupLastCode(benchmark::State &state)
{
    CoordinateTable table(g_folder);
    table.ReadInFiles(germany);
    QString lat;
    QString lon;
    for (auto _ : state)
        benchmark::DoNotOptimize(table.getlatlon(lat, lon, g_lastCode, germany));
    if (!table.getlatlon(lat, lon, g_lastCode, germany))
        state.SkipWithError("the last code was not found");
    state.counters["records_scanned"] = table.plzs.count;
}

// Heap held by the loaded table (block, strings and malloc's own overhead) per byte of file.
void BM_TableMemory(benchmark::State &state)
{
    std::size_t held = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        {
            CoordinateTable table(g_folder);
            table.ReadInFiles(germany);
            held = mallinfo2().uordblks - before;
        }
    }
    state.counters["table_bytes"] = static_cast<double>(held);
    state.counters["file_bytes"] = static_cast<double>(g_fileBytes);
    state.counters["table_per_file_byte"] =
        static_cast<double>(held) / static_cast<double>(g_fileBytes);
}

BENCHMARK(BM_ReadAndSplitLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadInFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupLastCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableMemory)->Unit(benchmark::kMicrosecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    g_folder = benchDataFolder(argc, argv);
    QFile file(g_folder + QStringLiteral("de.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stdout) << "bench_coordinates skipped: no readable de.txt in " << g_folder
                            << " (set BRIVOLA_DATA_DIR to the folder that holds it)\n";
        return 0;
    }
    const QByteArray bytes = file.readAll();
    g_fileBytes = bytes.size();
    g_lastCode = lastCode(bytes);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({
        {"BM_ReadInFiles", "BM_ReadAndSplitLines", "reload of de.txt / reading and splitting it",
         4},
        {"BM_FirstLoad", "BM_ReadAndSplitLines", "first load of de.txt / reading and splitting it",
         3},
    });
    benchmark::Shutdown();
    return 0;
}
