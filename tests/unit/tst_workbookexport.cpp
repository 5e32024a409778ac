// The workbook export read back by a peer (openpyxl), and its safe replacement of a file.
#include <clocale>
#include <csignal>
#include <string>
#include <tuple>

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
#include "util/ProcessSetup.h"

class WorkbookExportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void peerReadsEveryCell_data();
    void peerReadsEveryCell();
    void ownReaderReadsTheExport();
    void failedWriteKeepsTheEarlierFile();
    void regionsInGerman_data();
    void regionsInGerman();
    void writeUnderFileSizeLimit_data();
    void writeUnderFileSizeLimit();

private:
    // A tally with a leading zero, a merged caption, a code without coordinates and Austrian
    // and Swiss rows, each entered with its own country chosen.
    std::unique_ptr<TallySession> makeTally();

    std::unique_ptr<QTemporaryDir> m_temporary;
    FakePlatform m_platform;
};

// As the program's start does, after QCoreApplication set the locale from the environment.
void WorkbookExportTest::initTestCase()
{
    prepareFileWriting();
}

void WorkbookExportTest::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    m_platform = FakePlatform::inFolder(m_temporary->path());
    QVERIFY(writeCountryFixtures(m_temporary->filePath("program/")));
    // Dresden's and Köln's Kreise; Berlin's codes have none.
    QFile kreise(m_temporary->filePath("program/kreise.txt"));
    QVERIFY(kreise.open(QIODevice::WriteOnly));
    QVERIFY(kreise.write("01067\t14612\tKreisfreie Stadt Dresden\n"
                         "50667\t05315\tKreisfreie Stadt K\xc3\xb6ln\n") > 0);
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

// The C library's locale of the process, set back when the test ends.
class CLocale
{
public:
    CLocale() : m_before(std::setlocale(LC_ALL, nullptr)) {}
    ~CLocale() { std::setlocale(LC_ALL, m_before.c_str()); }
    CLocale(const CLocale &) = delete;
    CLocale &operator=(const CLocale &) = delete;

private:
    std::string m_before;
};

// A German C library locale writes "52,5323" through printf; the program's start pins the
// numbers to a decimal point, which the peer must find in every number cell.
void WorkbookExportTest::peerReadsEveryCell_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8");
    QTest::newRow("de_DE.UTF-8") << QByteArray("de_DE.UTF-8");
}

void WorkbookExportTest::peerReadsEveryCell()
{
    QFETCH(QByteArray, locale);
    if (QProcess::execute(BRIVOLA_PYTHON, {"-c", "import openpyxl"}) != 0)
        QSKIP("Python's openpyxl (python3-openpyxl) is not installed: no peer to read the "
              "workbook back");
    const CLocale restored;
    QVERIFY2(std::setlocale(LC_ALL, locale.constData()),
             "the locale is not generated on this machine: run scripts/setup.sh as root");
    prepareFileWriting();
    const auto session = makeTally();
    const QString path = m_temporary->filePath("tally.xlsx");
    // Three days of the journal; the other 21 entries were counted before it.
    TimeCounts times;
    times.from = QDate(2026, 12, 1);
    times.to = QDate(2026, 12, 3);
    times.perDay = {{QDate(2026, 12, 1), "DE", 4},
                    {QDate(2026, 12, 3), "AT", 2},
                    {QDate(2026, 12, 3), "DE", 1}};
    times.withoutTime = 21;
    exportWorkbook(*session, path, StandortCode{"01067", 0}, times);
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
    QCOMPARE(reader.sheetNames(),
             QStringList({"Zählung", "Regionen", "Kreise", "Entfernung", "Tage"}));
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

// A workbook, a CSV export or a tally save that meets the file size limit, in a process started
// as the program starts: the process is not ended by the limit's signal, it says which file
// failed and why, in German, and the good file written before stays byte for byte, with no
// temporary file left beside it. The larger workbook is cut in the library's helper files
// while its zipped form would still fit below the limit.
void WorkbookExportTest::writeUnderFileSizeLimit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("what");
    QTest::newRow("workbook, small limit") << "workbook"
                                           << "tally.xlsx"
                                           << "4096"
                                           << "2000"
                                           << "Die Arbeitsmappe ";
    QTest::newRow("workbook, helper file cut") << "workbook"
                                               << "tally.xlsx"
                                               << "65536"
                                               << "8000"
                                               << "Die Arbeitsmappe ";
    QTest::newRow("CSV export") << "csv"
                                << "tally.csv"
                                << "4096"
                                << "2000"
                                << "Die Datei ";
    QTest::newRow("tally save") << "tally"
                                << "tally.plz"
                                << "4096"
                                << "2000"
                                << "Die Datei ";
}

void WorkbookExportTest::writeUnderFileSizeLimit()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, limit);
    QFETCH(QString, rows);
    QFETCH(QString, what);
    const QString folder = m_temporary->filePath("target");
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(name);
    const auto run = [&](const QString &sizeLimit, const QString &rowCount) {
        QProcess child;
        // The child starts with the signal's default action, as the program does: this test
        // process ignores it, and an ignored signal would be handed down.
        child.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_DFL); });
        child.start(EXPORT_CHILD, {kind, path, sizeLimit, rowCount});
        if (!child.waitForFinished(30000))
            child.kill();
        child.waitForFinished(5000);
        return std::make_tuple(child.exitStatus(), child.exitCode(),
                               QString::fromUtf8(child.readAllStandardOutput()));
    };
    QCOMPARE(std::get<1>(run("none", "20")), 0);
    const QByteArray good = contentOf(path);
    QVERIFY(!good.isEmpty());
    const auto [status, code, message] = run(limit, rows);
    QCOMPARE(status, QProcess::NormalExit);
    QVERIFY2(code == 3, qPrintable(QStringLiteral("exit %1: %2").arg(code).arg(message)));
    QVERIFY2(message.startsWith(what + path + " konnte nicht"), qPrintable(message));
    QVERIFY2(message.contains("die Datei wäre zu groß"), qPrintable(message));
    QCOMPARE(contentOf(path), good);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{name});
}

QTEST_GUILESS_MAIN(WorkbookExportTest)
#include "tst_workbookexport.moc"
