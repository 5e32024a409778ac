#include "tally/Percentage.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

__extension__ using Wide = unsigned __int128;

constexpr int significantDigits = 18;
// Enough fraction digits for 18 significant ones plus the rounding digit, whenever the value
// is at least 0.001 (smaller values print as 0.00 whatever follows).
constexpr int fractionDigits = significantDigits + 3;

quint64 magnitude(qint64 value)
{
    return value < 0 ? 0u - static_cast<quint64>(value) : static_cast<quint64>(value);
}

// Adds one at position `last`, carrying to the left; a carry out of the first digit grows the
// integer part.
void incrementAt(std::vector<int> &digits, int last, int &integerDigits)
{
    for (int i = last; i >= 0; --i) {
        if (++digits[static_cast<std::size_t>(i)] < 10)
            return;
        digits[static_cast<std::size_t>(i)] = 0;
    }
    digits.insert(digits.begin(), 1);
    ++integerDigits;
}

// Rounds at position `last` by the digit after it (5 or more goes up) and drops what follows.
void roundAfter(std::vector<int> &digits, int last, int &integerDigits)
{
    const bool up = digits[static_cast<std::size_t>(last) + 1] >= 5;
    digits.resize(static_cast<std::size_t>(last) + 1);
    if (up)
        incrementAt(digits, last, integerDigits);
}

// Built right to left in the caller's buffer, without allocating: this runs for every row on
// every Enter.
using TextBuffer = char16_t[48];
QStringView formatHundredths(TextBuffer &buffer, bool negative, quint64 hundredths,
                             QStringView decimalSeparator)
{
    char16_t *end = buffer + std::size(buffer);
    char16_t *start = end;
    *--start = static_cast<char16_t>(u'0' + hundredths % 10);
    *--start = static_cast<char16_t>(u'0' + hundredths / 10 % 10);
    start -= std::min<qsizetype>(decimalSeparator.size(), 8);
    std::copy_n(decimalSeparator.utf16(), end - 2 - start, start);
    quint64 whole = hundredths / 100;
    do {
        *--start = static_cast<char16_t>(u'0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (negative && hundredths != 0)
        *--start = u'-';
    return QStringView(start, end - start);
}

// The common case in one division, which the entry target needs (every row's share is rewritten
// on every Enter): when the digits after the third decimal are not all but
// nines, the 18-digit rounding cannot reach the third decimal, so rounding there alone gives
// the same text. Returns nothing when the exact expansion is needed.
std::optional<quint64> quickHundredths(quint64 a, quint64 b)
{
    constexpr quint64 limit = quint64{1} << 50;
    if (a >= limit || b >= limit)
        return std::nullopt;
    const quint64 thousandths = a * 1000 / b;
    const quint64 remainder = a * 1000 % b;
    if (remainder * 1000 >= b * 999 || thousandths >= quint64{1} << 40)
        return std::nullopt;
    return thousandths / 10 + (thousandths % 10 >= 5 ? 1 : 0);
}

} // namespace

std::optional<QString> changedPercentageText(QStringView current, qint64 numerator, qint64 divisor,
                                             QStringView decimalSeparator)
{
    if (divisor == 0)
        return std::nullopt;
    const quint64 a = magnitude(numerator);
    const quint64 b = magnitude(divisor);
    const bool negative = (numerator < 0) != (divisor < 0);
    if (const auto hundredths = quickHundredths(a, b)) {
        TextBuffer buffer;
        const QStringView text = formatHundredths(buffer, negative, *hundredths, decimalSeparator);
        // Compared inline: on most rows the text stays as it was.
        if (text.size() == current.size() && std::equal(text.begin(), text.end(), current.begin()))
            return std::nullopt;
        return text.toString();
    }
    QString text = exactPercentageText(numerator, divisor, decimalSeparator);
    if (text == current)
        return std::nullopt;
    return text;
}

QString exactPercentageText(qint64 numerator, qint64 divisor, QStringView decimalSeparator)
{
    const quint64 a = magnitude(numerator);
    const quint64 b = magnitude(divisor);

    // Exact decimal expansion: the integer digits, then a fixed number of fraction digits.
    std::vector<int> digits;
    for (quint64 q = a / b; q > 0; q /= 10)
        digits.push_back(static_cast<int>(q % 10));
    std::reverse(digits.begin(), digits.end());
    int integerDigits = static_cast<int>(digits.size());
    Wide remainder = a % b;
    for (int i = 0; i < fractionDigits; ++i) {
        remainder *= 10;
        digits.push_back(static_cast<int>(remainder / b));
        remainder %= b;
    }

    const auto firstNonZero = std::find_if(digits.begin(), digits.end(), [](int d) { return d; });
    const int firstSignificant = static_cast<int>(firstNonZero - digits.begin());
    if (firstSignificant > integerDigits + 2) {
        digits.assign(static_cast<std::size_t>(integerDigits) + 2, 0); // below 0.001
    } else {
        roundAfter(digits, firstSignificant + significantDigits - 1, integerDigits);
        // Very large integer parts leave no fraction digits after the first rounding.
        digits.resize(std::max(digits.size(), static_cast<std::size_t>(integerDigits) + 3), 0);
        roundAfter(digits, integerDigits + 1, integerDigits);
    }

    QString text;
    const bool isZero = std::all_of(digits.begin(), digits.end(), [](int d) { return d == 0; });
    if (!isZero && (numerator < 0) != (divisor < 0))
        text += u'-';
    if (integerDigits == 0)
        text += u'0';
    for (int i = 0; i < integerDigits; ++i)
        text += QChar(u'0' + digits[static_cast<std::size_t>(i)]);
    text += decimalSeparator;
    text += QChar(u'0' + digits[static_cast<std::size_t>(integerDigits)]);
    text += QChar(u'0' + digits[static_cast<std::size_t>(integerDigits) + 1]);
    return text;
}
