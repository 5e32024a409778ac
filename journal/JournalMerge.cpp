// What another station's journal adds to this tally.
#include <QFile>
#include <QSqlQuery>

#include "journal/Journal.h"

namespace {

int mergeConnection = 0;

} // namespace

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
            known.prepare(QStringLiteral("SELECT (SELECT COUNT(*) FROM changes WHERE uid = ?) + "
                                         "(SELECT COUNT(*) FROM merged WHERE source = ?)"));
            QString lastUid;
            bool skip = false;
            while (query.next()) {
                const QString uid = query.value(0).toString();
                if (uid != lastUid) {
                    lastUid = uid;
                    known.addBindValue(uid);
                    known.addBindValue(QString(QStringLiteral("change:") + uid));
                    skip = known.exec() && known.next() && known.value(0).toInt() > 0;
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
