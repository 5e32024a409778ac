#include "io/TallyFile.h"

#include <algorithm>
#include <cerrno>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "tally/TallyTable.h"
#include "util/BlockStrings.h"
#include "util/Errors.h"

namespace {

// Keeps the table in one batch for the whole load, also when reading fails.
class BatchGuard
{
public:
    explicit BatchGuard(TallyTable &table) : m_table(table) { m_table.beginBatch(); }
    ~BatchGuard() { m_table.endBatch(); }
    BatchGuard(const BatchGuard &) = delete;
    BatchGuard &operator=(const BatchGuard &) = delete;

private:
    TallyTable &m_table;
};

qsizetype encodedSize(const std::vector<TallyRow> &rows)
{
    qsizetype size = 4;
    for (const TallyRow &row : rows) {
        size += storedSize(row.PLZ) + storedSize(row.Anzahl) + storedSize(row.Prozent) +
                storedSize(row.Lat) + storedSize(row.Lon);
    }
    return size;
}

FileError writeError(const QString &path, const QString &reason)
{
    return FileError(
        QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2").arg(path, reason));
}

} // namespace

void encodeTallyFile(const std::vector<TallyRow> &rows, QByteArray &bytes)
{
    bytes.resize(encodedSize(rows));
    char *out = bytes.data();
    writeInt32(out, static_cast<qint32>(rows.size()));
    for (const TallyRow &row : rows) {
        blockwriteStrU(out, row.PLZ);
        blockwriteStrU(out, row.Anzahl);
        blockwriteStrU(out, row.Prozent);
        blockwriteStrU(out, row.Lat);
        blockwriteStrU(out, row.Lon);
    }
}

QByteArray encodeTallyFile(const std::vector<TallyRow> &rows)
{
    QByteArray bytes;
    encodeTallyFile(rows, bytes);
    return bytes;
}

void writeTallyBytes(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes a temporary file of a unique name beside the target, opened exclusively;
    // it follows a symbolic link to its target, flushes the data to disk and only then renames
    // it over the file. A failure anywhere leaves the previous tally whole, and two writers
    // never share a temporary file.
    const QFileInfo existing(path);
    // The owner, group and other bits; the "user" flags say what we may do, and setting them
    // would set the owner's bits.
    const auto userFlags = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    const auto permissions =
        existing.exists() ? existing.permissions() & ~userFlags : QFile::Permissions();
    QSaveFile file(path);
    // Unbuffered: a write error that only came up when the buffer was flushed at commit went
    // unnoticed by QSaveFile, which then put the torn file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw writeError(path, file.errorString());
    // A short write is tried again, so that the system names its reason (a full disk).
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 wrote = file.write(bytes.constData() + written, bytes.size() - written);
        if (wrote <= 0)
            break;
        written += wrote;
    }
    if (written != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        file.commit();
        throw writeError(path, reason);
    }
    if (!file.commit())
        throw writeError(path, file.errorString());
    // QSaveFile makes the file writable for its owner; a write-protected file stays protected.
    if (permissions && (QFile::permissions(path) & ~userFlags) != permissions)
        QFile::setPermissions(path, permissions);
}

void saveTallyFile(const QString &path, const std::vector<TallyRow> &rows)
{
    writeTallyBytes(path, encodeTallyFile(rows));
}

void openTallyFile(const QString &path, TallyTable &table)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The whole file in one read: a small read per text asked the system for the file's size
    // each time, and opening 10,000 rows took a tenth of a second.
    QByteArray bytes = file.readAll();
    const int readError = file.error() == QFileDevice::NoError ? 0 : errno;
    file.close();
    QByteArrayView content(bytes);

    BatchGuard batch(table);
    std::vector<TallyRow> rows;
    try {
        const qint32 rowCount = readInt32(content);
        // A row takes at least 20 bytes: a count beyond that is no reason to reserve room.
        rows.reserve(static_cast<std::size_t>(std::clamp<qint64>(rowCount, 0, bytes.size() / 20)));
        for (qint32 i = 0; i < rowCount; ++i) {
            // A row joins the table only when all five texts were read.
            TallyRow row;
            row.PLZ = blockreadStrU(content);
            row.Anzahl = blockreadStrU(content);
            row.Prozent = blockreadStrU(content);
            row.Lat = blockreadStrU(content);
            row.Lon = blockreadStrU(content);
            rows.push_back(std::move(row));
        }
    } catch (const FileError &) {
        table.replaceRows(std::move(rows));
        // The file ended early because the system could not read on.
        if (readError != 0)
            throw FileError(QStringLiteral("I/O error %1").arg(readError));
        throw;
    }
    table.replaceRows(std::move(rows));
}
