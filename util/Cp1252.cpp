/*
 * Converts between Windows-1252 bytes and UTF-16 units. Decoding looks up bytes 0x80..0x9F by
 * index in the 32-entry table and passes every other byte through as the same number. Encoding
 * passes units below 0x80 or in 0xA0..0xFF straight through, searches the table linearly for the
 * rest and falls back to '?'.
 */
#include "util/Cp1252.h"

#include <array>

namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> upperControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char encodeUnit(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    for (std::size_t i = 0; i < upperControlRange.size(); ++i) {
        if (upperControlRange[i] == unit)
            return static_cast<char>(0x80 + i);
    }
    // Any unit the table lacks, a lone surrogate included, becomes '?'.
    return '?';
}

} // namespace

namespace cp1252 {

char16_t toUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return upperControlRange[byte - 0x80];
    return byte;
}

// No terminator is written; an empty view writes nothing.
void decode(QByteArrayView bytes, char16_t *out)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = toUnicode(static_cast<unsigned char>(bytes[i]));
}

QByteArray encode(QStringView text)
{
    QByteArray bytes;
    // Each unit yields at most one byte, so this reservation is never exceeded; a surrogate pair
    // yields one byte for two units.
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A surrogate pair is one character outside the code page: one '?'.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        // After a pair is skipped, `unit` is still the high surrogate, which encodeUnit turns into
        // '?'.
        bytes.append(encodeUnit(unit));
    }
    return bytes;
}

} // namespace cp1252
