#include "geo/OfflineMapWriting.h"

#include <array>
#include <charconv>
#include <cmath>

#include "geo/HtmlText.h"

void append(std::string &page, std::string_view text)
{
    page.append(text);
}

// A number with a fixed count of decimals, rounded half away from zero. Written by hand: the
// standard library's exact formatting of doubles took most of a page's time.
void appendFixed(std::string &page, double value, int decimals)
{
    const double factor = decimals == 1 ? 10.0 : 100.0;
    // The page's numbers are within a few thousand units; anything else would not round.
    if (!(std::abs(value) < 1e12))
        value = 0;
    long long scaled = std::llround(value * factor);
    if (scaled < 0) {
        page.push_back('-');
        scaled = -scaled;
    }
    const auto unit = static_cast<long long>(factor);
    std::array<char, 24> buffer;
    const auto whole = std::to_chars(buffer.data(), buffer.data() + buffer.size(), scaled / unit);
    page.append(buffer.data(), whole.ptr);
    page.push_back('.');
    const long long fraction = scaled % unit;
    if (decimals == 2)
        page.push_back(static_cast<char>('0' + fraction / 10));
    page.push_back(static_cast<char>('0' + fraction % 10));
}

void appendNumber(std::string &page, double value)
{
    appendFixed(page, value, 1);
}

void appendInteger(std::string &page, qint64 value)
{
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    page.append(buffer.data(), result.ptr);
}

void appendGermanInteger(std::string &page, qint64 value)
{
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    const char *digits = buffer.data();
    if (*digits == '-')
        page.push_back(*digits++);
    const auto length = result.ptr - digits;
    for (auto i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0)
            page.push_back('.');
        page.push_back(digits[i]);
    }
}

void appendEscaped(std::string &page, QStringView text)
{
    appendHtmlText(page, text, LineBreaks::AsReferences);
}
