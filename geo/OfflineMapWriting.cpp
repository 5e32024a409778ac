#include "geo/OfflineMapWriting.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "geo/HtmlText.h"

void append(std::string &page, std::string_view text)
{
    page.append(text);
}

char *put(char *out, std::string_view text)
{
    return std::copy(text.begin(), text.end(), out);
}

// A number with a fixed count of decimals, rounded half away from zero. Written by hand: the
// standard library's exact formatting of doubles took most of a page's time.
char *putFixed(char *out, double value, int decimals)
{
    const double factor = decimals == 1 ? 10.0 : 100.0;
    // The page's numbers are within a few thousand units; anything else would not round.
    if (!(std::abs(value) < 1e12))
        value = 0;
    long long scaled = std::llround(value * factor);
    if (scaled < 0) {
        *out++ = '-';
        scaled = -scaled;
    }
    const auto unit = static_cast<long long>(factor);
    out = std::to_chars(out, out + 24, scaled / unit).ptr;
    *out++ = '.';
    const long long fraction = scaled % unit;
    if (decimals == 2)
        *out++ = static_cast<char>('0' + fraction / 10);
    *out++ = static_cast<char>('0' + fraction % 10);
    return out;
}

void appendFixed(std::string &page, double value, int decimals)
{
    std::array<char, maxFixedBytes> buffer;
    page.append(buffer.data(), putFixed(buffer.data(), value, decimals));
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
    // Codes, counts and shares, four texts per circle, are short and need no escaping: put in at
    // once (the offline map's target). Anything else goes through the escaping.
    constexpr qsizetype shortText = 32;
    if (text.size() <= shortText) {
        std::array<char, shortText> bytes;
        const char16_t *units = text.utf16();
        qsizetype i = 0;
        for (; i < text.size(); ++i) {
            const char16_t unit = units[i];
            const bool plain = (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
                               (unit >= u'a' && unit <= u'z') || unit == u' ' || unit == u',' ||
                               unit == u'.' || unit == u'-' || unit == u'%';
            if (!plain)
                break;
            bytes[static_cast<std::size_t>(i)] = static_cast<char>(unit);
        }
        if (i == text.size()) {
            page.append(bytes.data(), static_cast<std::size_t>(i));
            return;
        }
    }
    appendHtmlText(page, text, LineBreaks::AsReferences);
}
