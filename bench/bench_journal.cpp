// The journal's cost: an Enter at 10,000 rows with save, undo record and journal against the safe
// write of the save file; per-day counts over a journal of 1,000,000 entries against SQLite
// reading the same rows with a bare query; and the journal's size per 100,000 entries.
#include <cstdio>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "RatioReporter.h"
#include "io/TallyFile.h"
#include "journal/Journal.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"

namespace {

constexpr int tableRows = 10000;
constexpr int journalEntries = 1000000;
QTemporaryDir *g_dir = nullptr;

QString codeOf(int i)
{
    return QStringLiteral("%1").arg(10000 + i * 7 % 90000, 5, 10, QChar(u'0'));
}

void fill(TallyTable &table)
{
    for (int i = 0; i < tableRows; ++i)
        table.appendRow({codeOf(i), QString::number(1 + (i * 37) % 500), QStringLiteral("0.01"),
                         QStringLiteral("%1").arg(47.0 + (i % 500) / 100.0, 0, 'f', 4),
                         QStringLiteral("%1").arg(6.0 + (i / 500) / 10.0, 0, 'f', 4)});
    table.updatePercentages();
    table.resort();
}

// The floor: the safe write of the same table's save file, as bench_entry measures it.
void BM_SafeSaveWrite(benchmark::State &state)
{
    TallyTable table;
    fill(table);
    const QByteArray bytes = encodeTallyFile(table.rows());
    const QString path = g_dir->filePath(QStringLiteral("safe.dat"));
    for (auto _ : state) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            state.SkipWithError("write failed");
    }
}

// One entry through the session with its journal: count, journal, save, journal, undo record.
void BM_EntryWithJournal(benchmark::State &state)
{
    FakePlatform platform;
    platform.dataFolder = g_dir->filePath(QStringLiteral("entry"));
    TallySession session(g_dir->filePath(QStringLiteral("program/")), platform);
    session.openJournal(QStringLiteral("Kasse"));
    fill(session.model());
    int i = 0;
    for (auto _ : state)
        session.enter(codeOf(i++ % tableRows));
    if (!session.journal()->isWriting())
        state.SkipWithError("the journal stopped writing");
}

// A journal of 1,000,000 entries over a year, written as one transaction of prepared inserts.
QString bigJournal()
{
    const QString path = g_dir->filePath(QStringLiteral("big.sqlite"));
    {
        Journal journal(path, QStringLiteral("Kasse"));
    }
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery change(db);
        change.prepare(QStringLiteral(
            "INSERT INTO changes (id, uid, step, kind, at, day, hour, weekday, timed, station, "
            "what, expected, state) VALUES (?, ?, ?, 'entry', ?, ?, ?, ?, 1, 'Kasse', 'Eingabe', "
            "'', 'done')"));
        QSqlQuery count(db);
        count.prepare(QStringLiteral("INSERT INTO counts VALUES (?, ?, ?, '', '', '', 1)"));
        const QDateTime first(QDate(2026, 1, 1), QTime(8, 0));
        const QString countries[] = {QStringLiteral("DE"), QStringLiteral("AT"),
                                     QStringLiteral("CH")};
        for (int i = 1; i <= journalEntries; ++i) {
            // About 2,700 entries a day, from 8 to 18 o'clock.
            const QDateTime at = first.addDays(i / 2740).addSecs((i % 2740) * 13);
            for (const QVariant &value :
                 {QVariant(i), QVariant(QString::number(i)), QVariant(i),
                  QVariant(at.toString(Qt::ISODate)), QVariant(at.date().toString(Qt::ISODate)),
                  QVariant(at.time().hour()), QVariant(at.date().dayOfWeek() - 1)})
                change.addBindValue(value);
            change.exec();
            count.addBindValue(i);
            count.addBindValue(codeOf(i % tableRows));
            count.addBindValue(countries[i % 7 == 0 ? 1 : i % 11 == 0 ? 2 : 0]);
            count.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
    return path;
}

QString g_bigJournal;

// Per-day, per-hour counts of the whole year.
void BM_TimeCounts(benchmark::State &state)
{
    Journal journal(g_bigJournal, QStringLiteral("Kasse"));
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
        db.setDatabaseName(g_bigJournal);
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
// own pending and done steps), measured on 10,000.
void reportJournalSize()
{
    const QString path = g_dir->filePath(QStringLiteral("size.sqlite"));
    {
        Journal journal(path, QStringLiteral("Kasse"));
        for (int i = 0; i < 10000; ++i) {
            journal.begin(ChangeKind::Entry,
                          {{codeOf(i), QStringLiteral("DE"), QStringLiteral("Musterstadt"),
                            QStringLiteral("50.1234"), QStringLiteral("8.1234"), 1}},
                          QByteArray::number(i), QStringLiteral("Eingabe ") + codeOf(i));
            journal.saved();
        }
    }
    std::printf("JOURNAL %.1f MB per 100,000 entries\n",
                double(QFileInfo(path).size()) * 10 / (1024.0 * 1024.0));
}

} // namespace

BENCHMARK(BM_SafeSaveWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryWithJournal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeCounts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    g_bigJournal = bigJournal();
    reportJournalSize();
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
