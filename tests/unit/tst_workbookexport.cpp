// The workbook export read back by a peer (openpyxl), and its safe replacement of a file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "geo/RegionNames.h"
#include "io/SheetReader.h"
#include "session/TallySession.h"
#include "session/Workbooks.h"
#include "support/CountryFixtures.h"
#include "support/FakePlatform.h"
#include "support/TestFiles.h"
#include "util/Errors.h"

class WorkbookExportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void peerReadsEveryCell();
    void ownReaderReadsTheExport();
    void failedWriteKeepsTheEarlierFile();
    void regionsInGerman_data();
    void regionsInGerman();

private:
    // A tally with a leading zero, a merged caption, a code without coordinates and Austrian
    // and Swiss rows, each entered with its own country chosen.
    std::unique_ptr<TallySession> makeTally();

    std::unique_ptr<QTemporaryDir> m_temporary;
    FakePlatform m_platform;
};

void WorkbookExportTest::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    m_platform = FakePlatform::inFolder(m_temporary->path());
    QVERIFY(writeCountryFixtures(m_temporary->filePath("program/")));
}

std::unique_ptr<TallySession> WorkbookExportTest::makeTally()
{
    auto session = std::make_unique<TallySession>(m_temporary->filePath("program/"), m_platform);
    session->setDecimalSeparator(",");
    const struct
    {
        int country;
        const char *code;
        qint32 count;
    } entries[] = {{0, "01067", 7}, {0, "10115", 3}, {0, "10117", 3}, {0, "99999", 3},
                   {0, "50667", 2}, {1, "1010", 5},  {2, "8001", 4},  {2, "9490", 1}};
    for (const auto &entry : entries) {
        session->setCountry(entry.country);
        session->ReadInFiles();
        session->enter(QString::fromLatin1(entry.code), entry.count);
    }
    return session;
}

void WorkbookExportTest::peerReadsEveryCell()
{
    if (QProcess::execute(BRIVOLA_PYTHON, {"-c", "import openpyxl"}) != 0)
        QSKIP("Python's openpyxl (python3-openpyxl) is not installed: no peer to read the "
              "workbook back");
    const auto session = makeTally();
    const QString path = m_temporary->filePath("tally.xlsx");
    exportWorkbook(*session, path);
    QProcess peer;
    peer.setProcessChannelMode(QProcess::MergedChannels);
    peer.start(BRIVOLA_PYTHON,
               {QStringLiteral(BRIVOLA_SOURCE_DIR "/tests/unit/check_workbook.py"), path});
    QVERIFY(peer.waitForFinished(30000));
    QVERIFY2(peer.exitCode() == 0, peer.readAll().constData());
}

void WorkbookExportTest::ownReaderReadsTheExport()
{
    const auto session = makeTally();
    const QString path = m_temporary->filePath("tally.xlsx");
    exportWorkbook(*session, path);
    const SheetReader reader(path);
    QCOMPARE(reader.sheetNames(), QStringList({"Zählung", "Regionen"}));
    const std::vector<SheetRow> rows = reader.readRows(0);
    QCOMPARE(rows.size(), session->table().size() + 1);
    QCOMPARE(rows[1][0], (SheetCell{"01067", false}));
    QCOMPARE(rows[1][3], (SheetCell{"7", true}));
    QCOMPARE(rows[2][0], (SheetCell{"10115,10117", false}));
    QCOMPARE(rows[5].size(), std::size_t(5)); // no place, no coordinates: the row ends early
}

void WorkbookExportTest::failedWriteKeepsTheEarlierFile()
{
    const auto session = makeTally();
    const QString path = m_temporary->filePath("tally.xlsx");
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    {
        const FileSizeLimit limit(4096);
        try {
            exportWorkbook(*session, path);
            QFAIL("a write beyond the size limit went through");
        } catch (const FileError &error) {
            QVERIFY2(error.text().contains("Arbeitsmappe"), qPrintable(error.text()));
        }
    }
    QCOMPARE(contentOf(path), QByteArray("earlier"));
}

void WorkbookExportTest::regionsInGerman_data()
{
    QTest::addColumn<QString>("inFile");
    QTest::addColumn<QString>("german");
    QTest::newRow("French canton") << "Canton de Berne"
                                   << "Bern";
    QTest::newRow("French canton with du") << "Canton du Valais"
                                           << "Wallis";
    QTest::newRow("canton named alone in French") << "Genève"
                                                  << "Genf";
    QTest::newRow("Italian canton") << "Ticino"
                                    << "Tessin";
    QTest::newRow("German canton") << "Kanton Zürich"
                                   << "Zürich";
    QTest::newRow("German canton of two words") << "Kanton Basel-Stadt"
                                                << "Basel-Stadt";
    QTest::newRow("Land") << "Nordrhein-Westfalen"
                          << "Nordrhein-Westfalen";
    QTest::newRow("Bundesland") << "Kärnten"
                                << "Kärnten";
    QTest::newRow("none") << ""
                          << "";
}

void WorkbookExportTest::regionsInGerman()
{
    QFETCH(QString, inFile);
    QFETCH(QString, german);
    QCOMPARE(germanRegionName(inFile), german);
}

QTEST_GUILESS_MAIN(WorkbookExportTest)
#include "tst_workbookexport.moc"
