/*
 * Recognizes a country letter prefix in front of a typed postal code. Leading blanks are skipped,
 * then each prefix is tried case-insensitively; it counts only when a digit follows, optionally
 * after blanks and one hyphen. A match gives the country list index, the trimmed code and the
 * code's start offset.
 */
#include "geo/CountryPrefix.h"

#include <array>

namespace {

struct Prefix
{
    QStringView letters;
    int country; // country list index
};

// FL takes the Swiss index 2, since the Swiss file holds Liechtenstein's codes.
constexpr std::array<Prefix, 4> prefixes{{
    {u"CH", 2},
    {u"FL", 2},
    {u"D", 0},
    {u"A", 1},
}};

// Every control character counts as blank, not only the space.
bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

// Where the code begins after `prefix` at `at`, or -1 when no digit follows it there.
qsizetype codeAfter(QStringView text, qsizetype at, QStringView prefix)
{
    if (text.size() - at < prefix.size() ||
        text.sliced(at, prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
        return -1;
    qsizetype next = at + prefix.size();
    while (next < text.size() && isBlank(text[next]))
        ++next;
    if (next < text.size() && text[next] == u'-')
        ++next;
    while (next < text.size() && isBlank(text[next]))
        ++next;
    // Requiring a digit keeps "Dorf" or "A-Z" from being taken for a prefix.
    return next < text.size() && text[next] >= u'0' && text[next] <= u'9' ? next : -1;
}

QString trimmed(QStringView text)
{
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && isBlank(text[first]))
        ++first;
    while (end > first && isBlank(text[end - 1]))
        --end;
    return text.sliced(first, end - first).toString();
}

} // namespace

// For example, " d - 10115 " gives country 0, code "10115" and offset 4; the offset counts from
// after the leading blanks, not from the start of text.
TypedCode splitCountryPrefix(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    const QStringView typed = text.sliced(start);
    for (const Prefix &prefix : prefixes) {
        const qsizetype code = codeAfter(typed, 0, prefix.letters);
        if (code >= 0)
            return {prefix.country, trimmed(typed.sliced(code)), code};
    }
    return {std::nullopt, trimmed(typed), 0};
}
