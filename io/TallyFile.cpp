#include "io/TallyFile.h"

#include <algorithm>
#include <cerrno>

#include <QFile>
#include <QFileInfo>

#include "util/BlockStrings.h"
#include "util/Errors.h"
#include "util/GermanNumbers.h"
#include "util/ReplaceFile.h"
#include "util/SystemReason.h"

namespace {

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

// Why the row `row` (from 0) of `rows` could not be read, from the bytes from its start on: the
// file ends before the row or in it, or one of its texts claims a length below zero.
QString rowDamage(QByteArrayView bytes, qint32 row, qint32 rows)
{
    const QString which = QStringLiteral("Zeile ") + germanNumber(row + 1) +
                          QStringLiteral(" von ") + germanNumber(rows);
    if (bytes.isEmpty())
        return QStringLiteral("sie endet vor ") + which;
    for (int text = 0; text < 5 && bytes.size() >= 4; ++text) {
        const qint32 length = readInt32(bytes);
        if (length < 0)
            return QStringLiteral("in ") + which +
                   QStringLiteral(" steht eine Textlänge unter null");
        if (bytes.size() / 2 < length)
            break;
        bytes = bytes.sliced(2 * qsizetype{length});
    }
    return QStringLiteral("sie endet mitten in ") + which;
}

// Reads the rows after the row count into `read`, and why it stopped early.
void readRows(QByteArrayView content, TallyFileContent &read)
{
    const qint32 rowCount = readInt32(content);
    QByteArrayView rowStart = content;
    try {
        // A row takes at least 20 bytes: a count beyond that is no reason to reserve room.
        read.rows.reserve(
            static_cast<std::size_t>(std::clamp<qint64>(rowCount, 0, content.size() / 20)));
        const TallyRow none;
        for (qint32 i = 0; i < rowCount; ++i) {
            // A row joins the others only when all five texts were read. Rows of one count
            // stand together: their counts and percentages share the previous row's texts.
            const TallyRow &previous = read.rows.empty() ? none : read.rows.back();
            rowStart = content;
            TallyRow row;
            row.PLZ = blockreadStrU(content);
            row.Anzahl = blockreadStrU(content, previous.Anzahl);
            row.Prozent = blockreadStrU(content, previous.Prozent);
            row.Lat = blockreadStrU(content);
            row.Lon = blockreadStrU(content);
            read.rows.push_back(std::move(row));
        }
        read.unreadBytes = !content.isEmpty();
    } catch (const FileError &) {
        read.damage = rowDamage(rowStart, static_cast<qint32>(read.rows.size()), rowCount);
    }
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

void writeTallyBytes(const QString &path, const QByteArray &bytes,
                     QFile::Permissions newFilePermissions)
{
    try {
        replaceFileContent(path, bytes, newFilePermissions);
    } catch (const FileError &error) {
        throw writeError(path, error.systemError() != 0 ? systemReason(error.systemError())
                                                        : error.text());
    }
}

void saveTallyFile(const QString &path, const std::vector<TallyRow> &rows)
{
    writeTallyBytes(path, encodeTallyFile(rows));
}

std::optional<TallyFileContent> openTallyFile(const QString &path, QString *whyNot)
{
    const QFileInfo info(path);
    const auto refuse = [&](const QString &reason) {
        if (whyNot)
            *whyNot = reason;
        return std::nullopt;
    };
    if (!info.exists())
        return refuse(QString());
    // A pipe would keep the start waiting for a writer, a device would be read for ever.
    if (!info.isFile())
        return refuse(info.isDir() ? QStringLiteral("ein Ordner steht an ihrer Stelle")
                                   : QStringLiteral("sie ist keine gewöhnliche Datei"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    // The whole file in one read: a small read per text asked the system for the file's size
    // each time, and opening 10,000 rows took a tenth of a second.
    QByteArray bytes = file.readAll();
    const int readError = file.error() == QFileDevice::NoError ? 0 : errno;
    file.close();
    QByteArrayView content(bytes);

    TallyFileContent read;
    if (content.size() < 4)
        read.damage = content.isEmpty() ? QStringLiteral("sie ist leer")
                                        : QStringLiteral("sie ist mit ") +
                                              counted(content.size(), u"Byte", u"Bytes") +
                                              QStringLiteral(" zu kurz für eine PLZ-Datei");
    else
        readRows(content, read);
    // The file ended early because the system could not read on.
    if (readError != 0)
        read.damage = QStringLiteral("sie konnte nach ") +
                      counted(static_cast<qint64>(read.rows.size()), u"Zeile", u"Zeilen") +
                      QStringLiteral(" nicht weiter gelesen werden (") + systemReason(readError) +
                      u')';
    return read;
}
