/*
 * Writes table text into a page buffer as UTF-8. appendHtmlText moves through the text in three
 * kinds of step: a run of plain ASCII is copied byte by byte, a run of non-ASCII characters goes
 * to appendUtf8, and each remaining special character becomes a character reference or, in script
 * mode, a script escape.
 */
#include "geo/HtmlText.h"

#include <QByteArray>

namespace {

bool standsAsItIs(char16_t unit)
{
    // Every unit of 0x80 or above is excluded here, so the narrowing cast in the plain copy cannot
    // lose any bits.
    return unit < 0x80 && unit != u'&' && unit != u'<' && unit != u'>' && unit != u'"' &&
           unit != u'\'' && unit != u'\r' && unit != u'\n' && unit != u'\\';
}

} // namespace

void appendUtf8(std::string &page, QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    page.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void appendHtmlText(std::string &page, QStringView text, LineBreaks breaks)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    const bool script = breaks == LineBreaks::AsScriptEscapes;
    qsizetype i = 0;
    while (i < size) {
        // A run of characters that stand as they are goes in at once.
        qsizetype plain = i;
        while (plain < size && standsAsItIs(units[plain]))
            ++plain;
        if (plain > i) {
            const std::size_t at = page.size();
            // The buffer is resized once for the whole run and then written by index, instead of
            // being appended to once per character.
            page.resize(at + static_cast<std::size_t>(plain - i));
            for (qsizetype k = i; k < plain; ++k)
                page[at + static_cast<std::size_t>(k - i)] = static_cast<char>(units[k]);
            i = plain;
            continue;
        }
        const char16_t c = units[i];
        if (c >= 0x80) {
            // A run of other characters goes through Qt's encoder, surrogates and all.
            qsizetype end = i + 1;
            // The whole non-ASCII run is encoded in one call, so a surrogate pair is never split
            // across two calls to the encoder.
            while (end < size && units[end] >= 0x80)
                ++end;
            appendUtf8(page, text.sliced(i, end - i));
            i = end;
            continue;
        }
        // Only & < > " ' backslash CR and LF can reach this point, because every other ASCII unit
        // belongs to a plain run; that is why the default case can only be LF.
        switch (c) {
        case u'&':
            page.append("&amp;");
            break;
        case u'<':
            page.append("&lt;");
            break;
        case u'>':
            page.append("&gt;");
            break;
        case u'"':
            page.append("&quot;");
            break;
        case u'\'':
            page.append("&#39;");
            break;
        case u'\\':
            // Backslash has no special meaning in HTML, so outside a script string it is written
            // as it is.
            page.append(script ? "\\\\" : "\\");
            break;
        case u'\r':
            page.append(script ? "\\r" : "&#13;");
            break;
        default: // u'\n'
            page.append(script ? "\\n" : "&#10;");
        }
        ++i;
    }
}
