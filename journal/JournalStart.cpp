// The journal at start: the save file checked against the journal's expectation, and the steps
// of earlier runs that undo can still take back.
#include <map>
#include <tuple>

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "journal/Journal.h"

namespace {

// Reads each row as a CodeChange from six columns in the order code, country, place, lat, lon,
// delta; sums and stepChanges both select in that order, and a query with another order would fill
// the wrong fields.
std::vector<CodeChange> readChanges(QSqlQuery &query)
{
    std::vector<CodeChange> changes;
    while (query.next())
        changes.push_back({query.value(0).toString(), query.value(1).toString(),
                           query.value(2).toString(), query.value(3).toString(),
                           query.value(4).toString(), query.value(5).toLongLong()});
    return changes;
}

} // namespace

// Does nothing unless the journal is writable: first settles pending changes, then records any
// difference between the save file and the journal's own tally as a change of its own.
void Journal::checkSaveFile(const std::vector<TallyRow> &rows, QByteArrayView bytes)
{
    if (!m_writing)
        return;
    QSqlQuery last(m_db);
    // A change whose save never happened is dropped; one whose save did is finished.
    if (last.exec(QStringLiteral("SELECT id, step, kind, reverts, expected FROM changes "
                                 "WHERE state = 'pending' ORDER BY id")))
        while (last.next()) {
            const qint64 id = last.value(0).toLongLong();
            // Pending changes are settled oldest first: one stands if the save file is the one it
            // expected, otherwise its counts, merge records and row are all removed.
            if (matchesSaveFile(last.value(4).toString(), bytes)) {
                const QString kind = last.value(2).toString();
                // Any kind name other than those of Undo, Redo and FromSaveFile is handled as
                // Entry.
                ChangeKind known = ChangeKind::Entry;
                for (ChangeKind each :
                     {ChangeKind::Undo, ChangeKind::Redo, ChangeKind::FromSaveFile})
                    if (kindName(each) == kind)
                        known = each;
                const QVariant reverts = last.value(3);
                exec(QStringLiteral("UPDATE changes SET state = 'done' WHERE id = %1").arg(id));
                applyToSteps(known, id, last.value(1).toLongLong(),
                             reverts.isNull() ? std::nullopt : std::optional(reverts.toLongLong()));
            } else {
                exec(QStringLiteral("DELETE FROM counts WHERE change_id = %1").arg(id));
                exec(QStringLiteral("DELETE FROM merged WHERE change_id = %1").arg(id));
                exec(QStringLiteral("DELETE FROM changes WHERE id = %1").arg(id));
            }
        }
    // Only the newest done change's expectation is compared; a journal without any done change
    // falls through, and the whole file is compared against an empty tally.
    QSqlQuery expected(m_db);
    if (expected.exec(QStringLiteral(
            "SELECT expected FROM changes WHERE state = 'done' ORDER BY id DESC LIMIT 1")) &&
        expected.next() && matchesSaveFile(expected.value(0).toString(), bytes))
        return;
    // Another file than the journal expects (an older copy put back, a crash before the journal
    // was written, another program): taken as it is, its difference recorded.
    std::vector<TallyRow> journalRows;
    // The journal's tally is rebuilt from sums in the shape of save-file rows, the count as
    // decimal text and the third field empty, so countChanges compares like with like.
    for (const CodeChange &sum : sums())
        journalRows.push_back({sum.code, QString::number(sum.delta), QString(), sum.lat, sum.lon});
    const std::vector<CodeChange> difference = countChanges(journalRows, rows);
    begin(ChangeKind::FromSaveFile, difference, bytes,
          QStringLiteral("Übernahme der Sicherungsdatei"));
    if (difference.empty() && m_pending) {
        // Same counts: only the expectation moves; earlier steps still lead to this table.
        exec(QStringLiteral("UPDATE changes SET state = 'done' WHERE id = %1").arg(m_pending->id));
        m_pending.reset();
        return;
    }
    saved();
}

// Nets all done changes per code, lat and lon; country and place are the largest text in each
// group, groups netting to zero are dropped (a +3 and a -3 for one place leave no row), and order
// follows each group's first count.
std::vector<CodeChange> Journal::sums() const
{
    QSqlQuery query(m_db);
    query.exec(QStringLiteral(
        "SELECT n.code, MAX(n.country), MAX(n.place), n.lat, n.lon, SUM(n.delta) FROM counts n "
        "JOIN changes c ON c.id = n.change_id WHERE c.state = 'done' "
        "GROUP BY n.code, n.lat, n.lon HAVING SUM(n.delta) <> 0 ORDER BY MIN(n.rowid)"));
    return readChanges(query);
}

// Nets per code, lat and lon as sums does, but only over the done changes of one step.
std::vector<CodeChange> Journal::stepChanges(qint64 step) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "SELECT n.code, n.country, n.place, n.lat, n.lon, SUM(n.delta) FROM counts n "
        "JOIN changes c ON c.id = n.change_id WHERE c.step = ? AND c.state = 'done' "
        "GROUP BY n.code, n.lat, n.lon HAVING SUM(n.delta) <> 0 ORDER BY MIN(n.rowid)"));
    query.addBindValue(step);
    query.exec();
    return readChanges(query);
}

// Splits a step's counts, times sign, into parts keyed by timedness, time and station; each count
// is also added negated to rest, which starts as total, so the last part holds total minus the
// parts. Example: total A -2 and a step count A +2 at 10:00 from another station, with sign -1,
// give a part A -2 at 10:00 and a last part whose A nets to zero and is dropped.
std::vector<Journal::TimedChanges> Journal::stepParts(qint64 step, int sign,
                                                      const std::vector<CodeChange> &total) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "SELECT c.at, c.station, c.timed, n.code, n.lat, n.lon, SUM(n.delta) FROM counts n JOIN "
        "changes c ON c.id = n.change_id WHERE c.step = ? AND c.state = 'done' GROUP BY c.at, "
        "c.station, c.timed, n.code, n.lat, n.lon ORDER BY MIN(n.rowid)"));
    query.addBindValue(step);
    if (!query.exec())
        return {};
    // Counts without a time are taken back without one, others at their own time and for
    // their own station: the per-day counts of each station stay those of the table.
    using Key = std::tuple<bool, QDateTime, QString>;
    std::map<Key, std::vector<CodeChange>> byTime;
    std::vector<CodeChange> rest = total;
    QSet<QString> days;
    bool mirrored = false;
    while (query.next()) {
        const QString at = query.value(0).toString();
        const QString station = query.value(1).toString();
        const bool timed = query.value(2).toInt() != 0;
        if (timed)
            days.insert(at.left(10));
        mirrored = mirrored || !timed || station != m_station;
        CodeChange change{query.value(3).toString(),
                          QString(),
                          QString(),
                          query.value(4).toString(),
                          query.value(5).toString(),
                          sign * query.value(6).toLongLong()};
        byTime[{timed, timed ? QDateTime::fromString(at, Qt::ISODate) : QDateTime(), station}]
            .push_back(change);
        change.delta = -change.delta;
        rest.push_back(change);
    }
    // Days holds the first ten characters, the date, of each timed ISO time; with at most one
    // date, every count timed and all from this station, the result is empty.
    if (days.size() < 2 && !mirrored)
        return {};
    std::vector<TimedChanges> parts;
    for (auto &[key, changes] : byTime) {
        const auto &[timed, at, station] = key;
        parts.push_back(
            {timed ? std::optional(at) : std::nullopt, summed(changes), station, {}, {}, timed});
    }
    parts.push_back({std::nullopt, summed(rest)});
    return parts;
}

// Finds the step by its change's id and returns its what text, or an empty string when no such
// change exists or the query fails.
QString Journal::stepName(qint64 step) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT what FROM changes WHERE id = ?"));
    query.addBindValue(step);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

// Returns a value only while writing and only when the top of the undo stack passes isEarlier:
// that step's name and net counts.
std::optional<Journal::EarlierStep> Journal::earlierUndo() const
{
    if (!m_writing || m_undo.empty() || !isEarlier(m_undo.back()))
        return std::nullopt;
    return EarlierStep{stepName(m_undo.back()), stepChanges(m_undo.back())};
}

std::optional<Journal::EarlierStep> Journal::earlierRedo() const
{
    if (!m_writing || m_redo.empty() || !isEarlier(m_redo.back()))
        return std::nullopt;
    return EarlierStep{stepName(m_redo.back()), stepChanges(m_redo.back())};
}
