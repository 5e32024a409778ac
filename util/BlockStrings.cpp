/*
 * Encodes strings as a little-endian 32-bit count of UTF-16 units followed by the units
 * themselves. Writers advance a raw char pointer that the caller must already have sized. Readers
 * slice a QByteArrayView and throw FileError when the data runs out.
 */
#include "util/BlockStrings.h"

#include <QtEndian>

#include "util/Errors.h"

namespace {

[[noreturn]] void failRead()
{
    throw FileError(QStringLiteral("Read beyond end of file"));
}

} // namespace

void writeInt32(char *&out, qint32 value)
{
    qToLittleEndian<qint32>(value, out);
    out += 4;
}

// Writes 4 + 2 × size bytes. Example: "ab" becomes 02 00 00 00 61 00 62 00.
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

qint32 readInt32(QByteArrayView &file)
{
    if (file.size() < 4)
        failRead();
    const auto value = qFromLittleEndian<qint32>(file.data());
    file = file.sliced(4);
    return value;
}

QString blockreadStrU(QByteArrayView &file)
{
    const qint32 length = readInt32(file);
    if (length == 0)
        return {};
    // Comparing against size / 2 avoids overflowing 2 × length. Example: with 5 bytes left and a
    // length of 3, 5 / 2 = 2 < 3, so the read throws.
    if (length < 0 || file.size() / 2 < length)
        failRead();
    QString text(length, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(file.data(), length, text.data());
    file = file.sliced(2 * qsizetype{length});
    return text;
}

QString blockreadStrU(QByteArrayView &file, const QString &same)
{
    const qsizetype length = same.size();
    // Returns `same` when the next string equals it, which spares an allocation. Any mismatch
    // leaves `file` untouched, so the general reader starts again from the length.
    if (file.size() < 4 + 2 * length || qFromLittleEndian<qint32>(file.data()) != length)
        return blockreadStrU(file);
    const char *units = file.data() + 4;
    for (qsizetype i = 0; i < length; ++i) {
        if (qFromLittleEndian<char16_t>(units + 2 * i) != same[i].unicode())
            return blockreadStrU(file);
    }
    file = file.sliced(4 + 2 * length);
    return same;
}
