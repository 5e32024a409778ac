#include "util/BlockStrings.h"

#include <cerrno>

#include <QIODevice>
#include <QtEndian>

#include "util/Errors.h"

namespace {

[[noreturn]] void failRead(QIODevice &file)
{
    const int osError = errno;
    if (file.atEnd() || osError == 0)
        throw FileError(QStringLiteral("Read beyond end of file"));
    throw FileError(QStringLiteral("I/O error %1").arg(osError));
}

void readExactly(QIODevice &file, char *into, qint64 size)
{
    errno = 0;
    if (file.read(into, size) != size)
        failRead(file);
}

} // namespace

void writeInt32(char *&out, qint32 value)
{
    qToLittleEndian<qint32>(value, out);
    out += 4;
}

void blockwriteStrU(char *&out, QStringView text)
{
    writeInt32(out, static_cast<qint32>(text.size()));
    // Texts here are a few units long: a plain loop beats a call to memcpy. The cursor is
    // copied first, as bytes written through `out` could otherwise be `out` itself.
    char *at = out;
    for (const QChar unit : text) {
        qToLittleEndian<char16_t>(unit.unicode(), at);
        at += 2;
    }
    out = at;
}

qint32 readInt32(QIODevice &file)
{
    char bytes[4];
    readExactly(file, bytes, 4);
    return qFromLittleEndian<qint32>(bytes);
}

QString blockreadStrU(QIODevice &file)
{
    const qint32 length = readInt32(file);
    if (length == 0)
        return {};
    // A negative length, or one the rest of the file cannot hold, marks a damaged file; it is
    // caught before any room is reserved for the text.
    if (length < 0 || (!file.isSequential() && file.bytesAvailable() < 2 * qint64{length}))
        throw FileError(QStringLiteral("Read beyond end of file"));
    QByteArray units(2 * qsizetype{length}, Qt::Uninitialized);
    readExactly(file, units.data(), units.size());
    QString text(length, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(units.constData(), length, text.data());
    return text;
}
