#pragma once

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Zip containers for workbook tests, written with minizip as a spreadsheet program would.

// One part: `head`, then `pattern` written `repeats` times, then `tail`. A zip bomb's part is a
// short pattern repeated: cheap to deflate, and a few KB compressed.
struct ZipEntry
{
    QString name;
    QByteArray head;
    QByteArray pattern = {};
    qint64 repeats = 0;
    QByteArray tail = {};
};
using ZipEntries = QList<ZipEntry>;

// Writes the parts; with a password they are encrypted as a zip program does.
inline bool writeZipEntries(const QString &path, const ZipEntries &entries,
                            const char *password = nullptr)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    const auto write = [zip](const QByteArray &bytes) {
        return zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size())) ==
               ZIP_OK;
    };
    bool written = true;
    for (const ZipEntry &entry : entries) {
        written =
            written &&
            zipOpenNewFileInZip3(zip, entry.name.toUtf8().constData(), nullptr, nullptr, 0, nullptr,
                                 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                 DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, password, 0) == ZIP_OK &&
            write(entry.head);
        for (qint64 i = 0; written && i < entry.repeats; ++i)
            written = write(entry.pattern);
        written = written && write(entry.tail) && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && written;
}

// The smallest .xlsx the reader takes: one sheet "Kunden" whose <sheetData> holds `rows` (its
// head, pattern and tail), and shared strings when `strings` is given (the <sst> content).
inline ZipEntries xlsxEntries(const ZipEntry &rows, const ZipEntry &strings = {})
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray relations =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    ZipEntries entries{
        {QStringLiteral("xl/workbook.xml"),
         "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relations +
             "\"><sheets><sheet name=\"Kunden\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             relations + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<worksheet xmlns=\"" + main + "\"><sheetData>" + rows.head, rows.pattern, rows.repeats,
         rows.tail + "</sheetData></worksheet>"},
    };
    if (!strings.head.isEmpty() || strings.repeats > 0)
        entries.append({QStringLiteral("xl/sharedStrings.xml"),
                        "<sst xmlns=\"" + main + "\">" + strings.head, strings.pattern,
                        strings.repeats, strings.tail + "</sst>"});
    return entries;
}

// The smallest .ods: content.xml holds `tables` (its head, pattern and tail) in its spreadsheet.
inline ZipEntries odsEntries(const ZipEntry &tables)
{
    return {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
            {QStringLiteral("content.xml"),
             "<office:document-content "
             "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
             "<office:spreadsheet>" +
                 tables.head,
             tables.pattern, tables.repeats,
             tables.tail + "</office:spreadsheet></office:body></office:document-content>"}};
}
