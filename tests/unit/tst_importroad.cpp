// The one import road: CSV lines and sheet rows as two sources of the same items, their notices
// and limits told to the session's listener, not shown by the session.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "io/CsvImport.h"
#include "io/SheetColumns.h"
#include "io/TallyFile.h"
#include "session/TallySession.h"
#include "session/Workbooks.h"
#include "support/FakePlatform.h"
#include "support/ImportFixtures.h"
#include "support/OpenedRows.h"
#include "support/RecordingListener.h"
#include "support/SheetNotation.h"
#include "support/TestFiles.h"

using namespace importfixtures;

class ImportRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void noticesAndLimitsReachTheListener();
    void sheetAndCsvAgree_data();
    void sheetAndCsvAgree();

private:
    // A session of its own data folder, with the country files, starting from these rows.
    std::unique_ptr<TallySession> makeSession(const QString &name, FakePlatform &platform,
                                              const std::vector<TallyRow> &rows,
                                              RecordingListener &listener);
    QString saveFile(const QString &name) const
    {
        return m_dir.filePath(name + "/Quarnet/Brivola/plzsave2.dat");
    }

    std::unique_ptr<QTemporaryDir> m_temporary;
    QDir m_dir;
};

void ImportRoadTest::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    m_dir.setPath(m_temporary->path());
    QVERIFY(m_dir.mkpath("program"));
    const std::pair<const char *, QByteArray> files[] = {{"program/de.txt", countryFile()},
                                                         {"program/at.txt", austrianFile()},
                                                         {"program/ch.txt", swissFile()}};
    for (const auto &[name, bytes] : files) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
}

std::unique_ptr<TallySession> ImportRoadTest::makeSession(const QString &name,
                                                          FakePlatform &platform,
                                                          const std::vector<TallyRow> &rows,
                                                          RecordingListener &listener)
{
    platform.dataFolder = m_dir.filePath(name);
    auto session = std::make_unique<TallySession>(m_dir.filePath("program/"), platform);
    session->setListener(listener);
    const QString start = m_dir.filePath(name + "-start.plz");
    writeTallyBytes(start, encodeTallyFile(rows));
    session->openFile(start);
    return session;
}

// The lines' notices and the entries that could not count reach the session's listener in line
// order, the tally saved and the progress paused before each; the platform shows no box itself.
void ImportRoadTest::noticesAndLimitsReachTheListener()
{
    FakePlatform platform;
    RecordingListener listener;
    auto session = makeSession("told", platform, startTables()[2], listener);
    CsvSettings settings;
    settings.skipFirstLine = false;
    CsvLines lines({"1003;9", "1,2;20000", "1006", " 1000 ;2"}, settings);
    // Nothing stays unsaved while a box waits.
    int unsavedAtBox = 0;
    listener.onTold = [&] {
        if (openedRows(saveFile("told")) != session->table().rows())
            ++unsavedAtBox;
    };
    const ImportResult result = session->importLines(lines, std::chrono::milliseconds::max());
    QCOMPARE(result.failure, ImportResult::Failure::None);
    QCOMPARE(listener.told, QStringList({"notice: CSV-Import – Zeile 1|PLZ: 1003\nAnzahl: 9",
                                         "limits: 1003, 0 refused, at the limit: 1003",
                                         "notice: CSV-Import – Zeile 2|PLZ: 1,2\nAnzahl: 20000",
                                         "limits: 1,2, 20000 refused, at the limit: ",
                                         "notice: CSV-Import – Zeile 4|PLZ:  1000 \nAnzahl: 2"}));
    QVERIFY(platform.messages.empty());
    QCOMPARE(unsavedAtBox, 0);
    // Paused and resumed once per box.
    QCOMPARE(platform.progressWaiting,
             std::vector<bool>({true, false, true, false, true, false, true, false, true, false}));
    const ImportSummary &summary = result.summary;
    QCOMPARE((QList<qsizetype>{summary.rows, summary.counted, summary.withoutCoordinates,
                               summary.skipped}),
             (QList<qsizetype>{4, 2, 0, 2}));
    QCOMPARE(openedRows(saveFile("told")), session->table().rows());
}

void ImportRoadTest::sheetAndCsvAgree_data()
{
    // Lines "code;count" as a CSV file holds them and a sheet in two columns; the answer to a
    // place question (-1: "Abbrechen"); the start table.
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("placeChoice");
    QTest::addColumn<int>("start");
    QTest::newRow("codes with and without places")
        << QStringList{"1000;2", "1002;1", "1009;3", "1004;1", "1000;1"} << 0 << 0;
    QTest::newRow("codes in other countries' files")
        << QStringList{"1012;2", "1013;1", "1014;1", "1013;2"} << 1 << 1;
    QTest::newRow("a place chosen by nobody") << QStringList{"1013;2", "1000;1"} << -1 << 0;
    QTest::newRow("counts of 0, no code, codes too long and with a comma")
        << QStringList{"1000;0", ";3", "123456789012345678901;1", "1,2;2", "1001;4"} << 0 << 1;
    QTest::newRow("counts at the limit")
        << QStringList{"1003;9", "1006;2147483647", "1006;1"} << 0 << 2;
    QTest::newRow("rows at other countries' places")
        << QStringList{"1000;3", "1013;1", "1014;2"} << 0 << 10;
}

// A sheet and a CSV file of the same items leave the same table and the same summary, and name
// the same entries that could not count.
void ImportRoadTest::sheetAndCsvAgree()
{
    QFETCH(QStringList, items);
    QFETCH(int, placeChoice);
    QFETCH(int, start);
    const auto rows = startTables()[static_cast<std::size_t>(start)];
    FakePlatform csvPlatform;
    FakePlatform sheetPlatform;
    RecordingListener csvListener;
    RecordingListener sheetListener;
    if (placeChoice >= 0) {
        csvListener.placeChoice = placeChoice;
        sheetListener.placeChoice = placeChoice;
    }
    auto fromCsv = makeSession("csv", csvPlatform, rows, csvListener);
    auto fromSheet = makeSession("sheet", sheetPlatform, rows, sheetListener);
    const std::vector<TallyRow> before = fromSheet->table().rows();

    CsvSettings settings;
    CsvLines lines(QStringList{"PLZ;Anzahl"} + items, settings);
    const ImportResult csv = fromCsv->importLines(lines);
    QStringList cells{"PLZ|Anzahl"};
    for (const QString &item : items)
        cells << QString(item).replace(u';', u'|');
    const std::vector<SheetRow> sheet = sheetRowsOf(cells);
    const ImportResult fromRows = importSheetRows(*fromSheet, sheet, guessSheetColumns(sheet));

    QCOMPARE(csv.failure, ImportResult::Failure::None);
    QCOMPARE(fromRows.failure, ImportResult::Failure::None);
    QCOMPARE(fromSheet->table().rows(), fromCsv->table().rows());
    QCOMPARE(openedRows(saveFile("sheet")), fromSheet->table().rows());
    const auto summary = [](const ImportSummary &done) {
        return QList<qsizetype>{done.rows,    done.counted, done.withoutCoordinates,
                                done.skipped, done.tooLong, done.cancelled ? 1 : 0};
    };
    QCOMPARE(summary(fromRows.summary), summary(csv.summary));
    QCOMPARE(sheetListener.limits, csvListener.limits);
    QCOMPARE(sheetListener.questions.size(), csvListener.questions.size());
    // Each import is one step that undo takes back.
    fromSheet->undo();
    QCOMPARE(fromSheet->table().rows(), before);
}

QTEST_GUILESS_MAIN(ImportRoadTest)
#include "tst_importroad.moc"
