// What another station's journal adds to this tally.
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include "journal/Journal.h"

namespace {

int mergeConnection = 0;

// Whether the source bound to `?` was merged by a step that stands: an undone merge took its
// counts back, so it counts as merged again only once it is redone (the last undo or redo of
// its step decides).
const char *const mergedAndStanding =
    "EXISTS (SELECT 1 FROM merged m JOIN changes c ON c.id = m.change_id WHERE m.source = ? AND "
    "COALESCE((SELECT u.kind FROM changes u WHERE u.reverts = c.step AND u.state = 'done' "
    "ORDER BY u.id DESC LIMIT 1), 'redo') <> 'undo')";

} // namespace

bool Journal::hasMerged(const QString &source) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT ") + QLatin1StringView(mergedAndStanding));
    query.addBindValue(source);
    return query.exec() && query.next() && query.value(0).toBool();
}

void Journal::markMerged(const QStringList &sources)
{
    if (!m_writing || m_lastStep <= 0 || sources.isEmpty())
        return;
    if (!m_db.transaction())
        return fail(m_db.lastError().text());
    recordMerged(sources, m_lastStep);
    if (!m_db.commit())
        return fail(m_db.lastError().text());
}

void Journal::recordMerged(const QStringList &sources, qint64 changeId)
{
    // A source merged before by a step since undone is merged anew by this one.
    for (const QString &merged : sources) {
        QSqlQuery &source = prepared(Statement::RecordMerged);
        source.bindValue(0, merged);
        source.bindValue(1, changeId);
        source.exec();
    }
}

bool Journal::isJournalFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

std::optional<Journal::Merge> Journal::unmergedFrom(const QString &path) const
{
    const QString name = QStringLiteral("merge-%1").arg(++mergeConnection);
    std::optional<Merge> merge;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(path);
        other.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(other);
        query.setForwardOnly(true);
        // Its own changes only: what it merged from others (this station among them) stays
        // with them.
        if (other.open() &&
            query.exec(QStringLiteral(
                "SELECT c.uid, n.code, n.country, n.place, n.lat, n.lon, n.delta FROM changes c "
                "JOIN counts n ON n.change_id = c.id WHERE c.state = 'done' AND "
                "c.kind <> 'merge' ORDER BY c.id"))) {
            merge.emplace();
            QSqlQuery known(m_db);
            known.prepare(
                QStringLiteral("SELECT EXISTS (SELECT 1 FROM changes WHERE uid = ?) OR ") +
                QLatin1StringView(mergedAndStanding));
            QString lastUid;
            bool skip = false;
            while (query.next()) {
                const QString uid = query.value(0).toString();
                if (uid != lastUid) {
                    lastUid = uid;
                    known.addBindValue(uid);
                    known.addBindValue(QString(QStringLiteral("change:") + uid));
                    skip = known.exec() && known.next() && known.value(0).toBool();
                    if (!skip)
                        merge->sources << QStringLiteral("change:") + uid;
                }
                if (skip)
                    continue;
                CodeChange change{query.value(1).toString(), query.value(2).toString(),
                                  query.value(3).toString(), query.value(4).toString(),
                                  query.value(5).toString(), query.value(6).toLongLong()};
                merge->changes.push_back(std::move(change));
            }
            merge->changes = summed(merge->changes);
        }
    }
    QSqlDatabase::removeDatabase(name);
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
