/*
 * Parses a count text into a signed 32-bit number: toWholeNumber skips leading blanks and one
 * sign, picks hexadecimal or decimal by prefix, and hands the remaining digits to readHex or
 * readDecimal, which reject empty or non-digit input and stop as soon as the value leaves range.
 */
#include "util/WholeNumber.h"

namespace {

int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::optional<qint32> readHex(QStringView digits, bool negative)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        const int digit = hexDigitValue(c.unicode());
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<quint64>(digit);
        // Checking after each digit keeps the 64-bit accumulator from overflowing.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    quint32 bits = static_cast<quint32>(value);
    if (negative)
        bits = 0u - bits;
    return static_cast<qint32>(bits); // modular since C++20
}

std::optional<qint32> readDecimal(QStringView digits, bool negative)
{
    if (digits.isEmpty())
        return std::nullopt;
    // A magnitude of 2^31 is allowed only when negative, so "-2147483648" parses and "2147483648"
    // does not.
    constexpr quint64 magnitudeLimit = 2147483648u;
    quint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > magnitudeLimit)
            return std::nullopt;
    }
    if (negative)
        return static_cast<qint32>(-static_cast<qint64>(value));
    if (value == magnitudeLimit)
        return std::nullopt;
    return static_cast<qint32>(value);
}

} // namespace

std::optional<qint32> toWholeNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const QStringView rest = text.sliced(i);
    // A sign before the prefix applies to the hex value, so "-$10" gives -16.
    if (rest.startsWith(u'$') || rest.startsWith(u'x') || rest.startsWith(u'X'))
        return readHex(rest.sliced(1), negative);
    if (rest.startsWith(u"0x") || rest.startsWith(u"0X"))
        return readHex(rest.sliced(2), negative);
    return readDecimal(rest, negative);
}
