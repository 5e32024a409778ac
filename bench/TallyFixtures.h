#pragma once

// What several benchmarks measure against or on: a table of 10,000 rows (made up, or the first
// codes of a country file), the safe write of its save file, and a journal of 1,000,000 entries.
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QSaveFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <benchmark/benchmark.h>

#include "io/TallyFile.h"
#include "journal/Journal.h"
#include "tally/TallyRow.h"
#include "tally/TallyTable.h"

namespace fixtures {

constexpr int tableRows = 10000;

// The i-th of the made-up codes: 10,000 distinct five-digit codes.
inline QString codeOf(int i)
{
    return QStringLiteral("%1").arg(10000 + i * 7 % 90000, 5, 10, QChar(u'0'));
}

// 10,000 distinct codes with varied counts and coordinates, as the table would hold them.
inline std::vector<TallyRow> tenThousandRows()
{
    std::vector<TallyRow> rows;
    rows.reserve(tableRows);
    for (int i = 0; i < tableRows; ++i) {
        rows.push_back({codeOf(i), QString::number(1 + (i * 37) % 500), QStringLiteral("0.01"),
                        QStringLiteral("%1").arg(47.0 + (i % 500) / 100.0, 0, 'f', 4),
                        QStringLiteral("%1").arg(6.0 + (i / 500) / 10.0, 0, 'f', 4)});
    }
    return rows;
}

// The made-up rows in a table, with percentages and sorted, as the program keeps them.
inline void fillTenThousand(TallyTable &table)
{
    for (const TallyRow &row : tenThousandRows())
        table.appendRow(row);
    table.updatePercentages();
    table.resort();
}

// The first 10,000 distinct codes of a country file (tab-separated: lat and lon in the fifth and
// sixth column, the code in the eighth), each at its place's coordinates as the file spells
// them; filled up with codes no file holds, so that the table has its size in any case.
inline std::vector<TallyRow> countryFileRows(const QByteArray &countryFile)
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
    for (int i = static_cast<int>(rows.size()); i < tableRows; ++i)
        rows.push_back(
            {QStringLiteral("X%1").arg(i), QStringLiteral("1"), QString(), QString(), QString()});
    return rows;
}

// The floor of a save: the bytes of the made-up table's save file written the safe way the
// program does (QSaveFile: temporary file, flushed to disk, renamed), nothing else.
inline void safeSaveWrite(benchmark::State &state, const QString &path)
{
    TallyTable table;
    fillTenThousand(table);
    const QByteArray bytes = encodeTallyFile(table.rows());
    for (auto _ : state) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            state.SkipWithError("write failed");
    }
}

// How a big journal's entries spread over time: `perDay` entries a day from 8 to 18 o'clock,
// from `firstDay` on.
struct JournalSpread
{
    int entries = 1000000;
    QDate firstDay;
    int perDay = 2740;
};

// A journal at `path` of made-up entries of the made-up codes (one in 7 Austrian, one in 11
// Swiss), all done and timed, written as one transaction of prepared inserts.
inline void makeBigJournal(const QString &path, const JournalSpread &spread)
{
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
        const QDateTime first(spread.firstDay, QTime(8, 0));
        const int spacing = 36000 / spread.perDay; // seconds between entries of a day
        const QString countries[] = {QStringLiteral("DE"), QStringLiteral("AT"),
                                     QStringLiteral("CH")};
        for (int i = 1; i <= spread.entries; ++i) {
            const QDateTime at =
                first.addDays(i / spread.perDay).addSecs((i % spread.perDay) * spacing);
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
}

} // namespace fixtures
