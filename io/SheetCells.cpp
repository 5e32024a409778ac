/*
 * Helpers for reading spreadsheet cells from two XML formats. Style sheets (numFmt, cellXfs) are
 * turned into per-style zero padding and date flags, and column letters are converted in both
 * directions. OpenDocument table rows are read into SheetCells, with repeat attributes clamped and
 * text length bounded. readOdsRow is called at a table-row start element and consumes that row,
 * filling a vector whose indexes are the column numbers.
 */
#include "io/SheetCells.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QHash>
#include <QXmlStreamReader>

#include "io/SheetDates.h"

QString numberText(QStringView stored, int zeroPad)
{
    bool ok = false;
    // Parsed after trimming; text that is not a number, or is infinite or NaN, is returned trimmed
    // as it is.
    const double value = stored.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return stored.trimmed().toString();
    // Whole values below 1e15 are written without an exponent. Example: "1234" with zeroPad 5
    // gives "01234", and "1.5E3" gives "1500". Negatives are never padded, and other values keep
    // 15 significant digits.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        const auto whole = static_cast<qint64>(value);
        QString text = QString::number(whole);
        if (whole >= 0 && text.size() < zeroPad)
            text.prepend(QString(zeroPad - text.size(), u'0'));
        return text;
    }
    return QString::number(value, 'g', 15);
}

int zeroPadOf(QStringView formatCode)
{
    // Only the section before the first ';' counts; with no ';', indexOf gives -1 and left() keeps
    // the whole code. Example: "00000" and "00000;-0" give 5; "0.00" and "#0" give 0.
    const QStringView first = formatCode.left(formatCode.indexOf(u';'));
    // Also caps the padding at 20 digits.
    if (first.isEmpty() || first.size() > 20)
        return 0;
    for (const QChar c : first)
        if (c != u'0')
            return 0;
    return static_cast<int>(first.size());
}

int columnOf(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    // Reads the leading letters as a base-26 number with A as 1. Example: "AB12" gives A = 1, then
    // 1 * 26 + 2 = 28, so column 27. A reference with no leading letter, or a letter outside A to
    // Z, gives -1.
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        const char16_t c = reference[i].toUpper().unicode();
        // Tested before multiplying, so a long run of letters returns -1 instead of overflowing.
        if (c < u'A' || c > u'Z' || column > SheetReader::maxColumns)
            return -1;
        column = column * 26 + (c - u'A' + 1);
    }
    return i == 0 ? -1 : column - 1;
}

QString columnName(int column)
{
    QString letters;
    // Inverse of columnOf. Example: 27 gives n = 28, then (27 % 26) = 1 gives 'B', then n = 27 /
    // 26 = 1 gives 'A', so "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

bool isDateFormat(QStringView formatCode)
{
    bool quoted = false;
    bool bracketed = false;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        // Compared in lower case. Letters inside quotes or brackets (such as [Red]) and escaped
        // characters do not count. Example: "dd.mm.yyyy" gives true, "0.00" false, "\"m\"0" false.
        const char16_t c = formatCode[i].toLower().unicode();
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\' || c == u'_' || c == u'*')
            ++i; // the next character is shown as it is
        else if (c == u'[')
            bracketed = true;
        else if (c == u']')
            bracketed = false;
        else if (!bracketed && (c == u'd' || c == u'm' || c == u'y' || c == u'h'))
            return true;
    }
    return false;
}

std::vector<CellFormat> readCellFormats(QXmlStreamReader &xml)
{
    std::vector<CellFormat> formats;
    // Custom formats keyed by numFmtId; a numFmt only applies to xf elements read after it.
    QHash<int, CellFormat> custom;
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt") {
                const QStringView code = xml.attributes().value(QLatin1StringView("formatCode"));
                // A missing or non-numeric numFmtId reads as 0.
                custom.insert(xml.attributes().value(QLatin1StringView("numFmtId")).toInt(),
                              {zeroPadOf(code), isDateFormat(code)});
            } else if (xml.name() == u"cellXfs") {
                inCellFormats = true;
            } else if (inCellFormats && xml.name() == u"xf") {
                const int id = xml.attributes().value(QLatin1StringView("numFmtId")).toInt();
                // The built-in formats 14 to 22 and 45 to 47 show dates and times.
                const bool builtInDate = (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
                // The vector index is the xf's position within cellXfs. A custom format with the
                // same id takes the place of the built-in date rule.
                formats.push_back(custom.value(id, {0, builtInDate}));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellFormats = false;
        }
    }
    return formats;
}

namespace {

const QString tableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString officeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString textNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

bool isElement(const QXmlStreamReader &xml, const QString &ns, QStringView name)
{
    return xml.namespaceUri() == ns && xml.name() == name;
}

// A repeat count, clamped before anyone adds or multiplies with it: one more than `limit` still
// says "beyond the sheet", and no sum of such counts can overflow.
qsizetype repeatsOf(const QXmlStreamReader &xml, const char *attribute, qsizetype limit)
{
    const qsizetype n = xml.attributes().value(tableNs, QLatin1StringView(attribute)).toLongLong();
    // A missing or non-numeric attribute reads as 0 and becomes 1.
    return std::clamp<qsizetype>(n, 1, limit + 1);
}

// One paragraph's text, with its spaces, tabs and line breaks; notes left out. False, the
// paragraph left unread, once the text is longer than `maxChars`.
bool appendParagraph(QXmlStreamReader &xml, QString &text, qsizetype maxChars)
{
    // Depth 1 stands for the paragraph itself; the loop ends when that paragraph's end element is
    // read.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            if (isElement(xml, officeNs, u"annotation")) {
                // skipCurrentElement also consumes the note's end element, so the depth stays
                // unchanged.
                xml.skipCurrentElement();
            } else {
                ++depth;
                if (isElement(xml, textNs, u"s"))
                    text += QString(
                        std::clamp<qsizetype>(
                            xml.attributes().value(textNs, QLatin1StringView("c")).toLongLong(), 1,
                            1000),
                        u' ');
                else if (isElement(xml, textNs, u"tab"))
                    text += u'\t';
                else if (isElement(xml, textNs, u"line-break"))
                    text += u'\n';
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
        // Checked after every token, so an over-long paragraph stops being read at once.
        if (text.size() > maxChars)
            return false;
    }
    return true;
}

// The cell at the reader; nothing when its text is longer than `maxChars`.
std::optional<SheetCell> readOdsCell(QXmlStreamReader &xml, qsizetype maxChars)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const QStringView type = attributes.value(officeNs, QLatin1StringView("value-type"));
    QString shown;
    bool firstParagraph = true;
    // Reads the cell's children up to the cell's own end element; only p and h add text, and each
    // paragraph after the first starts on a new line.
    while (xml.readNextStartElement()) {
        if (isElement(xml, textNs, u"p") || isElement(xml, textNs, u"h")) {
            if (!firstParagraph)
                shown += u'\n';
            firstParagraph = false;
            // Returns with the reader still inside the cell; readOdsRow then ends the row.
            if (!appendParagraph(xml, shown, maxChars))
                return std::nullopt;
        } else {
            xml.skipCurrentElement();
        }
    }
    // For numeric types, the shown text is used when it is ASCII digits only, which keeps leading
    // zeros. Otherwise the stored office:value goes through numberText without padding. Example:
    // shown "01234" stays "01234"; shown "1.234,50" with value "1234.5" gives "1234.5".
    if (type == u"float" || type == u"percentage" || type == u"currency") {
        // The shown text keeps the zeros of a format such as 00000; the stored value is the
        // fallback for anything grouped or rounded.
        bool digitsOnly = !shown.isEmpty();
        for (const QChar c : shown)
            digitsOnly = digitsOnly && c.isDigit() && c.unicode() < 0x80;
        return SheetCell{
            digitsOnly ? shown
                       : numberText(attributes.value(officeNs, QLatin1StringView("value")), 0),
            true};
    }
    SheetCell cell{shown, false};
    // A date cell keeps its shown text and also gets the date from its stored date-value.
    if (type == u"date") {
        cell.date = dateOfStoredValue(attributes.value(officeNs, QLatin1StringView("date-value")));
    }
    return cell;
}

} // namespace

bool isOdsTable(const QXmlStreamReader &xml)
{
    return isElement(xml, tableNs, u"table");
}

bool isOdsRow(const QXmlStreamReader &xml)
{
    return isElement(xml, tableNs, u"table-row");
}

QString odsTableName(const QXmlStreamReader &xml)
{
    return xml.attributes().value(tableNs, QLatin1StringView("name")).toString();
}

qsizetype odsRowRepeats(const QXmlStreamReader &xml)
{
    return repeatsOf(xml, "number-rows-repeated", SheetReader::maxRows);
}

OdsRow readOdsRow(QXmlStreamReader &xml, qsizetype maxChars, qsizetype maxRowChars)
{
    OdsRow row;
    qsizetype rowChars = 0;
    int column = 0; // never beyond maxColumns
    while (xml.readNextStartElement()) {
        if (!isElement(xml, tableNs, u"table-cell") &&
            !isElement(xml, tableNs, u"covered-table-cell")) {
            xml.skipCurrentElement();
            continue;
        }
        // Clamped to maxColumns + 1, so column + repeats cannot overflow int.
        const auto repeats =
            static_cast<int>(repeatsOf(xml, "number-columns-repeated", SheetReader::maxColumns));
        const std::optional<SheetCell> cell = readOdsCell(xml, maxChars);
        if (!cell) {
            // Records the column where the over-long text began, capped to the last column.
            row.tooLongColumn = std::min(column, SheetReader::maxColumns - 1);
            return row;
        }
        // Repeated cells share their text; a text made long by spaces (text:s) must not add up.
        if ((rowChars += cell->text.size()) > maxRowChars) {
            row.tooMuchText = true;
            return row;
        }
        // Columns beyond maxColumns are dropped.
        const int end = std::min(column + repeats, SheetReader::maxColumns);
        // Empty cells only advance the column, so trailing empty cells are never stored. The first
        // resize fills any gap with default cells, and the second adds the copies. Example: with
        // column 2, 3 repeats and no cells yet, there are 2 default cells and then 3 copies, 5 in
        // all.
        if (!cell->text.isEmpty() && end > column) {
            row.cells.resize(static_cast<std::size_t>(column));
            row.cells.resize(static_cast<std::size_t>(end), *cell);
        }
        column = end;
    }
    return row;
}
