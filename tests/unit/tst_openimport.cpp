// What the file roads do with files real users have: an open that is saved and taken back, files
// that are no tally refused, a damaged file's readable rows, CSV files as spreadsheets write
// them, and an import stopped halfway.
#include <random>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "io/CsvImport.h"
#include "io/TallyFile.h"
#include "session/TallySession.h"
#include "support/CountryFixtures.h"
#include "support/FakePlatform.h"
#include "support/OpenedRows.h"
#include "support/RecordingListener.h"
#include "support/TestFiles.h"

namespace {

// Each row as "code=count" in table order, so comparing two lists checks the codes, their counts
// and their order together.
QStringList counts(const TallySession &session)
{
    QStringList result;
    for (const TallyRow &row : session.table().rows())
        result << row.PLZ + u'=' + row.Anzahl;
    return result;
}

// A fixed seed gives the same bytes on every run, so a failing data row can be reproduced; each
// byte is drawn from 0 to 255, overwriting the uninitialized buffer.
QByteArray randomBytes(unsigned seed, int size)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(std::uniform_int_distribution<>(0, 255)(random));
    return bytes;
}

} // namespace

class OpenImportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void openIsSavedAndTakenBack();
    void noTallyFileReplacesNothing_data();
    void noTallyFileReplacesNothing();
    void partlyReadRowsHaveTheirOwnShares();
    void spreadsheetFiles_data();
    void spreadsheetFiles();
    void stoppedImportKeepsItsLines_data();
    void stoppedImportKeepsItsLines();
    void lineBoxesCanBeTurnedOff();

private:
    // The default "data" matches makeSession's default, so saveFile() is the save file of a
    // session made without a folder name.
    QString saveFile(const QString &data = QStringLiteral("data")) const
    {
        return m_dir.filePath(data + "/Quarnet/Brivola/plzsave2.dat");
    }
    // The tests depend on the exact bytes, so a short or failed write stops the whole run rather
    // than testing a partial file; the full path is returned for the session to open.
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        return file.fileName();
    }
    std::unique_ptr<TallySession> makeSession(const QString &data = QStringLiteral("data"));

    // Held by pointer so that init can replace it before each test, giving every test an empty
    // folder.
    std::unique_ptr<QTemporaryDir> m_temporary;
    QDir m_dir;
    FakePlatform m_platform;
    RecordingListener m_listener;
};

// QTest calls init before each test slot, so the platform and the listener start again here and
// counts of notices or messages never carry over from an earlier test.
void OpenImportTest::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    m_dir.setPath(m_temporary->path());
    m_platform = FakePlatform::inFolder(m_dir.path());
    m_listener = RecordingListener();
    // The country data is written under "program/", the folder every session below is built with.
    QVERIFY(writeCountryFixtures(m_dir.filePath("program/")));
}

// The data folder is set before the session is built and restored, so restore reads that folder's
// save file; sessions made with different names do not share a tally. The listener is set before
// restore.
std::unique_ptr<TallySession> OpenImportTest::makeSession(const QString &data)
{
    m_platform.dataFolder = m_dir.filePath(data);
    auto session = std::make_unique<TallySession>(m_dir.filePath("program/"), m_platform);
    session->setListener(m_listener);
    session->restore();
    return session;
}

// After an open, a restart shows the opened tally; undo brings the earlier one back, saved too.
void OpenImportTest::openIsSavedAndTakenBack()
{
    const QString chosen =
        writeFile("tally2.plz", encodeTallyFile({{"10115", "4", "80.00", "52.5244", "13.38"},
                                                 {"01067", "1", "20.00", "51.0493", "13.7381"}}));
    auto session = makeSession();
    // An existing tally that the failing open below must leave as it is.
    session->enter("50667", 3);
    // A file that cannot be opened changes nothing, and there is nothing to ask.
    const OpenResult missing = session->openFile(m_dir.filePath("missing.plz"));
    QVERIFY(!missing.replaced);
    QCOMPARE(missing.damage, QString());
    QCOMPARE(counts(*session), QStringList{"50667=3"});
    const OpenResult opened = session->openFile(chosen);
    QVERIFY(opened.replaced);
    QCOMPARE(opened.rowsRead, 2);
    QCOMPARE(opened.damage, QString());
    // The save file already holds the opened rows right after the open, before any restart.
    QCOMPARE(openedRows(saveFile()), session->table().rows());
    QVERIFY2(session->lastNote().text.contains("gesichert"), qPrintable(session->lastNote().text));
    QVERIFY(!session->hasUnsavedTally());
    // The first session is destroyed before the second restores from the same folder.
    session.reset();
    session = makeSession();
    QCOMPARE(counts(*session), (QStringList{"10115=4", "01067=1"}));

    // Undo brings back what the open replaced, and saves it too.
    session = makeSession("other");
    session->enter("80331");
    session->openFile(chosen);
    session->undo();
    QCOMPARE(counts(*session), QStringList{"80331=1"});
    QCOMPARE(openedRows(saveFile("other")), session->table().rows());
}

void OpenImportTest::noTallyFileReplacesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Random bytes of either sign of the row count that they start with.
    QTest::newRow("random bytes") << randomBytes(3, 3000);
    QTest::newRow("random bytes, more") << randomBytes(11, 3000);
    // The row name gives the sign of the count; the random bytes after it stand for the rows.
    QTest::newRow("row count below zero") << QByteArray("\xF0\xFF\xFF\xFF", 4) + randomBytes(5, 64);
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("CSV export") << QByteArray("\"PLZ\";\"Anzahl\";\"Prozent\"\r\n"
                                              "\"10115\";\"3\";\"100,00\"\r\n");
    QTest::newRow("row count alone, cut") << QByteArray("\x02\x00", 2);
}

void OpenImportTest::noTallyFileReplacesNothing()
{
    QFETCH(QByteArray, bytes);
    const QString chosen = writeFile("garbage.plz", bytes);
    auto session = makeSession();
    session->enter("10115", 2);
    const auto before = session->table().rows();
    const QByteArray saved = contentOf(saveFile());
    const std::size_t steps = session->history().undoSteps();
    // Both the plain open and the open that accepts readable rows must throw; a return from either
    // fails the test, with a message saying which path returned.
    for (const bool readable : {false, true}) {
        try {
            const OpenResult opened = session->openFile(chosen, readable);
            QFAIL(opened.damage.isEmpty()
                      ? "a file without a readable row was opened"
                      : "the question for readable rows came for a file without one");
        } catch (const FileError &error) {
            QVERIFY2(error.text().contains("keine PLZ-Datei") &&
                         error.text().contains(QDir::toNativeSeparators(chosen)),
                     qPrintable(error.text()));
        }
    }
    // Nothing may change: not the rows, not the save file's bytes, not the number of undo steps.
    QCOMPARE(session->table().rows(), before);
    QCOMPARE(contentOf(saveFile()), saved);
    QCOMPARE(session->history().undoSteps(), steps);
}

// Seven of 39 entries read from a file whose rows announced 64: 17,95 %, not 10,94 %.
void OpenImportTest::partlyReadRowsHaveTheirOwnShares()
{
    // The counts add to 32 + 7 + 25 = 64, which the shares were computed from (7 / 64 = 10.94 %).
    QByteArray bytes = encodeTallyFile({{"10115", "32", "50.00", "", ""},
                                        {"01067", "7", "10.94", "", ""},
                                        {"50667", "25", "39.06", "", ""}});
    // Cutting the last three bytes damages the third row, so only two rows read; 7 / (32 + 7) =
    // 17.95 % and 32 / 39 = 82.05 %.
    bytes.chop(3); // the last row is damaged
    const QString chosen = writeFile("damaged.plz", bytes);
    auto session = makeSession();
    // Without the readable flag the open only asks: nothing is replaced, and the damage text
    // carries the question.
    const OpenResult asked = session->openFile(chosen);
    QVERIFY(!asked.replaced);
    QCOMPARE(asked.rowsRead, 2);
    QVERIFY(!asked.damage.isEmpty());
    QVERIFY(session->openFile(chosen, true).replaced);
    QStringList shares;
    for (const TallyRow &row : session->table().rows())
        shares << row.PLZ + u'=' + row.Prozent;
    QCOMPARE(shares, (QStringList{"10115=82.05", "01067=17.95"}));
    QCOMPARE(openedRows(saveFile()), session->table().rows());
    // Unlike an intact open in openIsSavedAndTakenBack, a partly read file leaves the tally marked
    // unsaved.
    QVERIFY(session->hasUnsavedTally());
}

void OpenImportTest::spreadsheetFiles_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("singleEntries"); // code=count, as the user would type them
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("otherDialect");
    QTest::addColumn<QStringList>("attention"); // parts of the text after the import; none: empty
    QTest::addColumn<int>("lineBoxes");

    // The header skipped by default, appended to the summaries of the rows below that start with
    // "PLZ;Anzahl".
    const QString header = QStringLiteral(", erste Zeile nicht importiert („PLZ;Anzahl“)");
    // 3 + 2 + 1 = 6 entries; the line with a count of 0 is skipped; 99999 is the one code without
    // coordinates.
    QTest::newRow("semicolons with counts")
        << QByteArray("PLZ;Anzahl\r\n10115;3\r\n01067;2\r\n99999;1\r\n10115;0\r\n") << ";"
        << QStringList{"10115=3", "01067=2", "99999=1"}
        << "4 Zeilen, 6 Einträge: 2 mit Koordinaten, 1 ohne, 1 übersprungen" + header << false
        << QStringList{} << 4;
    // Read with ";", each comma line is one cell that looks like a whole line, so all three are
    // skipped and no line box comes.
    QTest::newRow("commas, as LibreOffice writes by default")
        << QByteArray("PLZ,Ort,Land,Anzahl\n10115,Berlin,DE,2\n01067,Dresden,DE,1\n"
                      "80331,Muenchen,DE,4\n")
        << ";" << QStringList{}
        << "3 Zeilen, 0 Einträge: 0 mit Koordinaten, 0 ohne, 3 übersprungen (davon 3 wie ganze "
           "Zeilen), erste Zeile nicht importiert („PLZ,Ort,Land,Anzahl“)"
        << true
        << QStringList{"3 Zeilen sehen wie ganze Zeilen mit anderem Trennzeichen aus (zum "
                       "Beispiel „10115,Berlin,DE,2“) und wurden nicht gezählt.",
                       "„CSV Format…“", "Tabellen-Import"}
        << 0;
    QTest::newRow("one junk row of another dialect among good ones")
        << QByteArray("PLZ;Anzahl\n10115;2\n4109,D,1,12/15/2026\n80331;1\n") << ";"
        << QStringList{"10115=2", "80331=1"}
        << "3 Zeilen, 3 Einträge: 2 mit Koordinaten, 0 ohne, 1 übersprungen (davon 1 wie eine "
           "ganze Zeile)" +
               header
        << false
        << QStringList{"1 Zeile sieht wie eine ganze Zeile mit anderem Trennzeichen aus "
                       "(„4109,D,1,12/15/2026“) und wurde nicht gezählt."}
        << 2;
    // With the comma as separator the same kind of file reads: 2 + 4 = 6 entries.
    QTest::newRow("commas read with the comma")
        << QByteArray("PLZ,Anzahl\n10115,2\n80331,4\n") << "," << QStringList{"10115=2", "80331=4"}
        << "2 Zeilen, 6 Einträge: 2 mit Koordinaten, 0 ohne, 0 übersprungen, erste Zeile nicht "
           "importiert („PLZ,Anzahl“)"
        << false << QStringList{} << 2;
    // The comma sits inside quotes, so the cell is one code and is not taken for another dialect.
    QTest::newRow("merged captions are no whole lines")
        << QByteArray("PLZ;Anzahl\n\"10115,10117\";2\n") << ";" << QStringList{"10115,10117=2"}
        << "1 Zeile, 2 Einträge: 0 mit Koordinaten, 1 ohne, 0 übersprungen" + header << false
        << QStringList{} << 1;
    // "1067" gets its leading 0 twice, while "1234" is kept as it is and is counted without
    // coordinates: 2 + 1 + 1 + 1 = 5 entries.
    QTest::newRow("numbers without their zeros")
        << QByteArray("PLZ;Anzahl\n1067;2\n10115;1\n1067;1\n1234;1\n") << ";"
        << QStringList{"01067=2", "10115=1", "01067=1", "1234=1"}
        << "4 Zeilen, 5 Einträge: 3 mit Koordinaten, 1 ohne, 0 übersprungen, 2 PLZ mit führender "
           "0 ergänzt" +
               header
        << false << QStringList{"2 deutsche PLZ standen ohne ihre führende 0"} << 4;
    // A line of 10 << 20 characters; the whole line is skipped, so its ";5" is never counted, and
    // the lines holding only a code count 1 each.
    QTest::newRow("a code of 10 MB")
        << (QByteArray("PLZ\n10115\n") + QByteArray(10 << 20, '7') + QByteArray(";5\n80331\n"))
        << ";" << QStringList{"10115=1", "80331=1"}
        << "3 Zeilen, 2 Einträge: 2 mit Koordinaten, 0 ohne, 1 übersprungen (davon 1 mit mehr als "
           "20 Zeichen), erste Zeile nicht importiert („PLZ“)"
        << false << QStringList{"1 Zeile wurde übersprungen"} << 0;
    // Codes longer than 20 characters are skipped; exactly 20 is still read.
    QTest::newRow("a code of 21 characters, and one of 20")
        << QByteArray("PLZ\n123456789012345678901\n12345678901234567890\n") << ";"
        << QStringList{"12345678901234567890=1"}
        << "2 Zeilen, 1 Eintrag: 0 mit Koordinaten, 1 ohne, 1 übersprungen (davon 1 mit mehr als "
           "20 Zeichen), erste Zeile nicht importiert („PLZ“)"
        << false << QStringList{"1 Zeile wurde übersprungen"} << 0;
    // The first line goes by default, and the summary says what it held.
    QTest::newRow("a file without a header")
        << QByteArray("1067;2\n10115;1\n") << ";" << QStringList{"10115=1"}
        << "1 Zeile, 1 Eintrag: 1 mit Koordinaten, 0 ohne, 0 übersprungen, erste Zeile nicht "
           "importiert („1067;2“)"
        << false
        << QStringList{"Die erste Zeile der Datei („1067;2“) wurde nicht importiert",
                       "nicht wie eine Überschrift", "Strg+Z"}
        << 1;
    // The summary quotes the header line with its quote marks as written.
    QTest::newRow("a quoted header")
        << QByteArray("\"PLZ\";\"Anzahl\"\n10115;1\n") << ";" << QStringList{"10115=1"}
        << "1 Zeile, 1 Eintrag: 1 mit Koordinaten, 0 ohne, 0 übersprungen, erste Zeile nicht "
           "importiert („\"PLZ\";\"Anzahl\"“)"
        << false << QStringList{} << 1;
}

// The import against the single entries the user meant, and the summary it gives.
void OpenImportTest::spreadsheetFiles()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, separator);
    QFETCH(QStringList, singleEntries);
    QFETCH(QString, summary);
    QFETCH(bool, otherDialect);
    QFETCH(QStringList, attention);
    QFETCH(int, lineBoxes);

    // The platform names one data folder: the single entries are made first.
    auto single = makeSession("single");
    for (const QString &entry : singleEntries) {
        const qsizetype equals = entry.lastIndexOf(u'=');
        single->enter(entry.left(equals), entry.mid(equals + 1).toInt());
    }
    auto imported = makeSession("imported");
    CsvSettings settings;
    settings.separator = separator;
    const ImportResult result = imported->importCsvFile(writeFile("import.csv", csv), settings);
    QCOMPARE(result.failure, ImportResult::Failure::None);
    QCOMPARE(counts(*imported), counts(*single));
    QCOMPARE(imported->table().rows(), single->table().rows());
    QCOMPARE(summaryText(result.summary), summary);
    // The session's note begins with the same summary the result carries.
    QVERIFY2(imported->lastNote().text.startsWith("CSV-Import: " + summary),
             qPrintable(imported->lastNote().text));
    QCOMPARE(looksLikeOtherDialect(result.summary), otherDialect);
    const QString said = attentionText(result.summary);
    // An attention text exists exactly when the data row expects parts of one.
    QCOMPARE(said.isEmpty(), attention.isEmpty());
    for (const QString &part : attention)
        QVERIFY2(said.contains(part), qPrintable(said));
    // The advice naming the CSV format dialog and the table import comes exactly for files of
    // another dialect.
    QCOMPARE(said.contains("„CSV Format…“") && said.contains("Tabellen-Import"), otherDialect);
    // The listener was reset in init, so this counts the line boxes of both sessions made in this
    // test.
    QCOMPARE(m_listener.notices.size(), lineBoxes);
    QVERIFY(m_platform.messages.empty());
    // The import is saved to its own folder as soon as it ends.
    QCOMPARE(openedRows(m_dir.filePath("imported/Quarnet/Brivola/plzsave2.dat")),
             imported->table().rows());
}

void OpenImportTest::stoppedImportKeepsItsLines_data()
{
    QTest::addColumn<int>("stopAt");
    QTest::newRow("after the first line") << 1;
    QTest::newRow("after line 3 of 8") << 3;
    QTest::newRow("after the last line") << 8;
}

// "Abbrechen" after line k: k lines counted and saved, one undo step takes them all back.
void OpenImportTest::stoppedImportKeepsItsLines()
{
    QFETCH(int, stopAt);
    // Eight lines, with 10115 twice and a four-digit "1010", so that a stop at any line changes
    // the table.
    const QStringList codes = {"10115", "01067", "50667", "80331",
                               "10117", "10115", "99999", "1010"};
    // The platform names one data folder: the single entries are made first.
    auto expected = makeSession("expected");
    // The earlier entry and then the first stopAt codes, one by one, give the table that the
    // stopped import must leave.
    expected->enter("80331", 2);
    for (int line = 0; line < stopAt; ++line)
        expected->enter(codes[line]);
    auto session = makeSession();
    session->enter("80331", 2);
    const auto start = session->table().rows();

    CsvSettings settings;
    settings.skipFirstLine = false;
    // As the comment above the test says, the fake platform's cancel comes after line stopAt.
    m_platform.cancelAt = stopAt;
    const ImportResult result =
        session->importCsvFile(writeFile("eight.csv", codes.join(u'\n').toLatin1()), settings);
    QCOMPARE(result.failure, ImportResult::Failure::None);
    QCOMPARE(result.summary.cancelled, true);
    // The lines counted before the stop equal stopAt, the same number the note shows.
    QCOMPARE(result.summary.rows, stopAt);
    QCOMPARE(session->table().rows(), expected->table().rows());
    QCOMPARE(openedRows(saveFile()), session->table().rows());
    QVERIFY2(session->lastNote().text.startsWith(
                 QStringLiteral("CSV-Import abgebrochen nach Zeile %1: %1 Zeile").arg(stopAt)),
             qPrintable(session->lastNote().text));
    QVERIFY(session->lastNote().isWarning);
    // One undo step takes back every line counted, in the table and in the save file alike.
    session->undo();
    QCOMPARE(session->table().rows(), start);
    QCOMPARE(openedRows(saveFile()), start);
}

// Ticking "Keine weiteren Meldungen für diese Datei" ends the boxes, not the import.
void OpenImportTest::lineBoxesCanBeTurnedOff()
{
    auto session = makeSession();
    // Only two notices are recorded for four data lines, as the listener opts out at its first
    // notice.
    m_listener.optOutAtNotice = 1;
    const ImportResult result = session->importCsvFile(
        writeFile("boxes.csv", "PLZ;Anzahl\n10115;1\n10115;2\n01067;3\n50667;4\n"), CsvSettings());
    QCOMPARE(result.failure, ImportResult::Failure::None);
    QCOMPARE(m_listener.notices.size(), 2);
    // 10115's two lines add up to 3; the listed order is the table's, not the file's.
    QCOMPARE(counts(*session), (QStringList{"50667=4", "10115=3", "01067=3"}));
    // A new file asks again.
    session->importCsvFile(writeFile("again.csv", "PLZ;Anzahl\n10115;1\n"), CsvSettings());
    QCOMPARE(m_listener.notices.size(), 3);
}

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(OpenImportTest)
#include "tst_openimport.moc"
