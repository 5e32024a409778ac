/*
 * Opens an .xlsx or .ods workbook through ZipArchive, lists its sheets when it is built, and reads
 * one sheet's rows on request. The constructor tells the format by the mimetype part or by
 * xl/workbook.xml. For .xlsx it resolves the workbook's relations to sheet parts and reads the
 * shared strings and cell formats once up front, since cells of any sheet refer to them. For .ods
 * it only collects table names from content.xml. readRows streams one sheet's XML, builds
 * SheetCell values with the SheetCells and SheetDates helpers, and hands each row to a
 * SheetBudget, which can end the reading early. Limits, damage and XML errors go to the ZipArchive
 * through refuse, damaged and finish.
 */
#include "io/SheetReader.h"

#include <algorithm>
#include <optional>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include "io/SheetBudget.h"
#include "io/SheetCells.h"
#include "io/SheetDates.h"
#include "io/ZipPart.h"
#include "util/GermanNumbers.h"

namespace {

// This is compared with the trimmed mimetype part to recognise an .ods package.
const QString odsMimeType = QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");

// The XML reader's complaint, or empty. A premature end is the zip's doing (a part cut short or
// stopped at a limit), said by the part itself, or a document that ends too early.
QString xmlErrorOf(const QXmlStreamReader &xml)
{
    // An empty result means no error, so every caller can hand the result to finish
    // unconditionally.
    if (!xml.hasError())
        return QString();
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("unvollständig");
    return xml.errorString();
}

// The text of an element and everything inside it, leaving the reader at its end; nothing once
// it grows past `limit` characters. Each piece is bounded by the part (ZipPart::maxRunBytes).
std::optional<QString> boundedText(QXmlStreamReader &xml, qsizetype limit)
{
    // depth starts at 1 because the reader stands on the element's start tag. Nested elements,
    // such as the runs of a rich text, are joined into one text, and the loop ends at the matching
    // end tag. The limit is checked after each piece: with limit 10, pieces of 8 and 5 characters
    // reach 13 and give nothing.
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::Characters ||
                   token == QXmlStreamReader::EntityReference) {
            text += xml.text();
            if (text.size() > limit)
                return std::nullopt;
        }
    }
    return text;
}

} // namespace

// --- Office Open XML (.xlsx) ---------------------------------------------------------------

namespace {

// A part's path from a relation's target: relative to xl/, or absolute in the package.
QString partPath(const QString &target)
{
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet1.xml"
    // loses its slash. cleanPath folds "../" steps.
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

// The relation id of a <sheet>: its "id" attribute in the relationships namespace (transitional
// or strict, whichever prefix it carries).
QString relationId(const QXmlStreamAttributes &attributes)
{
    // Unprefixed attributes such as name have an empty namespace and are passed over. Any
    // namespaced "id" is taken.
    for (const QXmlStreamAttribute &attribute : attributes)
        if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
            return attribute.value().toString();
    return QString();
}

} // namespace

// --- The reader ---------------------------------------------------------------------------------

namespace {

// Eight bytes cover the longest signature tested. A file that cannot be opened gives an empty
// array, which matches no signature.
QByteArray firstBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
}

} // namespace

bool SheetReader::isWorkbookFile(const QString &path)
{
    // Either the zip local-file signature, or an old or encrypted workbook, which thus still
    // reaches SheetReader; its constructor turns it down with oldOrEncryptedText.
    return firstBytes(path).startsWith(QByteArrayView("PK\x03\x04", 4)) ||
           isOldOrEncryptedWorkbook(path);
}

bool SheetReader::isOldOrEncryptedWorkbook(const QString &path)
{
    const QByteArray head = firstBytes(path);
    if (head.startsWith(QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return true; // an OLE compound file: .xls from Excel 5 on, or any encrypted workbook
    // Excel 2 to 4 start with a bare BOF record: 09 00, 09 02 or 09 04, then its short length.
    // A text file never starts so, a NUL in its fourth byte.
    return head.size() >= 4 && head[0] == '\x09' &&
           (head[1] == '\x00' || head[1] == '\x02' || head[1] == '\x04') && head[2] >= 4 &&
           head[2] <= 16 && head[3] == '\x00';
}

QString SheetReader::oldOrEncryptedText(const QString &path)
{
    // The text has no final full stop; the constructor appends one.
    return QStringLiteral("%1 ist verschlüsselt oder im alten Excel-Format; bitte als .xlsx oder "
                          ".ods ohne Kennwort speichern")
        .arg(QDir::toNativeSeparators(path));
}

SheetReader::SheetReader(const QString &path, SheetProgress progress, const SheetLimits &limits)
{
    // Opening first gives a message with the system's reason. The signature checks after it read
    // silently and treat an unreadable file as having no signature.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("Die Datei %1 konnte nicht geöffnet werden: %2.")
                             .arg(QDir::toNativeSeparators(path), probe.errorString()));
    probe.close();
    if (isOldOrEncryptedWorkbook(path))
        throw SheetError(oldOrEncryptedText(path) + u'.');
    m_zip = std::make_unique<ZipArchive>(path, limits, std::move(progress));
    if (!m_zip->isOpen())
        throw SheetError(QStringLiteral("Die Datei %1 ist keine lesbare Arbeitsmappe (.xlsx oder "
                                        ".ods) oder sie ist beschädigt.")
                             .arg(m_zip->shownPath()));
    if (m_zip->has(QStringLiteral("mimetype")) &&
        m_zip->readSmall(QStringLiteral("mimetype")).trimmed() == odsMimeType.toLatin1()) {
        m_isOds = true;
        readOdsSheetNames();
    } else if (m_zip->has(QStringLiteral("xl/workbook.xml"))) {
        readXlsxParts();
    } else {
        throw SheetError(QStringLiteral("Die Datei %1 ist keine Arbeitsmappe (.xlsx oder .ods).")
                             .arg(m_zip->shownPath()));
    }
    // This is reached, for example, by an .xlsx whose sheets all lack a relation target, or an
    // .ods without tables.
    if (m_sheetNames.isEmpty())
        throw SheetError(
            QStringLiteral("Die Arbeitsmappe %1 enthält keine Tabelle.").arg(m_zip->shownPath()));
}

SheetReader::~SheetReader() = default;

void SheetReader::readOdsSheetNames()
{
    // An encryption entry in the manifest is reported through encrypted() before content.xml is
    // opened.
    if (m_zip->has(QStringLiteral("META-INF/manifest.xml")) &&
        m_zip->readSmall(QStringLiteral("META-INF/manifest.xml")).contains("encryption-data"))
        m_zip->encrypted();
    const QString part = QStringLiteral("content.xml");
    const auto file = m_zip->open(part);
    QXmlStreamReader xml(file.get());
    while (!xml.atEnd()) {
        xml.readNext();
        // skipCurrentElement passes over the table's rows without handing them out, so listing
        // names builds no cells, though the whole part is still streamed.
        if (xml.isStartElement() && isOdsTable(xml)) {
            m_sheetNames << odsTableName(xml);
            xml.skipCurrentElement();
        }
    }
    m_zip->finish(*file, part, xmlErrorOf(xml));
}

void SheetReader::readXlsxParts()
{
    // targetOf maps relation ids to part paths. The default shared-strings and styles paths stay
    // when the relations do not name those parts.
    QHash<QString, QString> targetOf;
    QString sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
    QString stylesPart = QStringLiteral("xl/styles.xml");
    const QString relationsPart = QStringLiteral("xl/_rels/workbook.xml.rels");
    // Without a relations part targetOf stays empty, so no sheet finds a target and the
    // constructor reports a workbook without tables.
    if (m_zip->has(relationsPart)) {
        QXmlStreamReader xml(m_zip->readSmall(relationsPart));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString target =
                partPath(attributes.value(QLatin1StringView("Target")).toString());
            targetOf.insert(attributes.value(QLatin1StringView("Id")).toString(), target);
            // Comparing the end of the Type works for both the transitional and the strict
            // relation type URIs.
            if (attributes.value(QLatin1StringView("Type")).endsWith(u"/sharedStrings"))
                sharedStringsPart = target;
            else if (attributes.value(QLatin1StringView("Type")).endsWith(u"/styles"))
                stylesPart = target;
        }
        if (xml.hasError())
            m_zip->damaged(QStringLiteral("%1: %2").arg(relationsPart, xmlErrorOf(xml)));
    }
    {
        const QString part = QStringLiteral("xl/workbook.xml");
        QXmlStreamReader xml(m_zip->readSmall(part));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"workbookPr") {
                // "1" and "true" are the XML Schema spellings of true. The flag selects the epoch
                // in dateOfDayNumber.
                const QStringView from1904 = xml.attributes().value(QLatin1StringView("date1904"));
                m_from1904 = from1904 == u"1" || from1904 == u"true";
            }
            if (xml.name() != u"sheet")
                continue;
            // Names and parts are appended together, so m_sheetNames and m_sheetParts share their
            // indexes.
            const QString target = targetOf.value(relationId(xml.attributes()));
            if (target.isEmpty())
                continue; // a chart sheet or a dangling relation: nothing to read
            m_sheetNames << xml.attributes().value(QLatin1StringView("name")).toString();
            m_sheetParts << target;
        }
        if (xml.hasError())
            m_zip->damaged(QStringLiteral("%1: %2").arg(part, xmlErrorOf(xml)));
    }
    // Both are read here once, before any sheet, because readXlsxCell looks up every "s" cell in
    // m_sharedStrings and every number's style in m_formats.
    if (m_zip->has(sharedStringsPart))
        readSharedStrings(sharedStringsPart);
    if (m_zip->has(stylesPart)) {
        const auto file = m_zip->open(stylesPart);
        QXmlStreamReader xml(file.get());
        m_formats = readCellFormats(xml);
        m_zip->finish(*file, stylesPart, xmlErrorOf(xml));
    }
}

void SheetReader::readSharedStrings(const QString &part)
{
    const auto file = m_zip->open(part);
    QXmlStreamReader xml(file.get());
    const qsizetype limit = m_zip->limits().cellChars;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"si")
            continue;
        std::optional<QString> text = boundedText(xml, limit);
        if (!text)
            m_zip->refuse(QStringLiteral("der Text Nr. %1 in „%2“ hat mehr als %3 Zeichen, die "
                                         "Grenze für eine Zelle")
                              .arg(germanNumber(qint64(m_sharedStrings.size()) + 1), part,
                                   germanNumber(limit)));
        m_sharedStrings.push_back(std::move(*text));
        // The count is checked after the push, so the refusal comes with text number maxCells + 1.
        if (static_cast<qsizetype>(m_sharedStrings.size()) > maxCells)
            m_zip->refuse(QStringLiteral("„%1“ hat mehr als %2 Texte, die Grenze für eine "
                                         "Arbeitsmappe")
                              .arg(part, germanNumber(maxCells)));
    }
    m_zip->finish(*file, part, xmlErrorOf(xml));
}

void SheetReader::cellTooLong(int sheet, qint64 row, int column) const
{
    // For column 27 and row 12 the message names cell "AB12".
    m_zip->refuse(QStringLiteral("die Zelle %1%2 der Tabelle „%3“ hat mehr als %4 Zeichen, die "
                                 "Grenze für eine Zelle")
                      .arg(columnName(column), QString::number(row), m_sheetNames[sheet],
                           germanNumber(m_zip->limits().cellChars)));
}

// The cell at the reader; nothing when its text is longer than a cell may be.
std::optional<SheetCell> SheetReader::readXlsxCell(QXmlStreamReader &xml) const
{
    // The attributes are copied because, once the loop moves to child elements, the reader's
    // attributes are those of the child.
    const QXmlStreamAttributes attributes = xml.attributes();
    const QStringView type = attributes.value(QLatin1StringView("t"));
    QString value;
    // When a cell has both, the later <v> or <is> wins. Other children, such as a formula's <f>,
    // are skipped, so a formula cell yields its stored result.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"v" || xml.name() == u"is") {
            std::optional<QString> text = boundedText(xml, m_zip->limits().cellChars);
            if (!text)
                return std::nullopt;
            value = std::move(*text);
        } else {
            xml.skipCurrentElement();
        }
    }
    // For t="s" the value is an index into the shared strings.
    if (type == u"s") {
        bool ok = false;
        const qsizetype index = value.toLongLong(&ok);
        if (!ok || index < 0 || index >= static_cast<qsizetype>(m_sharedStrings.size()))
            m_zip->damaged(QStringLiteral("Verweis auf einen fehlenden Text"));
        return SheetCell{m_sharedStrings[static_cast<std::size_t>(index)], false};
    }
    if (type.isEmpty() || type == u"n") {
        if (value.isEmpty())
            return SheetCell{};
        // A missing "s" attribute reads as 0, the first format, and an index out of range gets the
        // plain CellFormat. With format "00000", a stored "1067" turns into "01067". A date format
        // keeps the number's text and adds the converted date.
        const qsizetype style = attributes.value(QLatin1StringView("s")).toLongLong();
        const CellFormat format = style >= 0 && style < static_cast<qsizetype>(m_formats.size())
                                      ? m_formats[static_cast<std::size_t>(style)]
                                      : CellFormat{};
        SheetCell cell{numberText(value, format.zeroPad), true};
        if (format.isDate)
            cell.date = dateOfDayNumber(value.toDouble(), m_from1904);
        return cell;
    }
    // Any other type keeps its raw value as text.
    SheetCell cell{value, false};
    // A date written as ISO 8601 text (t="d"), local time.
    if (type == u"d")
        cell.date = dateOfStoredValue(value);
    return cell;
}

std::vector<SheetRow> SheetReader::readRows(int sheet, qsizetype rowLimit) const
{
    // The message counts sheets from 1.
    if (sheet < 0 || sheet >= m_sheetNames.size())
        throw SheetError(QStringLiteral("Die Arbeitsmappe %1 hat keine Tabelle Nr. %2.")
                             .arg(m_zip->shownPath())
                             .arg(sheet + 1));
    return m_isOds ? readOdsRows(sheet, rowLimit) : readXlsxRows(sheet, rowLimit);
}

std::vector<SheetRow> SheetReader::readXlsxRows(int sheet, qsizetype rowLimit) const
{
    const QString part = m_sheetParts[sheet];
    const auto file = m_zip->open(part);
    QXmlStreamReader xml(file.get());
    std::vector<SheetRow> rows;
    SheetBudget budget(*m_zip, m_sheetNames[sheet], rowLimit, m_zip->limits().partBytes);
    qint64 rowNumber = 0; // 1-based, as the sheet counts, for messages only
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"row")
            continue;
        const qint64 stated = xml.attributes().value(QLatin1StringView("r")).toLongLong();
        // A usable "r" is taken as it stands. Otherwise the row is one after the previous one,
        // capped at maxRows. Either way the number only names cells in messages; skipped row
        // numbers insert no empty rows.
        rowNumber =
            stated > 0 && stated <= maxRows ? stated : std::min<qint64>(rowNumber, maxRows) + 1;
        SheetRow row;
        int next = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"c") {
                xml.skipCurrentElement();
                continue;
            }
            const int referenced = columnOf(xml.attributes().value(QLatin1StringView("r")));
            // Without a reference, a cell follows the previous one. Columns from maxColumns on are
            // still read, so their length is checked, but they are not kept.
            const int column = std::min(referenced >= 0 ? referenced : next, maxColumns);
            next = column + 1;
            std::optional<SheetCell> cell = readXlsxCell(xml);
            if (!cell)
                cellTooLong(sheet, rowNumber, column);
            // Empty cells are not stored, so a row only grows to its last filled cell, and the
            // gaps that resize opens stay default cells.
            if (column >= maxColumns || cell->text.isEmpty())
                continue;
            if (static_cast<std::size_t>(column) >= row.size())
                row.resize(static_cast<std::size_t>(column) + 1);
            row[static_cast<std::size_t>(column)] = std::move(*cell);
        }
        // When the budget turns a row down, the rows so far are returned at once.
        if (!budget.take(rows, std::move(row)))
            return rows;
    }
    m_zip->finish(*file, part, xmlErrorOf(xml));
    return rows;
}

std::vector<SheetRow> SheetReader::readOdsRows(int sheet, qsizetype rowLimit) const
{
    const QString part = QStringLiteral("content.xml");
    const auto file = m_zip->open(part);
    QXmlStreamReader xml(file.get());
    std::vector<SheetRow> rows;
    SheetBudget budget(*m_zip, m_sheetNames[sheet], rowLimit, m_zip->limits().partBytes);
    // Tables are counted in document order, the same order readOdsSheetNames listed their names
    // in.
    int table = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || !isOdsTable(xml))
            continue;
        if (++table != sheet) {
            xml.skipCurrentElement();
            continue;
        }
        // Rows stand directly in the table or in row groups and header rows.
        qint64 rowNumber = 1; // of the next row, for messages only
        // depth counts the table's non-row elements, such as row groups, header rows and columns,
        // so the loop ends at the table's end tag. readOdsRow reads each row to its end, leaving
        // depth unchanged.
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && isOdsRow(xml)) {
                const qsizetype repeats = odsRowRepeats(xml);
                // The row's text is bounded by what the budget has left. A row cut short by that
                // bound is reported to the budget as too much text.
                OdsRow row = readOdsRow(xml, m_zip->limits().cellChars, budget.charsLeft());
                if (row.tooLongColumn >= 0)
                    cellTooLong(sheet, rowNumber, row.tooLongColumn);
                if (row.tooMuchText)
                    budget.tooMuchText();
                // Advancing by the repeat count keeps messages on the row number the sheet shows.
                rowNumber += repeats;
                if (!budget.take(rows, std::move(row.cells), repeats))
                    return rows;
            } else if (xml.isStartElement()) {
                ++depth;
            } else if (xml.isEndElement()) {
                --depth;
            }
        }
        // Only the chosen table is read. The rest of content.xml is left unread before finish.
        break;
    }
    m_zip->finish(*file, part, xmlErrorOf(xml));
    return rows;
}
