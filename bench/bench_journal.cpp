// The journal's cost: an Enter at 10,000 rows with save, undo record and journal against the safe
// write of the save file; per-day counts over a journal of 1,000,000 entries against SQLite
// reading the same rows with a bare query; and the journal's size per 100,000 entries.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "RatioReporter.h"
#include "TallyFixtures.h"
#include "journal/Journal.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"

namespace {

using fixtures::codeOf;
using fixtures::tableRows;
constexpr int journalEntries = 1000000;
QTemporaryDir *g_dir = nullptr;

// The floor: the safe write of the same table's save file, as bench_entry measures it.
void BM_SafeSaveWrite(benchmark::State &state)
{
    fixtures::safeSaveWrite(state, g_dir->filePath(QStringLiteral("safe.dat")));
}

// One entry through the session with its journal: count, journal, save, journal, undo record.
void BM_EntryWithJournal(benchmark::State &state)
{
    FakePlatform platform;
    platform.dataFolder = g_dir->filePath(QStringLiteral("entry"));
    TallySession session(g_dir->filePath(QStringLiteral("program/")), platform);
    session.openJournal(QStringLiteral("Kasse"));
    fixtures::fillTenThousand(session.model());
    int i = 0;
    for (auto _ : state)
        session.enter(codeOf(i++ % tableRows));
    if (!session.journal()->isWriting())
        state.SkipWithError("the journal stopped writing");
}

// A journal of 1,000,000 entries over a year (about 2,740 a day).
QString bigJournal()
{
    const QString path = g_dir->filePath(QStringLiteral("big.sqlite"));
    fixtures::makeBigJournal(path, {journalEntries, QDate(2026, 1, 1), 2740});
    return path;
}

QString g_bigJournal;

// Made when a benchmark first asks for it: a run filtered to the entry need not wait for it.
const QString &theBigJournal()
{
    if (g_bigJournal.isEmpty())
        g_bigJournal = bigJournal();
    return g_bigJournal;
}

// Per-day, per-hour counts of the whole year.
void BM_TimeCounts(benchmark::State &state)
{
    Journal journal(theBigJournal(), QStringLiteral("Kasse"));
    for (auto _ : state) {
        const TimeCounts counts = journal.timeCounts(QDate(2026, 1, 1), QDate(2026, 12, 31));
        benchmark::DoNotOptimize(counts.perDay.size());
    }
}

// The floor: the same rows read with a bare query, nothing summed.
void BM_BareRead(benchmark::State &state)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(theBigJournal());
        db.open();
        for (auto _ : state) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.exec(QStringLiteral("SELECT c.day, c.weekday, c.hour, n.country, n.delta FROM "
                                      "changes c JOIN counts n ON n.change_id = c.id"));
            qint64 sum = 0;
            while (query.next())
                sum += query.value(4).toLongLong() + query.value(0).toString().size() +
                       query.value(1).toInt() + query.value(2).toInt() +
                       query.value(3).toString().size();
            benchmark::DoNotOptimize(sum);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

// The journal's size per 100,000 entries, written as the program writes them (each entry its
// own pending and done steps), measured on 10,000; the figure is the counter "MB_per_100k".
void BM_JournalSize(benchmark::State &state)
{
    const QString path = g_dir->filePath(QStringLiteral("size.sqlite"));
    for (auto _ : state) {
        QFile::remove(path);
        Journal journal(path, QStringLiteral("Kasse"));
        for (int i = 0; i < 10000; ++i) {
            journal.begin(ChangeKind::Entry,
                          {{codeOf(i), QStringLiteral("DE"), QStringLiteral("Musterstadt"),
                            QStringLiteral("50.1234"), QStringLiteral("8.1234"), 1}},
                          QByteArray::number(i), QStringLiteral("Eingabe ") + codeOf(i));
            journal.saved();
        }
    }
    state.counters["MB_per_100k"] = double(QFileInfo(path).size()) * 10 / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_SafeSaveWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryWithJournal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeCounts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JournalSize)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({
        {"BM_EntryWithJournal", "BM_SafeSaveWrite",
         "entry with save, undo record and journal / safe write of the save file", 3},
        {"BM_TimeCounts/iterations:3", "BM_BareRead/iterations:3",
         "per-day counts of 1,000,000 entries / bare read of their rows", 2},
    });
    benchmark::Shutdown();
    return 0;
}
