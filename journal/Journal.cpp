#include "journal/Journal.h"

#include <algorithm>
#include <zlib.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include "journal/JournalSchema.h"

const QString Journal::fileName = QStringLiteral("journal.sqlite");

namespace {

int connectionNumber = 0;

QString asideName(const QString &path)
{
    const QString stem = path + QStringLiteral(".beschädigt-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm"));
    for (int number = 1; number < 1000; ++number) {
        const QString name = number == 1 ? stem : stem + u'-' + QString::number(number);
        if (!QFileInfo::exists(name))
            return name;
    }
    return QString();
}

// An empty text that SQL keeps as '' (a null QString would be NULL).
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

} // namespace

Journal::Journal(const QString &path, const QString &station, Clock clock)
    : m_path(path), m_station(station), m_clock(std::move(clock)),
      m_connection(QStringLiteral("journal-%1").arg(++connectionNumber))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
    const QFileInfo file(path);
    // The owner's write bit, not access(): the user's "read-only" holds for root too.
    if (file.exists() && !(file.permissions() & QFile::WriteOwner)) {
        // Read, never written: counting goes on, the user hears of it once.
        m_notice = QStringLiteral("Das Journal %1 ist schreibgeschützt; Änderungen werden nicht "
                                  "aufgezeichnet, gezählt wird weiter")
                       .arg(QDir::toNativeSeparators(path));
        openDatabase(true);
        loadUndoSteps();
        return;
    }
    if (openDatabase(false) && schemaVersion() > journalSchemaVersion) {
        // A later version's journal is left as it is: read, never written.
        m_notice = QStringLiteral("Das Journal %1 stammt von einer neueren Version des Programms; "
                                  "es bleibt unverändert, Änderungen werden nicht aufgezeichnet, "
                                  "gezählt wird weiter")
                       .arg(QDir::toNativeSeparators(path));
        openDatabase(true);
        loadUndoSteps();
        return;
    }
    if (m_db.isOpen() && createSchema()) {
        m_writing = true;
    } else if (isBusy(m_error)) {
        // Held by another program: left as it is, not taken for damaged.
        m_notice = QStringLiteral("Das Journal %1 wird von einem anderen Programm benutzt; "
                                  "Änderungen werden nicht aufgezeichnet, gezählt wird weiter")
                       .arg(QDir::toNativeSeparators(path));
        return;
    } else {
        // No journal, or a damaged one: kept for a look, and a new one started.
        setAside();
        m_writing = openDatabase(false) && createSchema();
    }
    if (!m_writing && m_notice.isEmpty())
        m_notice = QStringLiteral("Das Journal %1 konnte nicht angelegt werden; Änderungen werden "
                                  "nicht aufgezeichnet, gezählt wird weiter")
                       .arg(QDir::toNativeSeparators(path));
    loadUndoSteps();
}

Journal::Journal(const QString &path, ReadOnly)
    : m_path(path), m_connection(QStringLiteral("journal-%1").arg(++connectionNumber))
{
    m_clock = [] { return QDateTime::currentDateTime(); };
}

std::unique_ptr<Journal> Journal::openReadOnly(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    std::unique_ptr<Journal> journal(new Journal(path, ReadOnly{}));
    // SQLite makes the log and its index (-wal, -shm) for any reader of a journal in WAL mode,
    // and only a connection that may write removes them at its close, when it is the last one.
    // Without a log beside the journal no program has it open: a connection that may write (the
    // query_only below forbids every statement that would) takes them away again. With one, the
    // program is counting or was killed, and the log is left to it.
    if (QFileInfo::exists(path + QStringLiteral("-wal"))) {
        if (!journal->openDatabase(true))
            return nullptr;
    } else {
        journal->m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), journal->m_connection);
        // mode=rw: a journal removed meanwhile is not made anew.
        QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=rw"));
        journal->m_db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        journal->m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        if (!journal->m_db.open())
            return nullptr;
    }
    // No statement of this connection writes (beside the open flag, or alone).
    QSqlQuery query(journal->m_db);
    query.exec(QStringLiteral("PRAGMA query_only = ON"));
    // A file that is no journal answers nothing rather than no entries at all.
    if (!query.exec(QStringLiteral("SELECT 1 FROM changes JOIN counts LIMIT 1")))
        return nullptr;
    return journal;
}

Journal::~Journal()
{
    closeDatabase();
}

void Journal::closeDatabase()
{
    for (std::optional<QSqlQuery> &statement : m_statements)
        statement.reset();
    if (!m_db.isValid())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlQuery &Journal::prepared(Statement which)
{
    static const std::array<QLatin1StringView, static_cast<std::size_t>(Statement::Count)> texts{
        QLatin1StringView("INSERT INTO changes (uid, step, kind, at, day, hour, weekday, timed, "
                          "station, what, reverts, expected, state, origin, origin_expected) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        QLatin1StringView("INSERT INTO counts (change_id, code, country, place, lat, lon, delta) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        QLatin1StringView("UPDATE changes SET step = ? WHERE id = ?"),
        QLatin1StringView("UPDATE changes SET state = 'done' WHERE id = ?"),
        QLatin1StringView("INSERT INTO undo_steps (step) VALUES (?)"),
        QLatin1StringView("DELETE FROM undo_steps WHERE step = ?"),
        QLatin1StringView("DELETE FROM undo_steps WHERE pos <= "
                          "(SELECT MAX(pos) - 1000 FROM undo_steps)"),
        QLatin1StringView("SELECT country, place FROM counts WHERE code = ? AND country <> '' "
                          "ORDER BY rowid DESC LIMIT 1"),
        QLatin1StringView("INSERT OR REPLACE INTO merged (source, change_id) VALUES (?, ?)"),
    };
    const auto index = static_cast<std::size_t>(which);
    std::optional<QSqlQuery> &statement = m_statements[index];
    if (!statement) {
        statement.emplace(m_db);
        statement->prepare(texts[index]);
    }
    return *statement;
}

bool Journal::openDatabase(bool readOnly)
{
    closeDatabase();
    if (!readOnly && !QFileInfo::exists(m_path)) {
        // Made before SQLite makes it: it holds visitors' codes, and its side files take its mode.
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(m_path);
    // A journal another program holds is waited for a moment only, not seconds at the counter.
    m_db.setConnectOptions(readOnly
                               ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=100")
                               : QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
    return m_db.open();
}

int Journal::schemaVersion()
{
    QSqlQuery query(m_db);
    if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next())
        return query.value(0).toInt();
    m_error = query.lastError();
    return -1;
}

bool Journal::migrate(int version)
{
    if (version >= journalSchemaVersion)
        return true;
    if (!m_db.transaction()) {
        m_error = m_db.lastError();
        return false;
    }
    QSqlQuery query(m_db);
    const std::vector<QStringList> steps = journalMigrations();
    const auto stop = [&](const QSqlError &error) {
        m_error = error;
        m_db.rollback();
        return false;
    };
    for (int step = std::max(version - 1, 0); step < journalSchemaVersion - 1; ++step)
        for (const QString &statement : steps[static_cast<std::size_t>(step)])
            if (!query.exec(statement))
                return stop(query.lastError());
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(journalSchemaVersion)))
        return stop(query.lastError());
    if (!m_db.commit())
        return stop(m_db.lastError());
    return true;
}

bool Journal::createSchema()
{
    QSqlQuery query(m_db);
    const int version = schemaVersion();
    if (version < 0)
        return false;
    for (const QString &statement : journalSchema())
        if (!query.exec(statement)) {
            m_error = query.lastError();
            return false;
        }
    if (!migrate(version))
        return false;
    if (!query.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM changes")) || !query.next()) {
        m_error = query.lastError();
        return false;
    }
    m_lastIdAtOpen = query.value(0).toLongLong();
    return true;
}

void Journal::setAside()
{
    closeDatabase();
    const QString aside = asideName(m_path);
    bool kept = !aside.isEmpty() && QFile::rename(m_path, aside);
    // A write-ahead log left beside would be read into the new journal: it goes with its file.
    for (const QString &side : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(m_path + side) &&
            !(kept && QFile::rename(m_path + side, aside + side)))
            QFile::remove(m_path + side);
    }
    if (!kept)
        QFile::remove(m_path);
    m_notice = kept ? QStringLiteral("Das Journal war beschädigt; es wurde als %1 aufbewahrt und "
                                     "ein neues begonnen")
                          .arg(QFileInfo(aside).fileName())
                    : QStringLiteral("Das Journal war beschädigt und wurde neu begonnen");
}

void Journal::loadUndoSteps()
{
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT step FROM undo_steps ORDER BY pos")))
        return;
    while (query.next())
        m_undo.push_back(query.value(0).toLongLong());
}

QString Journal::takeNotice()
{
    if (m_told)
        return QString();
    if (!m_notice.isEmpty())
        m_told = true;
    return m_notice;
}

bool Journal::isBusy(const QSqlError &error)
{
    // SQLITE_BUSY and SQLITE_LOCKED, with their extended codes.
    const int code = error.nativeErrorCode().toInt();
    return (code & 0xff) == 5 || (code & 0xff) == 6;
}

QString Journal::reasonOf(const QSqlError &error)
{
    // The user reads what happened, never SQLite's English.
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case 5:
    case 6:
        return QStringLiteral("es wird von einem anderen Programm benutzt");
    case 8:
        return QStringLiteral("es ist schreibgeschützt");
    case 10:
        return QStringLiteral("Lese- oder Schreibfehler des Datenträgers");
    case 11:
    case 26:
        return QStringLiteral("es ist beschädigt");
    case 13:
        return QStringLiteral("der Datenträger ist voll");
    case 14:
        return QStringLiteral("es kann nicht geöffnet werden");
    case 19:
        return QStringLiteral("ein Eintrag wurde abgewiesen");
    default:
        return QStringLiteral("SQLite-Fehler %1").arg(error.nativeErrorCode());
    }
}

void Journal::fail(const QSqlError &error)
{
    if (m_db.isOpen())
        m_db.rollback();
    m_pending.reset();
    m_pendingSources.clear();
    if (isBusy(error)) {
        // Another program holds the journal: the change waits, counting goes on, and the next
        // change after a pause records what was missed (catchUp).
        m_busy.start();
        if (!m_behind) {
            m_behind = true;
            m_notice = QStringLiteral("Das Journal wird gerade von einem anderen Programm "
                                      "benutzt; Änderungen werden nachgetragen, sobald es frei "
                                      "ist, gezählt wird weiter");
            m_told = false;
        }
        return;
    }
    m_writing = false;
    if (m_notice.isEmpty() || m_told) {
        m_notice = QStringLiteral("Das Journal kann nicht geschrieben werden (%1); Änderungen "
                                  "werden nicht mehr aufgezeichnet, gezählt wird weiter")
                       .arg(reasonOf(error));
        m_told = false;
    }
}

bool Journal::mayRetry() const
{
    // While another program holds it, a change tries again only after a pause: an Enter never
    // waits for it more than once in a while.
    return m_behind && (!m_busy.isValid() || m_busy.hasExpired(2000));
}

void Journal::catchUp(const std::vector<TallyRow> &rows, QByteArrayView bytes)
{
    if (!mayRetry())
        return;
    m_behind = false;
    checkSaveFile(rows, bytes);
}

bool Journal::exec(const QString &sql)
{
    QSqlQuery query(m_db);
    if (query.exec(sql))
        return true;
    m_error = query.lastError();
    fail(query.lastError());
    return false;
}

QString Journal::digest(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString Journal::saveDigest(QByteArrayView bytes)
{
    // zlib takes lengths as uInt: a save file beyond that is summed in pieces.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (qsizetype at = 0; at < bytes.size();) {
        const auto piece = static_cast<uInt>(std::min<qsizetype>(bytes.size() - at, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(bytes.data() + at), piece);
        at += piece;
    }
    return QStringLiteral("crc32:%1:%2").arg(bytes.size()).arg(crc, 8, 16, QLatin1Char('0'));
}

bool Journal::matchesSaveFile(const QString &expected, QByteArrayView bytes)
{
    if (expected.startsWith(QStringLiteral("crc32:")))
        return expected == saveDigest(bytes);
    return expected == digest(bytes);
}

void Journal::fillPlaces(std::vector<CodeChange> &changes)
{
    for (CodeChange &change : changes) {
        if (!change.country.isEmpty()) {
            m_places.insert(change.code, {change.country, change.place});
            continue;
        }
        auto known = m_places.constFind(change.code);
        if (known == m_places.cend()) {
            QSqlQuery &query = prepared(Statement::KnownPlace);
            query.bindValue(0, change.code);
            const bool found = query.exec() && query.next();
            known = m_places.insert(
                change.code, found ? qMakePair(query.value(0).toString(), query.value(1).toString())
                                   : qMakePair(QString(), QString()));
            // Its read ends here, not at the next use.
            query.finish();
        }
        change.country = known->first;
        if (change.place.isEmpty())
            change.place = known->second;
    }
}

qint64 Journal::insertChange(ChangeKind kind, const TimedChanges &part, const QString &expected,
                             const QString &what, qint64 step, std::optional<qint64> reverts,
                             const QString &state)
{
    const QDateTime local = part.at.value_or(m_clock());
    // The offset written with the time: a reader never guesses the zone.
    const QDateTime at = local.toOffsetFromUtc(local.offsetFromUtc());
    QSqlQuery &insert = prepared(Statement::InsertChange);
    const QVariantList values{
        QUuid::createUuid().toString(QUuid::WithoutBraces), step, kindName(kind),
        at.toString(Qt::ISODate), at.date().toString(Qt::ISODate), at.time().hour(),
        at.date().dayOfWeek() - 1,
        // Opened files and the save file's own counts have no time of their own.
        part.timed.value_or(kind != ChangeKind::Open && kind != ChangeKind::FromSaveFile) ? 1 : 0,
        part.station.isEmpty() ? m_station : part.station, text(what),
        reverts ? QVariant(*reverts) : QVariant(), expected, state,
        part.origin.isEmpty() ? QVariant() : QVariant(part.origin),
        part.originExpected.isEmpty() ? QVariant() : QVariant(part.originExpected)};
    for (int column = 0; column < values.size(); ++column)
        insert.bindValue(column, values[column]);
    if (!insert.exec()) {
        m_error = insert.lastError();
        return -1;
    }
    const qint64 id = insert.lastInsertId().toLongLong();
    QSqlQuery &count = prepared(Statement::InsertCount);
    for (const CodeChange &change : part.changes) {
        int column = 0;
        for (const QVariant &value :
             {QVariant(id), text(change.code), text(change.country), text(change.place),
              text(change.lat), text(change.lon), QVariant(change.delta)})
            count.bindValue(column++, value);
        if (!count.exec()) {
            m_error = count.lastError();
            return -1;
        }
    }
    return id;
}

void Journal::begin(ChangeKind kind, std::vector<CodeChange> changes, QByteArrayView saveBytes,
                    const QString &what, bool continuesStep)
{
    std::vector<TimedChanges> parts;
    parts.push_back({std::nullopt, std::move(changes)});
    beginTimed(kind, std::move(parts), saveBytes, what, continuesStep);
}

void Journal::beginTimed(ChangeKind kind, std::vector<TimedChanges> parts, QByteArrayView saveBytes,
                         const QString &what, bool continuesStep)
{
    if (!m_writing || m_behind) {
        m_pendingSources.clear();
        return;
    }
    std::optional<qint64> reverts;
    if (kind == ChangeKind::Undo && !m_undo.empty())
        reverts = m_undo.back();
    if (kind == ChangeKind::Redo && !m_redo.empty())
        reverts = m_redo.back();
    if (reverts && parts.size() == 1 && !parts.front().at) {
        std::vector<TimedChanges> split =
            stepParts(*reverts, kind == ChangeKind::Undo ? -1 : 1, parts.front().changes);
        if (!split.empty())
            parts = std::move(split);
    }
    // A change with no count change at all (percentages) is still one journal change.
    if (parts.size() > 1)
        std::erase_if(parts, [](const TimedChanges &part) { return part.changes.empty(); });
    if (parts.empty())
        parts.push_back({});
    for (TimedChanges &part : parts)
        fillPlaces(part.changes);
    if (!m_db.transaction())
        return fail(m_db.lastError());
    const QString expected = saveDigest(saveBytes);
    std::optional<Pending> pending;
    for (const TimedChanges &part : parts) {
        const qint64 partStep = pending ? pending->step : continuesStep ? m_lastStep : 0;
        const qint64 id =
            insertChange(kind, part, expected, what, partStep, reverts, QStringLiteral("pending"));
        if (id < 0)
            return fail(m_error);
        if (pending)
            pending->laterIds.push_back(id);
        else
            pending =
                Pending{id, {}, continuesStep && m_lastStep > 0 ? m_lastStep : id, kind, reverts};
    }
    QSqlQuery &setStep = prepared(Statement::SetStep);
    setStep.bindValue(0, pending->step);
    setStep.bindValue(1, pending->id);
    if (!setStep.exec())
        return fail(setStep.lastError());
    // What a merge merged goes with its change: counted once its save is done, whether "done"
    // is written now or by the next start, and gone with the change when that is dropped.
    if (!recordMerged(std::exchange(m_pendingSources, {}), pending->id))
        return fail(m_error);
    if (!m_db.commit())
        return fail(m_db.lastError());
    m_lastStep = pending->step;
    m_pending = std::move(pending);
}

void Journal::applyToSteps(ChangeKind kind, qint64 id, qint64 step, std::optional<qint64> reverts)
{
    const auto push = [&](qint64 pushed) {
        m_undo.push_back(pushed);
        QSqlQuery &query = prepared(Statement::PushUndoStep);
        query.bindValue(0, pushed);
        query.exec();
    };
    switch (kind) {
    case ChangeKind::Undo:
        if (reverts && !m_undo.empty() && m_undo.back() == *reverts) {
            m_undo.pop_back();
            m_redo.push_back(*reverts);
            QSqlQuery &query = prepared(Statement::PopUndoStep);
            query.bindValue(0, *reverts);
            query.exec();
        }
        return;
    case ChangeKind::Redo:
        if (reverts && !m_redo.empty() && m_redo.back() == *reverts) {
            m_redo.pop_back();
            push(*reverts);
        }
        return;
    case ChangeKind::FromSaveFile:
        // The steps before no longer lead to the table the save file holds.
        m_undo.clear();
        m_redo.clear();
        QSqlQuery(m_db).exec(QStringLiteral("DELETE FROM undo_steps"));
        return;
    default:
        if (step != id)
            return; // a later part of a step already kept
        m_redo.clear();
        push(step);
        if (m_undo.size() > 1000) {
            m_undo.erase(m_undo.begin(), m_undo.end() - 1000);
            prepared(Statement::TrimUndoSteps).exec();
        }
    }
}

void Journal::saved()
{
    if (!m_pending || !m_writing || m_behind)
        return;
    const Pending pending = *m_pending;
    m_pending.reset();
    if (!m_db.transaction())
        return fail(m_db.lastError());
    QSqlQuery &done = prepared(Statement::MarkDone);
    for (const qint64 id : pending.ids()) {
        done.bindValue(0, id);
        if (!done.exec())
            return fail(done.lastError());
    }
    applyToSteps(pending.kind, pending.id, pending.step, pending.reverts);
    if (!m_db.commit())
        return fail(m_db.lastError());
}

void Journal::notSaved()
{
    if (!m_pending || !m_writing)
        return;
    const std::vector<qint64> ids = m_pending->ids();
    if (m_pending->step == m_pending->id)
        m_lastStep = 0;
    m_pending.reset();
    m_pendingSources.clear();
    // The save file still holds what the last done change expects.
    for (const qint64 id : ids)
        if (!exec(QStringLiteral("DELETE FROM counts WHERE change_id = %1").arg(id)) ||
            !exec(QStringLiteral("DELETE FROM merged WHERE change_id = %1").arg(id)) ||
            !exec(QStringLiteral("DELETE FROM changes WHERE id = %1").arg(id)))
            return;
}
