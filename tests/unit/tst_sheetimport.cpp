// Workbooks written by LibreOffice itself, imported: each row entered with its own country, the
// table equal to single entries in sheet order, and one summary.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "io/SheetReader.h"
#include "session/TallySession.h"
#include "session/Workbooks.h"
#include "support/CountryFixtures.h"
#include "support/FakePlatform.h"
#include "support/SheetNotation.h"

// Declared before the fixtures: moc cannot read raw string literals.
class SheetImportTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all rows. It converts the three fixtures with soffice into .xlsx and .ods
    // files under m_files, so the workbook rows read files that LibreOffice itself wrote.
    void initTestCase();
    // Each test function and each data row gets a new session folder, so the state saved by one
    // never reaches the next.
    void init();
    void libreOfficeWorkbooks_data();
    void libreOfficeWorkbooks();
    void cancelKeepsWhatWasEntered();
    void refusedEntriesAreSkipped();
    void longCodesAreSkipped();

private:
    // Creates a session on a new FakePlatform rooted in a subfolder named `name` of the current
    // session folder, with country index 0 chosen; m_platforms keeps the platform.
    std::unique_ptr<TallySession> makeSession(const QString &name);
    QString program() const { return m_files.filePath("program/"); }

    // Lives for the whole test case. It holds the fixture sources, their converted workbooks, the
    // LibreOffice profile and the program folder with the country files.
    QTemporaryDir m_files;
    std::unique_ptr<QTemporaryDir> m_sessions;
    // Each session is built on a reference to its platform, so the platforms are held by
    // unique_ptr. Growing the vector moves the pointers, not the platforms. The vector is never
    // cleared, so the platforms of earlier rows live until the test object goes.
    std::vector<std::unique_ptr<FakePlatform>> m_platforms;
};

namespace {

// Codes as text (quoted: LibreOffice keeps them text), a country column in three spellings, a
// count column; a code of no country's file and a country the program does not know.
const QByteArray withHeader = "PLZ;Ort;Land;Anzahl\n"
                              "\"01067\";Dresden;DE;2\n"
                              "\"1010\";Wien;A;1\n"
                              "\"6900\";Lugano;Schweiz;3\n"
                              "\"6900\";Bregenz;Österreich;1\n"
                              "\"99999\";Nirgends;DE;1\n"
                              "\"75001\";Paris;Frankreich;1\n"
                              "\"8001\";Zürich;CH;2\n";
// No header, codes as plain numbers (1067 lost its zero), the chosen country for all.
const QByteArray withoutHeader = "Dresden;1067\nMünchen;80331\nBerlin;10115\nDresden;1067\n";
// Codes as numbers with the format 00000, which a CSV file cannot carry.
const QByteArray formatted =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles><number:number-style style:name="N5"><number:number number:decimal-places="0" number:min-integer-digits="5"/></number:number-style></office:styles>
<office:automatic-styles><style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N5"/></office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Kunden">
<table:table-row><table:table-cell office:value-type="string"><text:p>Postleitzahl</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Menge</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="ce1" office:value-type="float" office:value="1067"><text:p>01067</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="4"><text:p>4</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="ce1" office:value-type="float" office:value="10117"><text:p>10117</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
)";

// Renders each table row as "code=count@latitude", in the table's own order. A row with no
// coordinates ends in "@" with nothing after it, as the expected 99999 and 20-character codes
// show.
QStringList rowTexts(const TallySession &session)
{
    QStringList texts;
    for (const TallyRow &row : session.table().rows())
        texts << row.PLZ + u'=' + row.Anzahl + u'@' + row.Lat;
    return texts;
}

} // namespace

void SheetImportTest::initTestCase()
{
    // BRIVOLA_SOFFICE is the soffice path fixed at build time. A QSKIP in initTestCase skips every
    // test function of this class, including those that build their rows in memory.
    if (!QFileInfo(QStringLiteral(BRIVOLA_SOFFICE)).isExecutable())
        QSKIP("soffice (libreoffice-calc-nogui) is not installed: the workbooks written by "
              "LibreOffice cannot be made");
    QVERIFY(m_files.isValid());
    // Writes the country files into program(), the folder that every TallySession here is built
    // from.
    QVERIFY(writeCountryFixtures(program()));
    // The base names fix the output names: --convert-to keeps a file's base name and only swaps
    // its extension. The existence check below and the data rows rely on that.
    const QList<std::pair<QString, QByteArray>> sources{
        {"header.csv", withHeader}, {"noheader.csv", withoutHeader}, {"formatted.fods", formatted}};
    QStringList inputs;
    for (const auto &[name, bytes] : sources) {
        QFile file(m_files.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        inputs << file.fileName();
    }
    // One soffice run per target format converts all three inputs at once; the input paths follow
    // the options.
    for (const char *format : {"xlsx", "ods"}) {
        QProcess soffice;
        soffice.setProcessChannelMode(QProcess::MergedChannels);
        // Separator ";", quote '"', UTF-8, from line 1, quoted fields stay text.
        const QString profile = QUrl::fromLocalFile(m_files.filePath("profile")).toString();
        QStringList arguments{
            "--headless",   "-env:UserInstallation=" + profile, "--infilter=CSV:59,34,76,1,,0,true",
            "--convert-to", QString::fromLatin1(format),        "--outdir",
            m_files.path()};
        soffice.start(BRIVOLA_SOFFICE, arguments + inputs);
        // waitForFinished takes milliseconds; a run that hangs fails here instead of blocking the
        // test.
        QVERIFY2(soffice.waitForFinished(100000), "soffice did not finish in 100 s");
        // With merged channels this holds stdout and stderr together, and it becomes the failure
        // message if a converted file is missing.
        const QByteArray output = soffice.readAll();
        for (const char *name : {"header", "noheader", "formatted"})
            QVERIFY2(QFile::exists(m_files.filePath(QString("%1.%2").arg(
                         QString::fromLatin1(name), QString::fromLatin1(format)))),
                     output.constData());
    }
}

// Replacing the unique_ptr destroys the previous QTemporaryDir, which removes its folder together
// with the sessions of the previous row.
void SheetImportTest::init()
{
    m_sessions = std::make_unique<QTemporaryDir>();
    QVERIFY(m_sessions->isValid());
}

std::unique_ptr<TallySession> SheetImportTest::makeSession(const QString &name)
{
    m_platforms.push_back(
        std::make_unique<FakePlatform>(FakePlatform::inFolder(m_sessions->filePath(name))));
    auto session = std::make_unique<TallySession>(program(), *m_platforms.back());
    session->setCountry(0);
    return session;
}

void SheetImportTest::libreOfficeWorkbooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<int>>("columns"); // code, count, country, header
    // Rows read, counted with coordinates, entered without coordinates, and skipped. In every row
    // here the first equals the sum of the other three.
    QTest::addColumn<QList<qsizetype>>("summary");
    QTest::addColumn<QStringList>("rows");
    for (const char *format : {"xlsx", "ods"}) {
        const QString suffix = QString::fromLatin1(format);
        // Trace: of seven data rows, Paris is skipped as a country the program does not know, and
        // 99999 is entered without coordinates. The other five are counted. The expected list puts
        // larger counts first and keeps sheet order among equal counts: 01067 before 8001, then
        // 1010, Bregenz and 99999.
        QTest::addRow("%s, header, codes as text, country and count columns", format)
            << QString("header.%1").arg(suffix) << QList<int>{0, 3, 2, 1}
            << QList<qsizetype>{7, 5, 1, 1}
            // 6900 is Lugano and Bregenz: each counts at its own country's place.
            << QStringList{"6900=3@46.0037", "01067=2@51.0493", "8001=2@47.3769",
                           "1010=1@48.2085", "6900=1@47.5031",  "99999=1@"};
        // Trace: with no count column, each row counts 1. The pre-entered 10117 row also takes
        // 10115, giving "10117,10115" with 1 + 1 = 2. The two Dresden rows give 01067 = 2, with
        // the zero the number cell lost shown again. Munich gives 80331 = 1.
        QTest::addRow("%s, no header, codes as numbers", format)
            << QString("noheader.%1").arg(suffix) << QList<int>{1, -1, -1, 0}
            << QList<qsizetype>{4, 4, 0, 0}
            << QStringList{"10117,10115=2@52.5244", "01067=2@51.0493", "80331=1@48.1372"};
        // The header names no country, so the country column is -1. The five-digit format keeps
        // 01067's leading zero in both converted formats.
        QTest::addRow("%s, numbers formatted 00000", format)
            << QString("formatted.%1").arg(suffix) << QList<int>{0, 1, -1, 1}
            << QList<qsizetype>{2, 2, 0, 0} << QStringList{"01067=4@51.0493", "10117=2@52.5244"};
    }
}

// Two sessions receive the same rows: one through importSheetRows, the other one entry at a time.
// Their tables must end up equal.
void SheetImportTest::libreOfficeWorkbooks()
{
    QFETCH(QString, file);
    QFETCH(QList<int>, columns);
    QFETCH(QList<qsizetype>, summary);
    QFETCH(QStringList, rows);
    const SheetReader reader(m_files.filePath(file));
    // Sheet 0 is the first sheet; the whole sheet is read, header row included.
    const std::vector<SheetRow> cells = reader.readRows(0);
    // The guessed columns are checked first, so a wrong guess fails here rather than showing up as
    // a wrong table.
    const SheetImportChoice choice = guessSheetColumns(cells);
    QCOMPARE((QList<int>{choice.codeColumn, choice.countColumn, choice.countryColumn,
                         choice.firstRowIsHeader ? 1 : 0}),
             columns);

    auto imported = makeSession("imported");
    // The fixture's 10115 opens a row in the German file that 10117 shares: a tally that was
    // there before the import keeps its place.
    if (file.startsWith("noheader"))
        imported->enter("10117", 1);
    const SheetImportSummary done = importSheetRows(*imported, cells, choice).summary;
    QCOMPARE((QList<qsizetype>{done.rows, done.counted, done.withoutCoordinates, done.skipped}),
             summary);
    QCOMPARE(rowTexts(*imported), rows);

    // The same rows as single entries, each with its country chosen and its file loaded.
    auto single = makeSession("single");
    if (file.startsWith("noheader"))
        single->enter("10117", 1);
    // A guessed header row is no entry, so the loop starts after it.
    for (std::size_t i = choice.firstRowIsHeader ? 1 : 0; i < cells.size(); ++i) {
        // The last argument is the country for rows without a country column: 0, as makeSession
        // chose.
        const SheetEntry entry = sheetEntry(cells[i], choice, 0);
        if (entry.skipped)
            continue;
        single->setCountry(entry.country);
        // Each row may switch the country, so that country's file is loaded before its code is
        // entered.
        single->ReadInFiles();
        // A count of n becomes n entries of 1, so the import's single addition of n must give the
        // same row.
        for (qint32 n = 0; n < entry.count; ++n)
            single->enter(entry.code, 1);
    }
    // Whole rows are compared, not just their rowTexts, so every field the import sets must match
    // single entry.
    QVERIFY(imported->table().rows() == single->table().rows());
}

void SheetImportTest::cancelKeepsWhatWasEntered()
{
    const SheetReader reader(m_files.filePath("header.xlsx"));
    const std::vector<SheetRow> cells = reader.readRows(0);
    auto session = makeSession("cancelled");
    FakePlatform &platform = *m_platforms.back();
    platform.cancelAt = 3; // "Abbrechen" after the header and two rows
    const SheetImportSummary done =
        importSheetRows(*session, cells, guessSheetColumns(cells)).summary;
    // The rows entered before the cancel stay, in sheet order: 01067 with 2 and 1010 with 1.
    QVERIFY(done.cancelled);
    QCOMPARE(done.rows, 2);
    QCOMPARE(rowTexts(*session), (QStringList{"01067=2@51.0493", "1010=1@48.2085"}));
    // After a cancel the session must have left import mode.
    QVERIFY(!session->isImporting());
    // Saved, too: a new session brings the same rows back.
    auto restored = std::make_unique<TallySession>(program(), platform);
    restored->restore();
    QCOMPARE(rowTexts(*restored), rowTexts(*session));
}

void SheetImportTest::refusedEntriesAreSkipped()
{
    auto session = makeSession("refused");
    // 2147483647 is the largest qint32 count, so any further amount for 10115 would overflow it.
    session->enter("10115", 2147483647);
    // In this notation "|" separates the cells of a row; the first string is the header.
    const std::vector<SheetRow> cells =
        sheetRowsOf({"PLZ|Anzahl", "01067,10115|20000", "10115|1", "01067|1"});
    const SheetImportSummary done =
        importSheetRows(*session, cells, guessSheetColumns(cells)).summary;
    // Trace: there are three data rows. Both rows naming 10115 are refused whole and skipped, so
    // 01067 ends at 1, not 20001, and 10115 keeps its maximum.
    QCOMPARE((QList<qsizetype>{done.rows, done.counted, done.withoutCoordinates, done.skipped}),
             (QList<qsizetype>{3, 1, 0, 2}));
    QCOMPARE(rowTexts(*session), (QStringList{"10115=2147483647@52.5244", "01067=1@51.0493"}));
}

// A cell of 10 MB, or of 21 characters, is no code: skipped and named in the summary; one of 20
// is counted.
void SheetImportTest::longCodesAreSkipped()
{
    auto session = makeSession("long");
    // Each row is one text cell (false: not a number); 10 << 20 makes 10,485,760 sevens.
    const std::vector<SheetRow> cells = {{{"PLZ", false}},
                                         {{QString(10 << 20, u'7'), false}},
                                         {{"123456789012345678901", false}},
                                         {{"12345678901234567890", false}},
                                         {{"01067", false}}};
    const SheetImportSummary done =
        importSheetRows(*session, cells, guessSheetColumns(cells)).summary;
    // Trace: there are four data rows. The 10 MiB cell and the 21-character cell are skipped and
    // counted in tooLong. The 20-character code is entered but has no coordinates, so only 01067
    // is counted.
    QCOMPARE((QList<qsizetype>{done.rows, done.counted, done.withoutCoordinates, done.skipped,
                               done.tooLong}),
             (QList<qsizetype>{4, 1, 1, 2, 2}));
    QCOMPARE(rowTexts(*session), (QStringList{"12345678901234567890=1@", "01067=1@51.0493"}));
    // The German summary must name the two cells that were too long.
    QVERIFY2(summaryText(done).contains("davon 2 mit mehr als 20 Zeichen"),
             qPrintable(summaryText(done)));
}

// QTEST_GUILESS_MAIN builds a main around a QCoreApplication. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(SheetImportTest)
#include "tst_sheetimport.moc"
