/*
 * Turns an ImportSummary into the German texts shown after an import: a one-line summary and a
 * longer notice of what deserves attention. It also decides whether a code looks like a whole line
 * of the other CSV dialect. Numbers are written through germanNumber, and quoted file lines are
 * cut to 40 characters.
 */
#include "io/ImportSummary.h"

#include <algorithm>

#include <QStringList>

#include "util/GermanNumbers.h"

namespace {

QString number(qint64 value)
{
    return germanNumber(std::int64_t{value});
}

// A line as the user's text quotes it: long ones cut, so that a box stays readable.
QString quotedLine(const QString &line)
{
    constexpr qsizetype shown = 40;
    // Example: a 50-character line shows as its first 40 characters plus "…", inside German
    // quotation marks; a line of 40 characters or fewer is shown whole.
    return u'„' + (line.size() > shown ? line.left(shown) + u'…' : line) + u'“';
}

} // namespace

QString summaryText(const ImportSummary &summary)
{
    // A multi-argument arg() fills %1 to %5 in one pass, so a "%" inside an earlier argument is
    // never substituted again.
    QString text =
        QStringLiteral("%1, %2: %3 mit Koordinaten, %4 ohne, %5 übersprungen")
            .arg(counted(summary.rows, u"Zeile", u"Zeilen"),
                 counted(summary.entries, u"Eintrag", u"Einträge"), number(summary.counted),
                 number(summary.withoutCoordinates), number(summary.skipped));
    // Only the too-long codes and the whole lines are itemised inside the parenthesis; the other
    // skipped lines appear only in the total.
    QStringList skipped;
    if (summary.tooLong > 0)
        skipped << QStringLiteral("%1 mit mehr als %2 Zeichen")
                       .arg(number(summary.tooLong))
                       .arg(maxImportedCodeLength);
    if (summary.wholeLines > 0)
        skipped << (summary.wholeLines == 1
                        ? QStringLiteral("1 wie eine ganze Zeile")
                        : QStringLiteral("%1 wie ganze Zeilen").arg(number(summary.wholeLines)));
    // Example: " (davon 2 mit mehr als 20 Zeichen, 1 wie eine ganze Zeile)"; nothing is added when
    // both counts are 0.
    if (!skipped.isEmpty())
        text += QStringLiteral(" (davon ") + skipped.join(QStringLiteral(", ")) + u')';
    if (summary.zerosRestored > 0)
        text +=
            QStringLiteral(", %1 PLZ mit führender 0 ergänzt").arg(number(summary.zerosRestored));
    if (summary.withoutDate > 0)
        text += QStringLiteral(", %1 ohne lesbares Datum").arg(number(summary.withoutDate));
    if (summary.firstLineLeftOut)
        text += QStringLiteral(", erste Zeile nicht importiert (%1)")
                    .arg(quotedLine(*summary.firstLineLeftOut));
    // Added last, after every other part.
    if (summary.cancelled)
        text += QStringLiteral(" (abgebrochen)");
    return text;
}

bool looksLikeOtherDialect(const ImportSummary &summary)
{
    // Lines that held a code: those counted with or without coordinates plus the whole lines.
    // Too-long codes and refused entries are left out of the base.
    const qsizetype withCode = summary.counted + summary.withoutCoordinates + summary.wholeLines;
    // A strict majority is needed. Example: 3 whole lines and 2 counted give withCode 5, and 6 > 5
    // is true; 2 whole lines out of 4 give 4 > 4, which is false. The withCode > 0 test keeps an
    // empty import from counting.
    return withCode > 0 && summary.wholeLines * 2 > withCode;
}

QString attentionText(const ImportSummary &summary)
{
    QStringList parts;
    if (summary.wholeLines > 0) {
        QString part =
            summary.wholeLines == 1
                ? QStringLiteral("1 Zeile sieht wie eine ganze Zeile mit anderem "
                                 "Trennzeichen aus (%1) und wurde nicht gezählt.")
                      .arg(quotedLine(summary.firstWholeLine))
                : QStringLiteral("%1 Zeilen sehen wie ganze Zeilen mit anderem "
                                 "Trennzeichen aus (zum Beispiel %2) und wurden nicht "
                                 "gezählt.")
                      .arg(number(summary.wholeLines), quotedLine(summary.firstWholeLine));
        // Can only hold here, since looksLikeOtherDialect needs wholeLines > 0.
        if (looksLikeOtherDialect(summary))
            part += QStringLiteral(
                " Die meisten Zeilen sind so (zum Beispiel mit „,“ statt „;“ getrennt): wohl "
                "stimmt das Trennzeichen nicht. Bitte unter „CSV Format…“ das Trennzeichen der "
                "Datei wählen, oder die Tabelle als Arbeitsmappe (.xlsx, .ods) über den "
                "Tabellen-Import einlesen.");
        parts << part;
    }
    if (summary.tooLong > 0)
        parts << (summary.tooLong == 1
                      ? QStringLiteral("1 Zeile wurde übersprungen, weil ihre PLZ länger als %1 "
                                       "Zeichen ist.")
                            .arg(maxImportedCodeLength)
                      : QStringLiteral("%1 Zeilen wurden übersprungen, weil ihre PLZ länger als "
                                       "%2 Zeichen ist.")
                            .arg(number(summary.tooLong))
                            .arg(maxImportedCodeLength));
    // The noun phrase and the verb both follow the count: "stand"/"wurde" for 1,
    // "standen"/"wurden" otherwise.
    if (summary.zerosRestored > 0)
        parts << QStringLiteral("%1 ohne ihre führende 0 in der Datei (von einer "
                                "Tabellenkalkulation als Zahl gespeichert) und %2 mit ihr gezählt.")
                     .arg(summary.zerosRestored == 1 ? QStringLiteral("1 deutsche PLZ stand")
                                                     : QStringLiteral("%1 deutsche PLZ standen")
                                                           .arg(number(summary.zerosRestored)),
                          summary.zerosRestored == 1 ? QStringLiteral("wurde")
                                                     : QStringLiteral("wurden"));
    // Shown only when the left-out first line also looks like data; a first line that looks like a
    // header goes only into the summary line.
    if (summary.firstLineLeftOut && summary.firstLineLooksLikeData)
        parts << QStringLiteral(
                     "Die erste Zeile der Datei (%1) wurde nicht importiert, wie unter „CSV "
                     "Format…“ eingestellt („Erste Zeile mit Spaltenüberschrift nicht "
                     "importieren“). Sie sieht nicht wie eine Überschrift aus. Soll sie mitzählen: "
                     "den Import mit Strg+Z zurücknehmen, das Häkchen entfernen und die Datei "
                     "erneut importieren.")
                     .arg(quotedLine(*summary.firstLineLeftOut));
    // Paragraphs are separated by a blank line; the result is empty when no part applies.
    return parts.join(u"\n\n");
}

bool looksLikeWholeLine(QStringView code, QChar otherSeparator)
{
    // A code without the other separator can never be a whole line, and split is skipped for it.
    if (!code.contains(otherSeparator))
        return false;
    const auto pieces = code.split(otherSeparator);
    // The first piece sets the length that every piece must match.
    const qsizetype length = pieces.front().size();
    // True when any piece differs in length, is empty or holds a non-digit. With ',' as separator:
    // "12345,12346" gives false; "10115,Berlin", "123,12345" and "12345," give true. isDigit also
    // accepts non-ASCII digits.
    return std::any_of(pieces.begin(), pieces.end(), [length](QStringView piece) {
        return piece.size() != length || piece.isEmpty() ||
               !std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.isDigit(); });
    });
}
