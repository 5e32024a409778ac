// What another station's journal adds to this tally.
#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "journal/Journal.h"
#include "journal/JournalSchema.h"

namespace {

int mergeConnection = 0;

// Whether the source bound to `?` was merged by a saved step that stands: an undone merge took
// its counts back, so it counts as merged again only once it is redone (the last undo or redo
// of its step decides).
const char *const mergedAndStanding =
    "EXISTS (SELECT 1 FROM merged m JOIN changes c ON c.id = m.change_id WHERE m.source = ? AND "
    "c.state = 'done' AND COALESCE((SELECT u.kind FROM changes u WHERE u.reverts = c.step AND "
    "u.state = 'done' ORDER BY u.id DESC LIMIT 1), 'redo') <> 'undo')";

// Whether another station's change counts as a merge would take it: a code of parts no import
// would take, or a count beyond the save file's range, is no count of a visitor.
bool isCountToTake(const QString &code, qint64 delta, qsizetype codeLimit)
{
    if (code.isEmpty() || delta == 0 || delta > std::numeric_limits<qint32>::max() ||
        delta < -qint64{std::numeric_limits<qint32>::max()})
        return false;
    for (QStringView part : QStringView(code).tokenize(u','))
        if (part.isEmpty() || part.size() > codeLimit)
            return false;
    return true;
}

// Whether the file is written ahead (WAL) by its header: its data may lie in its "-wal" file.
bool isWrittenAhead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header[18] == 2;
}

} // namespace

bool Journal::hasMerged(const QString &source) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT ") + QLatin1StringView(mergedAndStanding));
    query.addBindValue(source);
    return query.exec() && query.next() && query.value(0).toBool();
}

bool Journal::holdsMergedState(QByteArrayView tallyBytes) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "SELECT 1 FROM changes c WHERE c.origin_expected IN (?, ?) AND c.state = 'done' AND "
        "COALESCE((SELECT u.kind FROM changes u WHERE u.reverts = c.step AND u.state = 'done' "
        "ORDER BY u.id DESC LIMIT 1), 'redo') <> 'undo' LIMIT 1"));
    query.addBindValue(saveDigest(tallyBytes));
    query.addBindValue(digest(tallyBytes));
    return query.exec() && query.next();
}

void Journal::markMerged(const QStringList &sources)
{
    if (!m_writing || m_lastStep <= 0 || sources.isEmpty())
        return;
    if (!m_db.transaction())
        return fail(m_db.lastError());
    if (!recordMerged(sources, m_lastStep))
        return fail(m_error);
    if (!m_db.commit())
        return fail(m_db.lastError());
}

bool Journal::recordMerged(const QStringList &sources, qint64 changeId)
{
    // A source merged before by a step since undone is merged anew by this one.
    for (const QString &merged : sources) {
        QSqlQuery &source = prepared(Statement::RecordMerged);
        source.bindValue(0, merged);
        source.bindValue(1, changeId);
        if (!source.exec()) {
            m_error = source.lastError();
            return false;
        }
    }
    return true;
}

bool Journal::isJournalFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

std::optional<Journal::Merge> Journal::unmergedFrom(const QString &path, qsizetype codeLimit,
                                                    const QSet<QString> &alsoMerged,
                                                    Unreadable *why) const
{
    Unreadable reason = Unreadable::NoJournal;
    const auto unreadable = [&](Unreadable what) {
        reason = what;
        return std::nullopt;
    };
    // A journal whose changes still lie in its write-ahead log (a running station's, or a copy
    // taken while it ran) is read as SQLite reads it: from a copy of both files, never from the
    // station's own, which a reader would have to change.
    QTemporaryDir copy;
    QString readPath = path;
    const bool withLog = QFileInfo::exists(path + QStringLiteral("-wal"));
    bool copied = true;
    if (withLog) {
        readPath = copy.filePath(fileName);
        copied = copy.isValid() && QFile::copy(path, readPath) &&
                 QFile::copy(path + QStringLiteral("-wal"), readPath + QStringLiteral("-wal"));
    }
    const QString name = QStringLiteral("merge-%1").arg(++mergeConnection);
    std::optional<Merge> merge;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(readPath);
        if (!withLog)
            other.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        merge = [&]() -> std::optional<Merge> {
            if (!copied || !other.open())
                return unreadable(Unreadable::NoJournal);
            QSqlQuery query(other);
            query.setForwardOnly(true);
            if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next() &&
                query.value(0).toInt() > journalSchemaVersion)
                return unreadable(Unreadable::Newer);
            // Changes that a tally file merged here held already: up to the last change whose
            // save file such a tally file was.
            QSet<QString> mergedFiles;
            QSqlQuery files(m_db);
            if (files.exec(QStringLiteral("SELECT source FROM merged WHERE source LIKE 'save:%' "
                                          "OR source LIKE 'file:%'")))
                while (files.next())
                    if (const QString source = files.value(0).toString(); hasMerged(source))
                        mergedFiles.insert(source);
            qint64 heldUpTo = 0;
            if (!mergedFiles.isEmpty() &&
                query.exec(QStringLiteral("SELECT id, expected FROM changes WHERE state = 'done'")))
                while (query.next()) {
                    const QString expected = query.value(1).toString();
                    const QString source =
                        (expected.startsWith(QStringLiteral("crc32:")) ? QStringLiteral("save:")
                                                                       : QStringLiteral("file:")) +
                        expected;
                    if (mergedFiles.contains(source))
                        heldUpTo = std::max(heldUpTo, query.value(0).toLongLong());
                }
            // Its own changes only: what it merged from others (this station among them) stays
            // with them, and so do its undos and redos of those merges.
            if (!query.exec(QStringLiteral(
                    "SELECT c.id, c.uid, c.at, c.station, c.timed, c.expected, n.code, n.country, "
                    "n.place, n.lat, n.lon, n.delta FROM changes c JOIN counts n ON "
                    "n.change_id = c.id WHERE c.state = 'done' AND c.kind <> 'merge' AND NOT "
                    "(c.kind IN ('undo', 'redo') AND EXISTS (SELECT 1 FROM changes s WHERE "
                    "s.id = c.reverts AND s.kind = 'merge')) ORDER BY c.id, n.rowid")))
                return unreadable(!withLog && isWrittenAhead(path) ? Unreadable::WithoutItsLog
                                                                   : Unreadable::NoJournal);
            Merge found;
            QSqlQuery known(m_db);
            known.prepare(
                QStringLiteral("SELECT EXISTS (SELECT 1 FROM changes WHERE uid = ?) OR ") +
                QLatin1StringView(mergedAndStanding));
            QString lastUid;
            QString station;
            bool skip = false;
            while (query.next()) {
                const QString uid = query.value(1).toString();
                if (uid != lastUid) {
                    lastUid = uid;
                    const QString source = QStringLiteral("change:") + uid;
                    if (query.value(0).toLongLong() <= heldUpTo) {
                        skip = true;
                        ++found.heldByTallyFile;
                        continue;
                    }
                    known.addBindValue(uid);
                    known.addBindValue(source);
                    skip = alsoMerged.contains(source) ||
                           (known.exec() && known.next() && known.value(0).toBool());
                    known.finish();
                    if (skip)
                        continue;
                    found.sources << source;
                    // One text shared by the changes of one station.
                    if (const QString each = query.value(3).toString(); each != station)
                        station = each;
                    const QDateTime at =
                        QDateTime::fromString(query.value(2).toString(), Qt::ISODate);
                    found.parts.push_back({at.isValid() ? std::optional(at) : std::nullopt,
                                           {},
                                           station,
                                           uid,
                                           query.value(5).toString(),
                                           query.value(4).toInt() != 0});
                }
                if (skip)
                    continue;
                const QString code = query.value(6).toString();
                const qint64 delta = query.value(11).toLongLong();
                if (!isCountToTake(code, delta, codeLimit)) {
                    found.skippedCounts += delta != 0;
                    continue;
                }
                found.parts.back().changes.push_back(
                    {code, query.value(7).toString(), query.value(8).toString(),
                     query.value(9).toString(), query.value(10).toString(), delta});
            }
            std::erase_if(found.parts,
                          [](const TimedChanges &part) { return part.changes.empty(); });
            return found;
        }();
    }
    QSqlDatabase::removeDatabase(name);
    if (!merge && why)
        *why = reason;
    return merge;
}

std::vector<CodeChange> Journal::summed(const std::vector<CodeChange> &changes)
{
    std::vector<CodeChange> sums;
    QHash<QString, std::size_t> index;
    for (const CodeChange &change : changes) {
        const QString key = change.code + u'\x1f' + change.lat + u'\x1f' + change.lon;
        const auto found = index.constFind(key);
        if (found == index.cend()) {
            index.insert(key, sums.size());
            sums.push_back(change);
        } else {
            sums[*found].delta += change.delta;
        }
    }
    std::erase_if(sums, [](const CodeChange &change) { return change.delta == 0; });
    return sums;
}
