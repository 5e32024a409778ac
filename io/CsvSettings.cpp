/*
 * Resolves the separator and delimiter settings to single characters, with fallbacks, and converts
 * field text to and from the export's escaped form. encodeenters writes CR and LF as backslash
 * escapes and doubles the delimiter. decodeenters strips one delimiter from each end, collapses
 * runs of delimiters and turns the escapes back into line breaks.
 */
#include "io/CsvSettings.h"

QChar CsvSettings::effectiveSeparator() const
{
    // Example: "," gives ','; "" or ";;" gives ';'.
    return separator.size() == 1 ? separator.front() : QChar(u';');
}

QChar CsvSettings::effectiveDelimiter() const
{
    return delimiter.size() == 1 ? delimiter.front() : QChar(u'"');
}

QString encodeenters(QStringView text, QChar quote)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r')
            result += u"\\r";
        else if (c == u'\n')
            result += u"\\n";
        else if (c == quote)
            result += QString(2, quote);
        else
            result += c;
    }
    return result;
}

QString decodeenters(QStringView text, QChar quote)
{
    // Each end is checked on its own, so a field with only a leading delimiter still loses it.
    if (!text.isEmpty() && text.front() == quote)
        text = text.sliced(1);
    if (!text.isEmpty() && text.back() == quote)
        text.chop(1);
    // Every run of two or more delimiters becomes one.
    QString unquoted;
    unquoted.reserve(text.size());
    for (const QChar c : text) {
        // Compared with the last character already kept, so `a""b` becomes `a"b` and `""""`
        // becomes a single `"`, which undoes the doubling that encodeenters adds.
        if (c == quote && !unquoted.isEmpty() && unquoted.back() == quote)
            continue;
        unquoted += c;
    }
    QString result;
    result.reserve(unquoted.size());
    bool pendingBackslash = false;
    // A backslash only marks the next character. A second backslash marks it again without being
    // written, so `\\n` gives LF, `\x` stays `\x`, and a trailing backslash is kept.
    for (const QChar c : unquoted) {
        if (c == u'\\') {
            pendingBackslash = true;
        } else if (pendingBackslash && c == u'r') {
            result += u'\r';
            pendingBackslash = false;
        } else if (pendingBackslash && c == u'n') {
            result += u'\n';
            pendingBackslash = false;
        } else {
            if (pendingBackslash)
                result += u'\\';
            pendingBackslash = false;
            result += c;
        }
    }
    if (pendingBackslash)
        result += u'\\';
    return result;
}
