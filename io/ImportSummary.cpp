#include "io/ImportSummary.h"

#include <algorithm>

#include <QLocale>
#include <QStringList>

namespace {

QString number(qsizetype value)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(value);
}

} // namespace

QString summaryText(const ImportSummary &summary)
{
    QString text = QStringLiteral("%1 Zeilen: %2 gezählt, %3 ohne Koordinaten, %4 übersprungen")
                       .arg(number(summary.rows), number(summary.counted),
                            number(summary.withoutCoordinates), number(summary.skipped));
    if (summary.tooLong > 0)
        text += QStringLiteral(" (davon %1 mit mehr als %2 Zeichen)")
                    .arg(number(summary.tooLong))
                    .arg(maxImportedCodeLength);
    if (summary.zerosRestored > 0)
        text +=
            QStringLiteral(", %1 PLZ mit führender 0 ergänzt").arg(number(summary.zerosRestored));
    if (summary.withoutDate > 0)
        text += QStringLiteral(", %1 ohne lesbares Datum").arg(number(summary.withoutDate));
    if (summary.cancelled)
        text += QStringLiteral(" (abgebrochen)");
    return text;
}

bool looksLikeOtherDialect(const ImportSummary &summary)
{
    const qsizetype entered = summary.counted + summary.withoutCoordinates;
    return entered > 0 && summary.wholeLines * 2 > entered;
}

QString attentionText(const ImportSummary &summary)
{
    QStringList parts;
    if (looksLikeOtherDialect(summary))
        parts << QStringLiteral(
            "Die meisten Einträge sehen wie ganze Zeilen aus (zum Beispiel mit „,“ statt „;“ "
            "getrennt): wohl stimmt das Trennzeichen nicht. Bitte unter „CSV Format…“ das "
            "Trennzeichen der Datei wählen, oder die Tabelle als Arbeitsmappe (.xlsx, .ods) "
            "über den Tabellen-Import einlesen.");
    if (summary.tooLong > 0)
        parts << QStringLiteral("%1 Zeilen wurden übersprungen, weil ihre PLZ länger als %2 "
                                "Zeichen ist.")
                     .arg(number(summary.tooLong))
                     .arg(maxImportedCodeLength);
    if (summary.zerosRestored > 0)
        parts << QStringLiteral("%1 deutsche PLZ standen ohne ihre führende 0 in der Datei (von "
                                "einer Tabellenkalkulation als Zahl gespeichert) und wurden mit "
                                "ihr gezählt.")
                     .arg(number(summary.zerosRestored));
    return parts.join(u"\n\n");
}

bool looksLikeWholeLine(QStringView code, QChar otherSeparator)
{
    if (!code.contains(otherSeparator))
        return false;
    const auto pieces = code.split(otherSeparator);
    const qsizetype length = pieces.front().size();
    return std::any_of(pieces.begin(), pieces.end(), [length](QStringView piece) {
        return piece.size() != length || piece.isEmpty() ||
               !std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.isDigit(); });
    });
}
