#include "io/SheetReader.h"

#include <cmath>
#include <unzip.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>

namespace {

const QString odsMimeType = QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");
constexpr qint64 maxSmallPartBytes = 1 << 20; // mimetype, manifest, relations: a few hundred bytes
// All the shared strings of a workbook together; a sheet is bounded by its cells.
constexpr qsizetype maxSharedTextUnits = 256 * 1024 * 1024;

[[noreturn]] void fail(const QString &why)
{
    throw SheetError(why);
}

[[noreturn]] void damaged(const QString &detail)
{
    fail(QStringLiteral("Die Arbeitsmappe ist beschädigt und kann nicht gelesen werden (%1).")
             .arg(detail));
}

[[noreturn]] void tooLarge()
{
    fail(QStringLiteral("Die Tabelle ist zu groß: mehr als %1 Zeilen oder %2 Zellen werden nicht "
                        "eingelesen.")
             .arg(QLocale(QLocale::German).toString(SheetReader::maxRows),
                  QLocale(QLocale::German).toString(SheetReader::maxCells)));
}

// A number as the sheet stores it, written as plain decimal text: whole numbers without a
// fraction or exponent, others with up to 15 significant digits.
QString numberText(QStringView stored, int zeroPad)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return stored.trimmed().toString();
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        const auto whole = static_cast<qint64>(value);
        QString text = QString::number(whole);
        if (whole >= 0 && text.size() < zeroPad)
            text.prepend(QString(zeroPad - text.size(), u'0'));
        return text;
    }
    return QString::number(value, 'g', 15);
}

// The width of a number format made of zeros only ("00000": 5), else 0.
int zeroPadOf(QStringView formatCode)
{
    const QStringView first = formatCode.left(formatCode.indexOf(u';'));
    if (first.isEmpty() || first.size() > 20)
        return 0;
    for (const QChar c : first)
        if (c != u'0')
            return 0;
    return static_cast<int>(first.size());
}

// The column index of a cell reference such as "AB12", or -1.
int columnOf(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        const char16_t c = reference[i].toUpper().unicode();
        if (c < u'A' || c > u'Z' || column > SheetReader::maxColumns)
            return -1;
        column = column * 26 + (c - u'A' + 1);
    }
    return i == 0 ? -1 : column - 1;
}

void dropTrailingEmpty(SheetRow &row)
{
    while (!row.empty() && row.back().text.isEmpty())
        row.pop_back();
}

// Counts what a sheet has produced and stops at the limits.
class Budget
{
public:
    explicit Budget(qsizetype rowLimit) : m_rowLimit(rowLimit) {}
    // Takes a finished row; false once the rows asked for are there.
    bool take(std::vector<SheetRow> &rows, SheetRow row, qsizetype repeats = 1)
    {
        dropTrailingEmpty(row);
        if (row.empty())
            return !full(rows);
        for (qsizetype i = 0; i < repeats && !full(rows); ++i) {
            m_cells += static_cast<qsizetype>(row.size());
            if (++m_rows > SheetReader::maxRows || m_cells > SheetReader::maxCells)
                tooLarge();
            rows.push_back(row);
        }
        return !full(rows);
    }

private:
    bool full(const std::vector<SheetRow> &rows) const
    {
        return m_rowLimit >= 0 && static_cast<qsizetype>(rows.size()) >= m_rowLimit;
    }
    qsizetype m_rowLimit;
    qsizetype m_rows = 0;
    qsizetype m_cells = 0;
};

} // namespace

// One part of the zip container, inflated as it is read.
class ZipPart : public QIODevice
{
public:
    explicit ZipPart(unzFile zip) : m_zip(zip) {}
    ~ZipPart() override { close(); }

    bool open(OpenMode mode) override
    {
        return unzOpenCurrentFile(m_zip) == UNZ_OK && QIODevice::open(mode);
    }
    void close() override
    {
        if (!isOpen())
            return;
        // The checksum is tested here, once the whole part has been read.
        if (unzCloseCurrentFile(m_zip) != UNZ_OK)
            m_failed = true;
        QIODevice::close();
    }
    bool isSequential() const override { return true; }
    // Whether inflating failed or the part's checksum was wrong.
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int got = unzReadCurrentFile(
            m_zip, data, static_cast<unsigned>(std::min<qint64>(maxSize, 1 << 20)));
        if (got < 0) {
            m_failed = true;
            return -1;
        }
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    bool m_failed = false;
};

// The workbook's zip container, through minizip: the zip library libxlsxwriter itself uses, so
// that one process holds one set of its functions.
struct SheetReader::Zip
{
    unzFile zip = nullptr;

    explicit Zip(const QString &path) : zip(unzOpen64(QFile::encodeName(path).constData())) {}
    ~Zip()
    {
        if (zip)
            unzClose(zip);
    }
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;

    bool has(const QString &name)
    {
        return unzLocateFile(zip, name.toUtf8().constData(), 1) == UNZ_OK;
    }

    // Opens a part for streaming; the part must exist.
    std::unique_ptr<ZipPart> open(const QString &name)
    {
        if (!has(name))
            damaged(QStringLiteral("%1 fehlt").arg(name));
        auto part = std::make_unique<ZipPart>(zip);
        if (!part->open(QIODevice::ReadOnly))
            damaged(QStringLiteral("%1 nicht lesbar").arg(name));
        return part;
    }
    QByteArray readSmall(const QString &name)
    {
        const auto part = open(name);
        const QByteArray bytes = part->read(maxSmallPartBytes);
        part->close();
        if (part->failed())
            damaged(QStringLiteral("%1 nicht lesbar").arg(name));
        return bytes;
    }
};

namespace {

// Ends the read of a part: an XML error or a zip error (a wrong checksum) is damage.
void finishPart(const QXmlStreamReader &xml, ZipPart *file, const QString &part)
{
    if (file)
        file->close();
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        damaged(QStringLiteral("%1: %2").arg(part, xml.errorString()));
    if (xml.hasError() || (file && file->failed()))
        damaged(QStringLiteral("%1 unvollständig").arg(part));
}

// The text of an element and everything inside it, leaving the reader at its end.
QString elementText(QXmlStreamReader &xml)
{
    return xml.readElementText(QXmlStreamReader::IncludeChildElements);
}

} // namespace

// --- Office Open XML (.xlsx) ---------------------------------------------------------------

namespace {

// A part's path from a relation's target: relative to xl/, or absolute in the package.
QString partPath(const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

// The relation id of a <sheet>: its "id" attribute in the relationships namespace (transitional
// or strict, whichever prefix it carries).
QString relationId(const QXmlStreamAttributes &attributes)
{
    for (const QXmlStreamAttribute &attribute : attributes)
        if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
            return attribute.value().toString();
    return QString();
}

std::vector<int> readZeroPads(QXmlStreamReader &xml)
{
    std::vector<int> pads;
    QHash<int, int> padOfFormat;
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt")
                padOfFormat.insert(
                    xml.attributes().value(QLatin1StringView("numFmtId")).toInt(),
                    zeroPadOf(xml.attributes().value(QLatin1StringView("formatCode"))));
            else if (xml.name() == u"cellXfs")
                inCellFormats = true;
            else if (inCellFormats && xml.name() == u"xf")
                pads.push_back(padOfFormat.value(
                    xml.attributes().value(QLatin1StringView("numFmtId")).toInt()));
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellFormats = false;
        }
    }
    return pads;
}

} // namespace

// --- OpenDocument (.ods) ----------------------------------------------------------------------

namespace {

const QString tableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString officeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString textNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

bool isElement(const QXmlStreamReader &xml, const QString &ns, QStringView name)
{
    return xml.namespaceUri() == ns && xml.name() == name;
}

qsizetype repeatsOf(const QXmlStreamReader &xml, const char *attribute)
{
    const qsizetype n = xml.attributes().value(tableNs, QLatin1StringView(attribute)).toLongLong();
    return n < 1 ? 1 : n;
}

// One paragraph's text, with its spaces, tabs and line breaks; notes left out.
void appendParagraph(QXmlStreamReader &xml, QString &text)
{
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            if (isElement(xml, officeNs, u"annotation")) {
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
    }
}

SheetCell readOdsCell(QXmlStreamReader &xml)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const QStringView type = attributes.value(officeNs, QLatin1StringView("value-type"));
    QString shown;
    bool firstParagraph = true;
    while (xml.readNextStartElement()) {
        if (isElement(xml, textNs, u"p") || isElement(xml, textNs, u"h")) {
            if (!firstParagraph)
                shown += u'\n';
            firstParagraph = false;
            appendParagraph(xml, shown);
        } else {
            xml.skipCurrentElement();
        }
    }
    if (type == u"float" || type == u"percentage" || type == u"currency") {
        // The shown text keeps the zeros of a format such as 00000; the stored value is the
        // fallback for anything grouped or rounded.
        bool digitsOnly = !shown.isEmpty();
        for (const QChar c : shown)
            digitsOnly = digitsOnly && c.isDigit() && c.unicode() < 0x80;
        return {digitsOnly ? shown
                           : numberText(attributes.value(officeNs, QLatin1StringView("value")), 0),
                true};
    }
    return {shown, false};
}

SheetRow readOdsRow(QXmlStreamReader &xml)
{
    SheetRow row;
    qsizetype column = 0;
    while (xml.readNextStartElement()) {
        if (!isElement(xml, tableNs, u"table-cell") &&
            !isElement(xml, tableNs, u"covered-table-cell")) {
            xml.skipCurrentElement();
            continue;
        }
        const qsizetype repeats = repeatsOf(xml, "number-columns-repeated");
        const SheetCell cell = readOdsCell(xml);
        if (cell.text.isEmpty()) {
            column += repeats;
            continue;
        }
        for (qsizetype i = 0; i < repeats && column < SheetReader::maxColumns; ++i, ++column) {
            row.resize(static_cast<std::size_t>(column + 1));
            row.back() = cell;
        }
    }
    return row;
}

} // namespace

// --- The reader ---------------------------------------------------------------------------------

bool SheetReader::isWorkbookFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayView("PK\x03\x04", 4);
}

SheetReader::SheetReader(const QString &path) : m_zip(std::make_unique<Zip>(path))
{
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Die Datei %1 konnte nicht geöffnet werden.")
                 .arg(QDir::toNativeSeparators(path)));
    if (probe.read(4) == QByteArrayView("\xD0\xCF\x11\xE0", 4))
        fail(QStringLiteral("Die Arbeitsmappe ist verschlüsselt oder im alten Excel-Format (.xls) "
                            "und kann nicht gelesen werden. Speichern Sie sie ohne Kennwort als "
                            ".xlsx oder .ods."));
    probe.close();
    if (!m_zip->zip)
        fail(QStringLiteral("Die Datei ist keine lesbare Arbeitsmappe (.xlsx oder .ods) oder sie "
                            "ist beschädigt."));
    if (m_zip->has(QStringLiteral("mimetype")) &&
        m_zip->readSmall(QStringLiteral("mimetype")).trimmed() == odsMimeType.toLatin1()) {
        m_isOds = true;
        readOdsSheetNames();
    } else if (m_zip->has(QStringLiteral("xl/workbook.xml"))) {
        readXlsxParts();
    } else {
        fail(QStringLiteral("Die Datei ist keine Arbeitsmappe (.xlsx oder .ods)."));
    }
    if (m_sheetNames.isEmpty())
        fail(QStringLiteral("Die Arbeitsmappe enthält keine Tabelle."));
}

SheetReader::~SheetReader() = default;

void SheetReader::readOdsSheetNames()
{
    if (m_zip->has(QStringLiteral("META-INF/manifest.xml")) &&
        m_zip->readSmall(QStringLiteral("META-INF/manifest.xml")).contains("encryption-data"))
        fail(QStringLiteral("Die Arbeitsmappe ist verschlüsselt und kann nicht gelesen werden. "
                            "Speichern Sie sie ohne Kennwort."));
    const QString part = QStringLiteral("content.xml");
    const auto file = m_zip->open(part);
    QXmlStreamReader xml(file.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && isElement(xml, tableNs, u"table")) {
            m_sheetNames << xml.attributes().value(tableNs, QLatin1StringView("name")).toString();
            xml.skipCurrentElement();
        }
    }
    finishPart(xml, file.get(), part);
}

void SheetReader::readXlsxParts()
{
    QHash<QString, QString> targetOf;
    QString sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
    QString stylesPart = QStringLiteral("xl/styles.xml");
    const QString relationsPart = QStringLiteral("xl/_rels/workbook.xml.rels");
    if (m_zip->has(relationsPart)) {
        QXmlStreamReader xml(m_zip->readSmall(relationsPart));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString target =
                partPath(attributes.value(QLatin1StringView("Target")).toString());
            targetOf.insert(attributes.value(QLatin1StringView("Id")).toString(), target);
            if (attributes.value(QLatin1StringView("Type")).endsWith(u"/sharedStrings"))
                sharedStringsPart = target;
            else if (attributes.value(QLatin1StringView("Type")).endsWith(u"/styles"))
                stylesPart = target;
        }
        finishPart(xml, nullptr, relationsPart);
    }
    {
        const QString part = QStringLiteral("xl/workbook.xml");
        QXmlStreamReader xml(m_zip->readSmall(part));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"sheet")
                continue;
            const QString target = targetOf.value(relationId(xml.attributes()));
            if (target.isEmpty())
                continue; // a chart sheet or a dangling relation: nothing to read
            m_sheetNames << xml.attributes().value(QLatin1StringView("name")).toString();
            m_sheetParts << target;
        }
        finishPart(xml, nullptr, part);
    }
    if (m_zip->has(sharedStringsPart))
        readSharedStrings(sharedStringsPart);
    if (m_zip->has(stylesPart)) {
        const auto file = m_zip->open(stylesPart);
        QXmlStreamReader xml(file.get());
        m_zeroPadOfFormat = readZeroPads(xml);
        finishPart(xml, file.get(), stylesPart);
    }
}

void SheetReader::readSharedStrings(const QString &part)
{
    const auto file = m_zip->open(part);
    QXmlStreamReader xml(file.get());
    qsizetype units = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"si")
            continue;
        m_sharedStrings.push_back(elementText(xml));
        units += m_sharedStrings.back().size();
        if (units > maxSharedTextUnits || static_cast<qsizetype>(m_sharedStrings.size()) > maxCells)
            tooLarge();
    }
    finishPart(xml, file.get(), part);
}

SheetCell SheetReader::readXlsxCell(QXmlStreamReader &xml) const
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const QStringView type = attributes.value(QLatin1StringView("t"));
    QString value;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"v" || xml.name() == u"is")
            value = elementText(xml);
        else
            xml.skipCurrentElement();
    }
    if (type == u"s") {
        bool ok = false;
        const qsizetype index = value.toLongLong(&ok);
        if (!ok || index < 0 || index >= static_cast<qsizetype>(m_sharedStrings.size()))
            damaged(QStringLiteral("Verweis auf einen fehlenden Text"));
        return {m_sharedStrings[static_cast<std::size_t>(index)], false};
    }
    if (type.isEmpty() || type == u"n") {
        if (value.isEmpty())
            return {};
        const qsizetype style = attributes.value(QLatin1StringView("s")).toLongLong();
        const int pad = style >= 0 && style < static_cast<qsizetype>(m_zeroPadOfFormat.size())
                            ? m_zeroPadOfFormat[static_cast<std::size_t>(style)]
                            : 0;
        return {numberText(value, pad), true};
    }
    return {value, false};
}

std::vector<SheetRow> SheetReader::readRows(int sheet, qsizetype rowLimit) const
{
    if (sheet < 0 || sheet >= m_sheetNames.size())
        fail(QStringLiteral("Die Arbeitsmappe hat keine Tabelle Nr. %1.").arg(sheet + 1));
    return m_isOds ? readOdsRows(sheet, rowLimit) : readXlsxRows(sheet, rowLimit);
}

std::vector<SheetRow> SheetReader::readXlsxRows(int sheet, qsizetype rowLimit) const
{
    const QString part = m_sheetParts[sheet];
    const auto file = m_zip->open(part);
    QXmlStreamReader xml(file.get());
    std::vector<SheetRow> rows;
    Budget budget(rowLimit);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"row")
            continue;
        SheetRow row;
        int next = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"c") {
                xml.skipCurrentElement();
                continue;
            }
            const int referenced = columnOf(xml.attributes().value(QLatin1StringView("r")));
            const int column = referenced >= 0 ? referenced : next;
            next = column + 1;
            SheetCell cell = readXlsxCell(xml);
            if (column >= maxColumns || cell.text.isEmpty())
                continue;
            if (static_cast<std::size_t>(column) >= row.size())
                row.resize(static_cast<std::size_t>(column) + 1);
            row[static_cast<std::size_t>(column)] = std::move(cell);
        }
        if (!budget.take(rows, std::move(row)))
            return rows;
    }
    finishPart(xml, file.get(), part);
    return rows;
}

std::vector<SheetRow> SheetReader::readOdsRows(int sheet, qsizetype rowLimit) const
{
    const QString part = QStringLiteral("content.xml");
    const auto file = m_zip->open(part);
    QXmlStreamReader xml(file.get());
    std::vector<SheetRow> rows;
    Budget budget(rowLimit);
    int table = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || !isElement(xml, tableNs, u"table"))
            continue;
        if (++table != sheet) {
            xml.skipCurrentElement();
            continue;
        }
        // Rows stand directly in the table or in row groups and header rows.
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && isElement(xml, tableNs, u"table-row")) {
                const qsizetype repeats = repeatsOf(xml, "number-rows-repeated");
                if (!budget.take(rows, readOdsRow(xml), repeats))
                    return rows;
            } else if (xml.isStartElement()) {
                ++depth;
            } else if (xml.isEndElement()) {
                --depth;
            }
        }
        break;
    }
    finishPart(xml, file.get(), part);
    return rows;
}
