// Reading workbooks: cells of .xlsx and .ods, the files that cannot be read, and a seeded fuzz
// run over damaged copies.
#include <zip.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "io/SheetReader.h"
#include "support/SheetNotation.h"

// Declared before the fixtures: moc cannot read raw string literals.
class SheetReaderTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gets a new temporary folder; the previous one is removed with its QTemporaryDir.
    void init();
    void cells_data();
    void cells();
    void rowLimit();
    void unreadable_data();
    void unreadable();
    void fuzz();

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
};

namespace {

using Parts = QList<std::pair<QString, QByteArray>>;

// Writes each part deflated with minizip and returns false if the file cannot be created. After a
// failure the remaining parts are not written, but zipClose still runs and the result is false.
bool writeZip(const QString &path, const Parts &parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool written = true;
    for (const auto &[name, bytes] : parts) {
        written = written &&
                  zipOpenNewFileInZip(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr,
                                      0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK &&
                  zipWriteInFileInZip(zip, bytes.constData(),
                                      static_cast<unsigned>(bytes.size())) == ZIP_OK &&
                  zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && written;
}

// Relations for the one sheet, the shared strings and the styles. The styles target is absolute
// while the others are relative to xl/, and the formatted-number rows pass only if both forms
// resolve.
const QByteArray xlsxRelations =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="/xl/styles.xml"/>
</Relationships>)";
// One sheet named Kunden; cells() expects exactly that name from sheetNames().
const QByteArray xlsxWorkbook =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Kunden" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// Shared strings: 0 is PLZ; 1 is Grüße, split into a plain and a bold run that must be joined; 2
// is " 01067 ", whose spaces must stay.
const QByteArray xlsxStrings =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>PLZ</t></si><si><r><t>Gr</t></r><r><rPr><b/></rPr><t>üße</t></r></si><si><t xml:space="preserve"> 01067 </t></si></sst>)";
// Cell style 1 uses number format 165, "00000", and style 0 is plain. Trace: 1067 with s="1" shows
// 01067 and with s="0" 1067, while -12 with s="1" stays -12.
const QByteArray xlsxStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="165" formatCode="00000"/></numFmts><cellStyleXfs count="1"><xf numFmtId="165"/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="165"/></cellXfs></styleSheet>)";

// A minimal xlsx in which everything is fixed except the sheet's row data.
Parts xlsxParts(const QByteArray &sheetData)
{
    return {
        {"[Content_Types].xml", "<Types/>"},
        {"xl/workbook.xml", xlsxWorkbook},
        {"xl/_rels/workbook.xml.rels", xlsxRelations},
        {"xl/sharedStrings.xml", xlsxStrings},
        {"xl/styles.xml", xlsxStyles},
        {"xl/worksheets/sheet1.xml",
         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
             sheetData + "</sheetData></worksheet>"}};
}

// A minimal ods; the manifest can be replaced to mark the file as encrypted.
Parts odsParts(const QByteArray &tables, const QByteArray &manifest = "<manifest/>")
{
    return {
        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
        {"META-INF/manifest.xml", manifest},
        {"content.xml",
         R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>)" +
             tables + "</office:spreadsheet></office:body></office:document-content>"}};
}

// One string per sheet: "#" goes before the text of a number cell, "|" between cells and "/"
// between rows, so an empty cell shows as nothing between bars.
QString notationOf(const std::vector<SheetRow> &rows)
{
    QStringList lines;
    for (const SheetRow &row : rows) {
        QStringList cells;
        for (const SheetCell &cell : row)
            cells << (cell.isNumber ? u'#' + cell.text : cell.text);
        lines << cells.join(u'|');
    }
    return lines.join(u'/');
}

} // namespace

void SheetReaderTest::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
}

void SheetReaderTest::cells_data()
{
    QTest::addColumn<bool>("ods");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    // A1 and B1 take shared strings 0 and 1, A2 is inline text, and B2 is shared string 2 with its
    // spaces.
    QTest::newRow("xlsx shared, rich and inline strings")
        << false
        << QByteArray(
               R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
               R"(<row r="2"><c r="A2" t="inlineStr"><is><t>Köln</t></is></c><c r="B2" t="s"><v>2</v></c></row>)")
        << "PLZ|Grüße/Köln| 01067 ";
    QTest::newRow("xlsx number formatted 00000")
        << false
        << QByteArray(R"(<row><c r="A1" s="1"><v>1067</v></c><c s="0"><v>1067</v></c></row>)")
        << "#01067|#1067";
    // 1.0115E4 reads as 10115, 2.5 keeps its fraction, and -12 with the 00000 style is still -12.
    QTest::newRow("xlsx numbers: exponent, fraction, negative")
        << false
        << QByteArray(
               R"(<row><c><v>1.0115E4</v></c><c><v>2.5</v></c><c s="1"><v>-12</v></c></row>)")
        << "#10115|#2.5|#-12";
    // Row 1 has only C1, so two empty cells come before x. Row 2 holds only an empty cell and is
    // left out, as are rows 3 to 6. AA7 is column index 26, so 26 empty cells come before the
    // boolean 1, which reads as text.
    QTest::newRow("xlsx sparse cells, empty rows left out")
        << false
        << QByteArray(
               R"(<row r="1"><c r="C1" t="str"><v>x</v></c></row><row r="2"><c r="A2"/></row>)"
               R"(<row r="7"><c r="AA7" t="b"><v>1</v></c></row>)")
        << "||x/||||||||||||||||||||||||||1";
    // Both cells hold the value 1067: shown as "01067" it keeps its zero, shown as "1.067" it
    // gives 1067. text:s with c="2" is two spaces, and the two paragraphs are joined with a
    // newline.
    QTest::newRow("ods shown text keeps the format's zeros")
        << true
        << QByteArray(
               R"(<table:table table:name="T"><table:table-row>)"
               R"(<table:table-cell office:value-type="float" office:value="1067"><text:p>01067</text:p></table:table-cell>)"
               R"(<table:table-cell office:value-type="float" office:value="1067"><text:p>1.067</text:p></table:table-cell>)"
               R"(<table:table-cell office:value-type="string"><text:p>a<text:s text:c="2"/>b</text:p><text:p>c</text:p></table:table-cell>)"
               R"(</table:table-row></table:table>)")
        << "#01067|#1067|a  b\nc";
    // Trace: the first row, repeated twice, gives x|x each time. Its 1,000,000 empty cells and the
    // 1,048,570 empty rows add nothing. The header row lands at row 1,048,573, inside 1,048,576;
    // its covered cell is an empty first column, and the annotation's text is left out.
    QTest::newRow("ods repeated cells and rows, empty repeats to the sheet's end")
        << true
        << QByteArray(
               R"(<table:table table:name="T"><table:table-row table:number-rows-repeated="2">)"
               R"(<table:table-cell table:number-columns-repeated="2"><text:p>x</text:p></table:table-cell>)"
               R"(<table:table-cell table:number-columns-repeated="1000000"/></table:table-row>)"
               R"(<table:table-row table:number-rows-repeated="1048570"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
               R"(<table:table-header-rows><table:table-row><table:covered-table-cell/><table:table-cell office:value-type="string"><text:p>h</text:p><office:annotation><text:p>note</text:p></office:annotation></table:table-cell></table:table-row></table:table-header-rows>)"
               R"(</table:table>)")
        << "x|x/x|x/|h";
}

void SheetReaderTest::cells()
{
    QFETCH(bool, ods);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    // The file has no extension, so it must be recognized as a workbook by its content.
    const QString path = m_temporary->filePath("book");
    QVERIFY(writeZip(path, ods ? odsParts(content) : xlsxParts(content)));
    QVERIFY(SheetReader::isWorkbookFile(path));
    const SheetReader reader(path);
    QCOMPARE(reader.sheetNames(), QStringList{ods ? QString("T") : QString("Kunden")});
    // Both sides pass through notationOf. The expected string is split with SkipEmptyParts, so an
    // empty row cannot be expected.
    QCOMPARE(notationOf(reader.readRows(0)),
             notationOf(sheetRowsOf(expected.split(u'/', Qt::SkipEmptyParts))));
}

void SheetReaderTest::rowLimit()
{
    QByteArray rows;
    for (int i = 0; i < 100; ++i)
        rows += "<row><c><v>" + QByteArray::number(i) + "</v></c></row>";
    const QString path = m_temporary->filePath("book.xlsx");
    QVERIFY(writeZip(path, xlsxParts(rows)));
    const SheetReader reader(path);
    // The second argument caps the rows read at 3 of the 100; without it all 100 come back.
    QCOMPARE(reader.readRows(0, 3).size(), std::size_t(3));
    QCOMPARE(reader.readRows(0).size(), std::size_t(100));
}

void SheetReaderTest::unreadable_data()
{
    QTest::addColumn<QByteArray>("bytes"); // the file, or empty to write `parts`
    QTest::addColumn<QString>("parts");    // which zip to write
    QTest::addColumn<QString>("says");
    QTest::newRow("empty file") << QByteArray() << ""
                                << "keine lesbare Arbeitsmappe";
    QTest::newRow("CSV text") << QByteArray("PLZ;Ort\n01067;Dresden\n") << ""
                              << "keine lesbare Arbeitsmappe";
    // The compound-file signature alone is reported as encrypted.
    QTest::newRow("encrypted (compound file)")
        << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << ""
        << "verschlüsselt";
    // Only the start of a zip local header, cut after eight bytes.
    QTest::newRow("truncated zip") << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) << ""
                                   << "keine lesbare Arbeitsmappe";
    QTest::newRow("zip of something else") << QByteArray() << "other"
                                           << "keine Arbeitsmappe";
    QTest::newRow("encrypted ods") << QByteArray() << "encrypted ods"
                                   << "verschlüsselt";
    QTest::newRow("no sheet") << QByteArray() << "no sheet"
                              << "keine Tabelle";
    QTest::newRow("broken XML") << QByteArray() << "broken xml"
                                << "beschädigt";
    QTest::newRow("missing shared string") << QByteArray() << "missing string"
                                           << "beschädigt";
    // 10,000,000 repeated rows, beyond the 1,048,576-row limit.
    QTest::newRow("10 million rows") << QByteArray() << "10 million rows"
                                     << "zu groß";
}

void SheetReaderTest::unreadable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, parts);
    QFETCH(QString, says);
    // Every case is named .xlsx; the refusal goes by content, not by extension.
    const QString path = m_temporary->filePath("book.xlsx");
    // broken xml lacks a closing </c>; missing string points at shared string 17 while only 0 to 2
    // exist; no sheet has an empty spreadsheet body.
    const QHash<QString, Parts> zips{
        {"other", {{"readme.txt", "hello"}}},
        {"encrypted ods", odsParts("", "<manifest><manifest:encryption-data/></manifest>")},
        {"no sheet", odsParts("")},
        {"broken xml", xlsxParts("<row><c><v>1</v></row>")},
        {"missing string", xlsxParts(R"(<row><c t="s"><v>17</v></c></row>)")},
        {"10 million rows",
         odsParts(
             R"(<table:table table:name="T"><table:table-row table:number-rows-repeated="10000000"><table:table-cell><text:p>1</text:p></table:table-cell></table:table-row></table:table>)")},
    };
    if (parts.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    } else {
        QVERIFY(writeZip(path, zips.value(parts)));
    }
    try {
        const SheetReader reader(path);
        // Every sheet is read, since some damage shows only while rows are read. For no sheet the
        // loop runs zero times, so its refusal must come from the constructor.
        for (int sheet = 0; sheet < reader.sheetNames().size(); ++sheet)
            reader.readRows(sheet);
        QFAIL("the workbook was read");
    } catch (const SheetError &error) {
        QVERIFY2(error.text().contains(says), qPrintable(error.text()));
    }
}

// Damaged copies of small workbooks: bytes of the zip flipped, cut or repeated, and the XML inside
// mangled before zipping. Each must read or fail with SheetError; the sanitizer build catches
// what else could go wrong.
void SheetReaderTest::fuzz()
{
    // The bases cover shared, inline and formatted cells, repeated rows and columns, and text:s,
    // so the mutations reach those paths.
    const QList<Parts> bases{
        xlsxParts(
            R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>1067</v></c></row>)"
            R"(<row r="2"><c r="A2" t="inlineStr"><is><t>x</t></is></c><c r="B2" t="s"><v>1</v></c></row>)"),
        odsParts(
            R"(<table:table table:name="T"><table:table-row table:number-rows-repeated="3">)"
            R"(<table:table-cell office:value-type="float" office:value="1067" table:number-columns-repeated="2"><text:p>01067</text:p></table:table-cell>)"
            R"(<table:table-cell><text:p>a<text:s text:c="3"/></text:p></table:table-cell></table:table-row></table:table>)"),
    };
    // A fixed seed makes every run apply the same mutations, so a failing round can be repeated.
    QRandomGenerator random(4711);
    const QString path = m_temporary->filePath("fuzz");
    int read = 0;
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        Parts parts = bases[round % bases.size()];
        const bool mangleXml = round % 2 == 0;
        if (mangleXml) {
            QByteArray &xml = parts[random.bounded(static_cast<int>(parts.size()))].second;
            // One to five edits. The empty check matters because bounded needs a positive upper
            // bound, and a cut can empty the part.
            for (int edits = random.bounded(1, 6); edits > 0 && !xml.isEmpty(); --edits) {
                const int at = random.bounded(static_cast<int>(xml.size()));
                // One of four edits: replace a byte, cut the rest, copy up to 40 bytes from
                // elsewhere, or insert a number from 1 to 2^30 - 1, which can land as a huge
                // repeat count or index.
                switch (random.bounded(4)) {
                case 0:
                    xml[at] = static_cast<char>(random.bounded(256));
                    break;
                case 1:
                    xml.truncate(at);
                    break;
                case 2:
                    xml.insert(at, xml.mid(random.bounded(static_cast<int>(xml.size())), 40));
                    break;
                default:
                    xml.insert(at, QByteArray::number(random.bounded(1, 1 << 30)));
                }
            }
        }
        QVERIFY(writeZip(path, parts));
        // Zip-level damage: one to three XOR flips with a nonzero mask, so each flip changes its
        // byte. In one round of four the file is also cut to a random length.
        if (!mangleXml) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            for (int edits = random.bounded(1, 4); edits > 0; --edits)
                bytes[random.bounded(static_cast<int>(bytes.size()))] ^=
                    static_cast<char>(random.bounded(1, 256));
            if (random.bounded(4) == 0)
                bytes.truncate(random.bounded(static_cast<int>(bytes.size())));
            // readAll left the position at the end, so the file is emptied and rewritten from the
            // start.
            file.resize(0);
            file.seek(0);
            file.write(bytes);
        }
        // A read or a SheetError both count; any other exception fails the run.
        try {
            const SheetReader reader(path);
            for (int sheet = 0; sheet < reader.sheetNames().size(); ++sheet)
                QVERIFY(reader.readRows(sheet).size() <= std::size_t(SheetReader::maxRows));
            ++read;
        } catch (const SheetError &) {
            ++refused;
        }
    }
    // Both outcomes occur, or the mutations were too weak or too strong to test anything.
    QVERIFY2(read > 20 && refused > 20,
             qPrintable(QString("%1 read, %2 refused").arg(read).arg(refused)));
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(SheetReaderTest)
#include "tst_sheetreader.moc"
