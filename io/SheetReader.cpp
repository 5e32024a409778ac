#include "io/SheetReader.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>

#include "io/SheetCells.h"
#include "io/ZipPart.h"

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
        if (m_rowLimit >= 0)
            repeats = std::min(repeats, m_rowLimit - static_cast<qsizetype>(rows.size()));
        // Tested before the copies are made: a row repeated ten million times is refused at once.
        m_rows += repeats;
        m_cells += repeats * static_cast<qsizetype>(row.size());
        if (m_rows > SheetReader::maxRows || m_cells > SheetReader::maxCells)
            tooLarge();
        rows.insert(rows.end(), static_cast<std::size_t>(repeats), row);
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
        if (xml.isStartElement() && isOdsTable(xml)) {
            m_sheetNames << odsTableName(xml);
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
        if (!xml.isStartElement() || !isOdsTable(xml))
            continue;
        if (++table != sheet) {
            xml.skipCurrentElement();
            continue;
        }
        // Rows stand directly in the table or in row groups and header rows.
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && isOdsRow(xml)) {
                const qsizetype repeats = odsRowRepeats(xml);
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
