#include "io/SheetCells.h"

#include <algorithm>
#include <cmath>

#include <QHash>
#include <QXmlStreamReader>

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
    return repeatsOf(xml, "number-rows-repeated");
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
