#include "util/Coordinates.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

bool isDecimalNumber(QStringView text)
{
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    // Only blanks count as blanks here, not other white space.
    while (p < end && *p == u' ')
        ++p;
    while (end > p && end[-1] == u' ')
        --end;
    if (p < end && (*p == u'+' || *p == u'-'))
        ++p;
    int digits = 0;
    int points = 0;
    for (; p < end; ++p) {
        if (*p >= u'0' && *p <= u'9')
            ++digits;
        else if (*p != u'.' || ++points > 1)
            return false;
    }
    return digits > 0;
}

std::optional<double> decimalValue(QStringView text)
{
    if (!isDecimalNumber(text))
        return std::nullopt;
    text = text.trimmed();
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text = text.sliced(1);
    // Up to 15 digits, the digits as a whole number divided by a power of ten is the correctly
    // rounded value, as the general conversion gives it: both are exact before the one
    // division. Coordinates have about 8 digits; the library's conversion cost more than the
    // rest of a row.
    static constexpr std::array<double, 16> powers{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    long long digits = 0;
    int count = 0;
    int decimals = -1;
    for (const QChar c : text) {
        if (c == u'.') {
            decimals = 0;
            continue;
        }
        digits = digits * 10 + (c.unicode() - u'0');
        if (decimals >= 0)
            ++decimals;
        if (++count > 15)
            break;
    }
    if (count <= 15) {
        const double value =
            static_cast<double>(digits) / powers[static_cast<std::size_t>(std::max(decimals, 0))];
        return negative ? -value : value;
    }
    // Checked above: nothing but digits and a point, so the units are ASCII.
    std::string ascii(negative ? "-" : "");
    for (const QChar c : text)
        ascii.push_back(static_cast<char>(c.unicode()));
    double value = 0;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return value;
}
