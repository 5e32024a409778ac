// Hostile and unreadable workbooks: repeat counts beyond any sheet, cells and parts beyond their
// limits, zip bombs, encrypted and old-format files on both import roads, and "Abbrechen" while
// a workbook is read. Each fixture is written here, a few KB compressed.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "io/CsvImport.h"
#include "io/SheetReader.h"
#include "support/WorkbookZip.h"

// Lets ZipEntries serve as a QTest data column type.
Q_DECLARE_METATYPE(ZipEntries)

class SheetLimitsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gets a new temporary folder; the previous one is removed with its QTemporaryDir.
    void init();
    void hostileWorkbooks_data();
    void hostileWorkbooks();
    void oldOrEncrypted_data();
    void oldOrEncrypted();
    void cancelWhileReading_data();
    void cancelWhileReading();

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
};

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
// The decimal text of 2^63-1, the largest qint64, used as a repeat count.
const QByteArray int64Max = "9223372036854775807";

// Builds the content of one ODS table named T. `rows` follows the opening tag, then `pattern` is
// repeated `repeats` times, then the table closes.
ZipEntry odsTable(const QByteArray &rows, const QByteArray &pattern = {}, qint64 repeats = 0)
{
    return {{}, "<table:table table:name=\"T\">" + rows, pattern, repeats, "</table:table>"};
}

// A null text gives an empty self-closing cell, while an empty but non-null text would still get a
// <text:p>. Repeats, when given, become number-columns-repeated.
QByteArray odsCell(const QByteArray &text, const QByteArray &repeats = {})
{
    const QByteArray repeated =
        repeats.isEmpty() ? QByteArray() : " table:number-columns-repeated=\"" + repeats + '"';
    if (text.isNull())
        return "<table:table-cell" + repeated + "/>";
    return "<table:table-cell" + repeated + "><text:p>" + text + "</text:p></table:table-cell>";
}

// Each <text:s text:c="1000"/> stands for 1000 spaces of ODF text. So spaces(33) is 33,000
// characters from 759 bytes of XML.
QByteArray spaces(int thousands)
{
    return QByteArray("<text:s text:c=\"1000\"/>").repeated(thousands);
}

} // namespace

void SheetLimitsTest::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
}

// Each row is a small zip whose XML claims or inflates to something huge. The reader must either
// read it within its limits or refuse it with the expected text.
void SheetLimitsTest::hostileWorkbooks_data()
{
    QTest::addColumn<ZipEntries>("zip");
    QTest::addColumn<qint64>("partLimit");   // 0: the program's own
    QTest::addColumn<QString>("says");       // empty: the workbook reads
    QTest::addColumn<int>("rows");           // when it reads: the rows of anything
    QTest::addColumn<qint64>("maxInflated"); // bytes of a part the reader may inflate, or 0

    // One row holding one empty cell, placed after the two huge repeated rows below.
    const QByteArray emptyRow = "<table:table-row>" + odsCell({}) + "</table:table-row>";
    // Adding the two repeats overflows a qint64. The code lies past any column the reader keeps,
    // so the sheet reads with no rows and no error.
    QTest::newRow("ods cells repeated 2^63-1 before a code")
        << odsEntries(odsTable("<table:table-row>" + odsCell({}, int64Max) + odsCell({}, int64Max) +
                               odsCell({}) + odsCell("10115") + "</table:table-row>"))
        << qint64(0) << "" << 0 << qint64(0);
    // 16383 empty cells put 10115 at column index 16383, the last one according to the row's name.
    // The five "x" cells beyond it are dropped, not refused, and one row is read.
    QTest::newRow("ods code in the sheet's last column, the next beyond")
        << odsEntries(odsTable("<table:table-row>" + odsCell({}, "16383") + odsCell("10115") +
                               odsCell("x", "5") + "</table:table-row>"))
        << qint64(0) << "" << 1 << qint64(0);
    // Refused by its row count; the text names the sheet and the 1,048,576-row limit.
    QTest::newRow("ods row repeated 2^63-1")
        << odsEntries(odsTable("<table:table-row table:number-rows-repeated=\"" + int64Max + "\">" +
                               odsCell("10115") + "</table:table-row>"))
        << qint64(0) << "die Tabelle „T“ ist zu groß, mehr als 1.048.576 Zeilen" << 0 << qint64(0);
    // 2^62 + 2^62 is 2^63, one past the largest qint64, and the sum must still be seen as too
    // large.
    QTest::newRow("ods rows repeated 2^62 twice")
        << odsEntries(odsTable(QByteArray("<table:table-row table:number-rows-repeated="
                                          "\"4611686018427387904\">" +
                                          odsCell("1") + "</table:table-row>")
                                   .repeated(2) +
                               emptyRow))
        << qint64(0) << "zu groß" << 0 << qint64(0);
    // Row 1 holds x; row 2 starts with two empty cells. So the 33,000-character cell is C2, which
    // the text names.
    QTest::newRow("ods cell of spaces beyond a cell's limit")
        << odsEntries(odsTable("<table:table-row>" + odsCell("x") +
                               "</table:table-row>"
                               "<table:table-row>" +
                               odsCell({}, "2") + odsCell(spaces(33)) + "</table:table-row>"))
        << qint64(0) << "die Zelle C2 der Tabelle „T“ hat mehr als 32.767 Zeichen" << 0
        << qint64(0);
    // Trace: ten cells of 30,000 spaces make 300,000 characters per row, so the text passes
    // 1,048,576 within the fourth of 100 rows. The part is only about 0.8 MB of XML, under the 1
    // MiB part limit set here, so the sheet's text limit must trip, not the part's.
    QTest::newRow("ods rows of spaces beyond the sheet's text")
        << odsEntries(odsTable({},
                               "<table:table-row>" + odsCell(spaces(30), "1").repeated(10) +
                                   "</table:table-row>",
                               100))
        << mebibyte << "die Tabelle „T“ ist zu groß, mehr als 1.048.576 Zeichen Text" << 0
        << qint64(0);
    // 32,767 x's is exactly the cell limit, and the cell still reads as one row.
    QTest::newRow("xlsx inline cell at the limit")
        << xlsxEntries({{},
                        "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>",
                        "x",
                        32767,
                        "</t></is></c></row>"})
        << qint64(0) << "" << 1 << qint64(0);
    // One character more is refused. The text names B3, from the cell's r attribute, and the sheet
    // Kunden.
    QTest::newRow("xlsx inline cell one beyond the limit")
        << xlsxEntries({{},
                        "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>",
                        "x",
                        32768,
                        "</t></is></c></row>"})
        << qint64(0) << "die Zelle B3 der Tabelle „Kunden“ hat mehr als 32.767 Zeichen" << 0
        << qint64(0);
    // 4096 × 16384 bytes is 64 MiB of text in one cell with no address. The reader must refuse
    // while inflating, and by maxInflated it may have inflated at most 2 MiB of the part.
    QTest::newRow("xlsx inline cell of 64 MiB")
        << xlsxEntries({{},
                        "<row><c t=\"inlineStr\"><is><t>",
                        QByteArray(4096, 'x'),
                        16384,
                        "</t></is></c></row>"})
        << qint64(0)
        << "„xl/worksheets/sheet1.xml“ enthält einen Text oder eine Angabe von mehr als 32.767 "
           "Zeichen"
        << 0 << 2 * mebibyte;
    // The sheet points at shared string 0, which holds the same 64 MiB. The shared-strings part
    // must be refused within the same 2 MiB.
    QTest::newRow("xlsx shared string of 64 MiB")
        << xlsxEntries({"", "<row><c t=\"s\"><v>0</v></c></row>"},
                       {{}, "<si><t>", QByteArray(4096, 'x'), 16384, "</t></si>"})
        << qint64(0) << "„xl/sharedStrings.xml“ enthält einen Text" << 0 << 2 * mebibyte;
    // String 1 is short and string 2 is a rich-text run of 32,768 characters; the text counts
    // strings from 1.
    QTest::newRow("xlsx second shared string one beyond the limit")
        << xlsxEntries({"", "<row><c t=\"s\"><v>0</v></c></row>"},
                       {{}, "<si><t>a</t></si><si><r><t>", "y", 32768, "</t></r></si>"})
        << qint64(0) << "der Text Nr. 2 in „xl/sharedStrings.xml“ hat mehr als 32.767 Zeichen" << 0
        << qint64(0);
    // 2,000,000 "<row/>" of 6 bytes each inflate to about 12 MB. With the part limit set to 1 MiB
    // the part is refused, and no more than 1 MiB may be inflated.
    QTest::newRow("xlsx zip bomb of empty rows")
        << xlsxEntries({{}, "<row r=\"1\"><c><v>1</v></c></row>", "<row/>", 2'000'000, {}})
        << mebibyte << "„xl/worksheets/sheet1.xml“ ist entpackt größer als 1 MB" << 0 << mebibyte;
}

void SheetLimitsTest::hostileWorkbooks()
{
    QFETCH(ZipEntries, zip);
    QFETCH(qint64, partLimit);
    QFETCH(QString, says);
    QFETCH(int, rows);
    QFETCH(qint64, maxInflated);
    const QString path = m_temporary->filePath("book");
    QVERIFY(writeZipEntries(path, zip));
    // The fixture must stay under 400 KiB on disk, so any size the reader meets comes from
    // inflation or repeat counts.
    QVERIFY2(QFileInfo(path).size() < 400 * 1024, "the fixture is no small file");
    // Default limits unless the row sets a part size.
    SheetLimits limits;
    if (partLimit > 0)
        limits.partBytes = partLimit;
    qint64 inflated = 0;
    // Records the largest byte count reported. Since it always returns true, it never asks to
    // stop, so a SheetCancelled fails the row.
    const SheetProgress progress = [&inflated](qint64 done, qint64) {
        inflated = std::max(inflated, done);
        return true;
    };
    try {
        const SheetReader reader(path, progress, limits);
        const std::vector<SheetRow> read = reader.readRows(0);
        // Reaching this point means the workbook was read, which is right only when no refusal
        // text is expected.
        QVERIFY2(says.isEmpty(), "the workbook was read");
        QCOMPARE(read.size(), std::size_t(rows));
        // No row may be longer than maxColumns, however its repeats were stated.
        for (const SheetRow &row : read)
            QVERIFY(row.size() <= std::size_t(SheetReader::maxColumns));
    } catch (const SheetCancelled &) {
        QFAIL("cancelled without a cancel");
    } catch (const SheetError &error) {
        // The refusal must contain the expected text and begin with the sentence that names the
        // workbook's path.
        QVERIFY2(!says.isEmpty() && error.text().contains(says), qPrintable(error.text()));
        QVERIFY2(error.text().startsWith("Die Arbeitsmappe " + path + " wird nicht eingelesen: "),
                 qPrintable(error.text()));
    }
    if (maxInflated > 0)
        QVERIFY2(inflated <= maxInflated, qPrintable(QString::number(inflated)));
}

void SheetLimitsTest::oldOrEncrypted_data()
{
    QTest::addColumn<QByteArray>("bytes"); // the file, or empty for an encrypted zip
    QTest::addColumn<bool>("refused");     // as old or encrypted on both roads
    // The explicit length keeps any NUL bytes; built from a plain C string, the array would end at
    // the first NUL.
    const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12);
    // The signature followed by CSV-like text is still refused.
    QTest::newRow("OLE compound file (encrypted .xlsx or .xls)") << ole + "PLZ\n10115\n" << true;
    QTest::newRow("Excel 2 file") << QByteArray("\x09\x00\x04\x00\x02\x00\x10\x00", 8) << true;
    QTest::newRow("Excel 4 file") << QByteArray("\x09\x04\x06\x00\x00\x00\x10\x00", 8) << true;
    // Plain CSV that starts with a tab must not be taken for an old workbook.
    QTest::newRow("CSV starting with a tab") << QByteArray("\tPLZ\n10115\n") << false;
    // The signature's first four bytes alone are not enough to refuse a file.
    QTest::newRow("CSV that is only the OLE signature's first half")
        << QByteArray("\xD0\xCF\x11\xE0\n10115\n") << false;
    // Empty bytes tell the test to write a password-protected zip instead.
    QTest::newRow("zip encrypted with a password") << QByteArray() << false;
}

// Such a file is refused with its name on the sheet road and the CSV road alike; a CSV that only
// looks a little like one is not.
void SheetLimitsTest::oldOrEncrypted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    // A .csv name with a space: the refusal goes by content, and the message carries the full path
    // as given.
    const QString path = m_temporary->filePath("Kunden 2024.csv");
    if (bytes.isEmpty()) {
        // A one-cell xlsx, zipped with a password.
        QVERIFY(writeZipEntries(path, xlsxEntries({{}, "<row><c><v>1</v></c></row>"}), "geheim"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // All bytes must be written, so the detection sees the whole start of the file.
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // The shared text: the sheet road adds a final period, the CSV road does not.
    const QString text = path + " ist verschlüsselt oder im alten Excel-Format; bitte als .xlsx "
                                "oder .ods ohne Kennwort speichern";
    QCOMPARE(SheetReader::isOldOrEncryptedWorkbook(path), refused);
    // A password-protected zip still counts as a workbook file; only the old or encrypted formats
    // are refused as such.
    QCOMPARE(SheetReader::isWorkbookFile(path), refused || bytes.isEmpty());
    // Every case fails on the sheet road, each with its own text.
    try {
        const SheetReader reader(path);
        reader.readRows(0);
        QFAIL("the workbook was read");
    } catch (const SheetError &error) {
        if (refused)
            QCOMPARE(error.text(), text + '.');
        else if (bytes.isEmpty())
            QCOMPARE(error.text(), path + " ist mit einem Kennwort verschlüsselt; bitte als .xlsx "
                                          "oder .ods ohne Kennwort speichern.");
        else
            QVERIFY2(error.text().contains("keine lesbare Arbeitsmappe"), qPrintable(error.text()));
    }
    if (bytes.isEmpty())
        return; // a zip goes the sheet road, whatever its name
    // With default CSV settings, old or encrypted files must throw FileError with the text, and
    // all others load as CSV.
    try {
        const CsvLines lines = readCsvImport(path, CsvSettings());
        QVERIFY(!refused);
    } catch (const FileError &error) {
        QVERIFY(refused);
        QCOMPARE(error.text(), text);
    }
}

void SheetLimitsTest::cancelWhileReading_data()
{
    QTest::addColumn<ZipEntries>("zip");
    QTest::addColumn<bool>("whileOpening"); // else while reading the sheet's rows
    // 200,000 rows, each showing shared string 0.
    const ZipEntry manyRows{{}, {}, "<row><c t=\"s\"><v>0</v></c></row>", 200'000, {}};
    // 200,000 shared strings. With these, the large part is read while the workbook is opened.
    const ZipEntry manyStrings{{}, {}, "<si><t>10115</t></si>", 200'000, {}};
    // whileOpening means the constructor reads the large part and must be cancelled there.
    QTest::newRow("xlsx, its shared strings") << xlsxEntries(manyRows, manyStrings) << true;
    QTest::newRow("xlsx, its sheet") << xlsxEntries(manyRows, {{}, "<si><t>1</t></si>"}) << false;
    const ZipEntry table =
        odsTable({}, "<table:table-row>" + odsCell("10115") + "</table:table-row>", 200'000);
    // Both ODS rows use one large table. A cancel while opening must land inside it too, so the
    // constructor reads through the same table to list the sheets.
    QTest::newRow("ods, its list of sheets") << odsEntries(table) << true;
    QTest::newRow("ods, its sheet") << odsEntries(table) << false;
}

// "Abbrechen" stops the reading where it is, while inflating: no byte more is asked for.
void SheetLimitsTest::cancelWhileReading()
{
    QFETCH(ZipEntries, zip);
    QFETCH(bool, whileOpening);
    const QString path = m_temporary->filePath("book");
    QVERIFY(writeZipEntries(path, zip));
    // For a cancel while opening, the flag is set from the start. Otherwise it is set only after
    // the constructor returns, so opening runs to its end.
    bool cancelling = whileOpening;
    // Stays -1 until the callback has returned false, then counts the calls made after that.
    qint64 callsAfterCancel = -1;
    qint64 cancelledAt = 0;
    qint64 total = 0;
    // Returns false from the first call with nonzero progress that is under a quarter through its
    // part. With of = 1,000,000 and done = 200,000, 1,000,000 > 800,000 cancels. Every later call
    // also returns false and is counted.
    const SheetProgress progress = [&](qint64 done, qint64 of) {
        if (callsAfterCancel >= 0) {
            ++callsAfterCancel;
        } else if (cancelling && done > 0 && of > 4 * done) { // well inside a large part
            callsAfterCancel = 0;
            cancelledAt = done;
            total = of;
        }
        return callsAfterCancel < 0;
    };
    try {
        const SheetReader reader(path, progress);
        // With a cancel set for opening, the constructor must already have thrown.
        QVERIFY(!whileOpening);
        cancelling = true;
        reader.readRows(0);
        QFAIL("not cancelled");
    } catch (const SheetCancelled &) {
        // No progress call may follow the one that returned false.
        QCOMPARE(callsAfterCancel, qint64(0));
        // The cancel must land strictly inside the part.
        QVERIFY(cancelledAt > 0 && cancelledAt < total);
    }
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(SheetLimitsTest)
#include "tst_sheetlimits.moc"
