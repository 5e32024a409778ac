// The printed page of the Auswertung, read back with pdftotext and rendered with pdftoppm, and
// the command line (`--report`/`--export`, its mistakes) run as a separate program without a
// display while another copy holds the lock.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/EvaluationCharts.h"
#include "app/EvaluationReport.h"
#include "app/SingleInstance.h"
#include "geo/PlaceIndex.h"
#include "io/SheetReader.h"
#include "io/TallyFile.h"
#include "journal/Journal.h"
#include "session/Evaluation.h"
#include "support/CountryFixtures.h"

namespace {

std::vector<TallyRow> fixtureRows(int extraRows)
{
    std::vector<TallyRow> rows{
        {"01067", "7", "", "51.0493", "13.7381"}, {"10115,10117", "6", "", "52.5244", "13.3800"},
        {"80331", "4", "", "48.1372", "11.5755"}, {"99999", "3", "", "", ""},
        {"50667", "2", "", "50.9333", "6.9500"},  {"1010", "1", "", "48.2085", "16.3721"},
    };
    // Codes no file holds, one entry each: many rows must still fit one page.
    for (int i = 0; i < extraRows; ++i)
        rows.push_back({QString::number(30000 + i), "1", "", "52.0", "10.0"});
    return rows;
}

// A Germany of one box, with three regions of boxes: Sachsen around Dresden, Bayern around
// München, Schleswig-Holstein where the fixture has no place.
bool writeOutlineFixtures(const QString &programFolder)
{
    const QByteArray borders = "# fixture\n"
                               "country DE 1 Deutschland\n"
                               "ring 5.9 47.3 15.0 47.3 15.0 55.0 5.9 55.0\n"
                               "country PL 0 Polen\n"
                               "ring 15.0 49.0 17.0 49.0 17.0 54.5 15.0 54.5\n";
    const QByteArray regions = "region DE.SN Sachsen\n"
                               "ring 11.9 50.2 15.0 50.2 15.0 51.6 11.9 51.6\n"
                               "region DE.BY Bayern\n"
                               "ring 9.0 47.3 13.8 47.3 13.8 50.1 9.0 50.1\n"
                               "region DE.SH Schleswig-Holstein\n"
                               "ring 8.3 53.4 11.3 53.4 11.3 55.0 8.3 55.0\n";
    for (const auto &[name, bytes] :
         {std::pair{"borders.txt", borders}, {"regions.txt", regions}}) {
        QFile file(programFolder + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// A tool's output; an empty text when it could not run or took too long.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What the program gave back and said on its two outputs.
struct Outcome
{
    int exitCode = -1; // -1: it did not end in time
    QString out;
    QString err;
};

// The environment of a user whose home is `home`, with no display at all unless `display`
// (then the offscreen platform, where a window would open and stay).
QProcessEnvironment userEnvironment(const QString &home, bool display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (display)
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home);
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    // As a session gives it; without one Qt's complaint would stand on the error output.
    const QString runtime = home + "/.runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert("XDG_RUNTIME_DIR", runtime);
    return environment;
}

Outcome runProgram(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment, const QString &folder = QString())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A user of the program: the save file holds `rows`, the Standort is Dresden.
bool writeUserFolders(const QString &home, const std::vector<TallyRow> &rows)
{
    const QString data = home + "/.local/share/Quarnet/Brivola";
    if (!QDir().mkpath(data) || !QDir().mkpath(home + "/.config"))
        return false;
    saveTallyFile(data + "/plzsave2.dat", rows);
    QFile settings(home + "/.config/brivola.ini");
    return settings.open(QIODevice::WriteOnly) &&
           settings.write("[Auswertung]\nStandort=01067\nStandortLand=DE\n") > 0;
}

// The words pdftotext finds on a page, with their boxes in points.
std::vector<std::pair<QString, QRectF>> wordsOnPage(const QString &path)
{
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<std::pair<QString, QRectF>> words;
    for (const QRegularExpressionMatch &match :
         word.globalMatch(run("pdftotext", {"-bbox", path, "-"})))
        words.emplace_back(
            match.captured(5).replace("&amp;", "&"),
            QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                   QPointF(match.captured(3).toDouble(), match.captured(4).toDouble())));
    return words;
}

// The page's print area: A4 less the margin of 40 points.
const QRectF printArea(40, 40, 595 - 80, 842 - 80);

} // namespace

class EvaluationReportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onePageWithItsTexts_data();
    void onePageWithItsTexts();
    void commandLineWithoutDisplay();
    void commandLineAnswers_data();
    void commandLineAnswers();
    void exportInTheWindowsOrder();
    void regionsShadedByTheirEntries();
    void namesOfTheLargestPlacesApart();
    void regionsWithTheMostEntriesListed();
    void titleFitsThePage_data();
    void titleFitsThePage();
    void dayLabelsWholeAndApart_data();
    void dayLabelsWholeAndApart();
    void dayAxisOnThePage();

private:
    QTemporaryDir m_temporary;
    QString m_program; // brivola, copied beside the fixture country files
};

void EvaluationReportTest::initTestCase()
{
    QVERIFY(m_temporary.isValid());
    QVERIFY(writeCountryFixtures(m_temporary.filePath("program/")));
    QVERIFY(writeOutlineFixtures(m_temporary.filePath("program/")));
    // The program in a folder of its own, beside the fixture country files.
    m_program = m_temporary.filePath("program/brivola");
    QVERIFY(QFile::copy(BRIVOLA_EXECUTABLE, m_program));
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
        QStandardPaths::findExecutable("pdfinfo").isEmpty() ||
        QStandardPaths::findExecutable("pdftoppm").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

void EvaluationReportTest::onePageWithItsTexts_data()
{
    QTest::addColumn<int>("extraRows");
    QTest::addColumn<bool>("withOutlines");
    QTest::newRow("small tally") << 0 << true;
    QTest::newRow("2000 rows") << 2000 << true;
    QTest::newRow("without outlines") << 0 << false;
    QTest::newRow("2000 rows without outlines") << 2000 << false;
}

void EvaluationReportTest::onePageWithItsTexts()
{
    QFETCH(int, extraRows);
    QFETCH(bool, withOutlines);
    PlaceIndex places(m_temporary.filePath("program/"));
    // The range's places are the fixture's rows; 14 entries of the tally have no time.
    TimeCounts times;
    times.from = QDate(2026, 12, 1);
    times.to = QDate(2026, 12, 17);
    times.perDay = {{QDate(2026, 12, 3), "DE", 9}};
    times.withoutTime = 14;
    times.rows = fixtureRows(extraRows);
    const RangeCounts counts{{times.from, times.to}, times, times};
    const Evaluation evaluation =
        evaluate({}, places, findStandort(places, "01067", 0), counts, QDate(2026, 12, 17));
    QCOMPARE(defaultReportTitle(evaluation),
             "Besucherherkunft – 01067 Dresden – 01.12.2026–17.12.2026");
    const QString path = m_temporary.filePath("report.pdf");
    // Without the outline files the map is left out, and the page says so.
    writeReport(path, evaluation, "Besucher im Advent",
                withOutlines ? readReportMapOutlines(m_temporary.filePath("program/"))
                             : ReportMapOutlines());
    const QString info = run("pdfinfo", {path});
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
    QVERIFY2(info.contains("595 x 842 pts (A4)"), qPrintable(info));
    const QString text = run("pdftotext", {"-layout", path, "-"});
    for (const char *expected :
         {"Besucher im Advent", "Orte", "Dresden", "München", "Regionen", "Sachsen",
          "ohne Zuordnung", "Entfernung von 01067 Dresden", "100–250 km", "über 250 km",
          "Einträge pro Tag, 01.12.2026–17.12.2026", "9 Einträge im Zeitraum",
          "Einträge ohne Zeit (14) zählen nur unter „Alles“",
          withOutlines ? "auf der Karte" : "Karte ausgelassen: borders.txt fehlt"})
        QVERIFY2(
            text.contains(QString::fromUtf8(expected)),
            qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(QString::fromUtf8(expected), text)));
    // Only the 15 largest places are listed: six of the fixture, then nine of the rest.
    QCOMPARE(text.count(QRegularExpression("\\b3\\d{4}\\b")), extraRows > 0 ? 9 : 0);
    if (withOutlines)
        QVERIFY2(text.contains(extraRows > 0 ? u"2.020 von 2.023 Einträgen auf der Karte"
                                             : u"20 von 23 Einträgen auf der Karte"),
                 qPrintable(text));
}

void EvaluationReportTest::commandLineWithoutDisplay()
{
    const QString home = m_temporary.filePath("home");
    const QString data = home + "/.local/share/Quarnet/Brivola";
    const QString save = data + "/plzsave2.dat";
    QVERIFY(writeUserFolders(home, fixtureRows(0)));
    QFile saved(save);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();
    // A running copy holds the lock.
    SingleInstance running(data + '/');
    QCOMPARE(running.claim(), SingleInstance::Claim::Claimed);

    const QProcessEnvironment environment = userEnvironment(home, false);
    const auto brivola = [&](const QStringList &arguments) {
        const Outcome outcome = runProgram(m_program, arguments, environment);
        return outcome.exitCode;
    };
    const QString pdf = m_temporary.filePath("cli.pdf");
    // Without --from and --to: "Alles", the entries without a time too.
    QCOMPARE(brivola({"--report", pdf}), 0);
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    QVERIFY2(text.contains("Besucherherkunft – 01067 Dresden – alle Einträge"), qPrintable(text));
    QVERIFY2(text.contains("Köln") && text.contains("23 Einträge ohne Zeit"), qPrintable(text));
    // The map from the outlines beside the program.
    QVERIFY2(text.contains(u"20 von 23 Einträgen auf der Karte"), qPrintable(text));
    // A range holds none of the entries without a time, in any part.
    QCOMPARE(brivola({"--report", pdf, "--from", "2026-12-01", "--to", "2026-12-17"}), 0);
    const QString ranged = run("pdftotext", {"-layout", pdf, "-"});
    QVERIFY2(ranged.contains("Besucherherkunft – 01067 Dresden – 01.12.2026–17.12.2026") &&
                 ranged.contains(QRegularExpression("(^|\\n)0 Einträge · Stand")) &&
                 !ranged.contains("Köln") &&
                 ranged.contains("Einträge ohne Zeit (23) zählen nur unter"),
             qPrintable(ranged));

    const QString book = m_temporary.filePath("cli.xlsx");
    const QString csv = m_temporary.filePath("cli.csv");
    QCOMPARE(brivola({"--export", book}), 0);
    QCOMPARE(brivola({"--export", csv}), 0);
    QFile workbook(book);
    QVERIFY(workbook.open(QIODevice::ReadOnly));
    QCOMPARE(workbook.read(2), QByteArray("PK"));
    QFile lines(csv);
    QVERIFY(lines.open(QIODevice::ReadOnly));
    const QByteArray written = lines.readAll();
    lines.close();
    QVERIFY2(written.contains("\"01067\";\"7\"") && written.contains("\"1010\";\"1\""),
             written.constData());
    QCOMPARE(brivola({"--report", pdf, "--from", "2026-02-30"}), 2);
    QCOMPARE(brivola({"--report", pdf, "--from", "2026-12-02", "--to", "2026-12-01"}), 2);

    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), before);
    saved.close();
    // Without a journal none is made: the command changes nothing.
    QVERIFY(!QFile::exists(data + "/journal.sqlite"));

    // A file of that name that is no journal: every entry counts without a time, as without one.
    {
        QFile notJournal(data + "/journal.sqlite");
        QVERIFY(notJournal.open(QIODevice::WriteOnly));
        notJournal.write("no database");
    }
    QCOMPARE(brivola({"--report", pdf}), 0);
    QVERIFY2(run("pdftotext", {"-layout", pdf, "-"}).contains("23 Einträge ohne Zeit"),
             qPrintable(pdf));
    QVERIFY(QFile::remove(data + "/journal.sqlite"));

    // A journal: the save file's 23 entries before it, then 2 for Dresden and 1 for München on
    // 5 December, and 2 for Köln on 20 December, after the range asked below.
    {
        auto now = std::make_shared<QDateTime>(QDate(2026, 12, 5), QTime(10, 30));
        Journal journal(data + "/journal.sqlite", "Kasse", [now] { return *now; });
        journal.checkSaveFile(fixtureRows(0), before);
        std::vector<TallyRow> rows = fixtureRows(0);
        const auto enter = [&](std::size_t row, int count, const CodeChange &change) {
            rows[row].Anzahl = QString::number(count);
            saveTallyFile(save, rows);
            QFile file(save);
            QVERIFY(file.open(QIODevice::ReadOnly));
            journal.begin(ChangeKind::Entry, {change}, file.readAll(), "Eingabe");
            journal.saved();
        };
        enter(0, 9, {"01067", "DE", "Dresden", "51.0493", "13.7381", 2});
        enter(2, 5, {"80331", "DE", "München", "48.1372", "11.5755", 1});
        *now = QDateTime(QDate(2026, 12, 20), QTime(9, 0));
        enter(4, 4, {"50667", "DE", "Köln", "50.9333", "6.9500", 2});
    }
    QFile journalFile(data + "/journal.sqlite");
    QVERIFY(journalFile.open(QIODevice::ReadOnly));
    const QByteArray journalBytes = journalFile.readAll();
    journalFile.close();
    QCOMPARE(brivola({"--report", pdf, "--from", "2026-12-01", "--to", "2026-12-17"}), 0);
    const QString timed = run("pdftotext", {"-layout", pdf, "-"});
    // Worked out by hand: Dresden 2 (0–10 km), München 1 (über 250 km), on 5 December.
    for (const char *expected :
         {"(^|\\n)3 Einträge · Stand",
          "\\n\\s*3 Einträge im Zeitraum; Einträge ohne Zeit \\(23\\) zählen nur",
          "Dresden\\s+01067\\s+2\\s", "München\\s+80331\\s+1\\s", "Sachsen\\s+2\\s",
          "Bayern\\s+1\\s", "Deutschland\\s+Summe\\s+3\\s", "0–10 km\\s+2\\s",
          "über 250 km\\s+1\\s", "05.12."})
        QVERIFY2(timed.contains(QRegularExpression(QString::fromUtf8(expected))),
                 qPrintable(QString::fromUtf8(expected) + " in:\n" + timed));
    QVERIFY2(!timed.contains("Köln"), qPrintable(timed));
    // The workbook and the CSV file of the same range give the same figures.
    QCOMPARE(brivola({"--export", book, "--from", "2026-12-01", "--to", "2026-12-17"}), 0);
    const SheetReader reader(book);
    const auto sheet = [&reader](const char *name) {
        QStringList texts;
        for (const SheetRow &row :
             reader.readRows(reader.sheetNames().indexOf(QString::fromUtf8(name)))) {
            QStringList cells;
            for (const SheetCell &each : row)
                cells << each.text;
            texts << cells.join(u'/');
        }
        return texts;
    };
    const QStringList counted = sheet("Zählung");
    QCOMPARE(counted.size(), 3);
    QVERIFY2(counted[1].startsWith("01067/Dresden/Deutschland/2/") &&
                 counted[2].startsWith("80331/München/Deutschland/1/"),
             qPrintable(counted.join('\n')));
    QVERIFY2(sheet("Regionen").contains("Deutschland/Bayern/1") &&
                 sheet("Regionen").contains("Deutschland/Sachsen/2") &&
                 sheet("Regionen").contains("Gesamt//3"),
             qPrintable(sheet("Regionen").join('\n')));
    const QStringList bands = sheet("Entfernung");
    QVERIFY2(bands.value(1).startsWith("0–10 km/2/") && bands.value(6).startsWith("über 250 km/1/"),
             qPrintable(bands.join('\n')));
    const QStringList days = sheet("Tage");
    QCOMPARE(days.size(), 1 + 17 + 1);
    QVERIFY2(days[5].contains("/3/"), qPrintable(days.join('\n'))); // 5 December
    QCOMPARE(brivola({"--export", csv, "--from", "2026-12-01", "--to", "2026-12-17"}), 0);
    QVERIFY(lines.open(QIODevice::ReadOnly));
    const QByteArray rangeLines = lines.readAll();
    lines.close();
    QVERIFY2(rangeLines.contains("\"01067\";\"2\"") && rangeLines.contains("\"80331\";\"1\"") &&
                 !rangeLines.contains("50667") && !rangeLines.contains("99999"),
             rangeLines.constData());
    QVERIFY(journalFile.open(QIODevice::ReadOnly));
    QCOMPARE(journalFile.readAll(), journalBytes);
    journalFile.close();
    // The program closed: the report leaves nothing beside the journal (SQLite's log and its
    // index are made for any reader).
    const QStringList files = {"brivola.lock", "journal.sqlite", "plzsave2.dat"};
    QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);

    // The program counting: its journal's side files are its own, and it goes on writing.
    {
        Journal journal(data + "/journal.sqlite", "Kasse",
                        [] { return QDateTime(QDate(2026, 12, 6), QTime(11, 0)); });
        QVERIFY(QFileInfo::exists(data + "/journal.sqlite-wal"));
        QCOMPARE(brivola({"--report", pdf, "--from", "2026-12-01", "--to", "2026-12-17"}), 0);
        QVERIFY(QFileInfo::exists(data + "/journal.sqlite-wal"));
        journal.begin(ChangeKind::Entry, {{"80331", "DE", "München", "48.1372", "11.5755", 1}},
                      "after", "Eingabe von 80331");
        journal.saved();
    }
    QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    QCOMPARE(brivola({"--report", pdf, "--from", "2026-12-01", "--to", "2026-12-17"}), 0);
    const QString later = run("pdftotext", {"-layout", pdf, "-"});
    // The range's 3 entries and the one counted since.
    QVERIFY2(later.contains("4 Einträge im Zeitraum"), qPrintable(later));
    QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
}

void EvaluationReportTest::commandLineAnswers_data()
{
    // `arguments` name files in a fresh folder; `said` and `complaint` are looked for in the
    // standard and the error output, each of which must stay empty when none is given.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("complaint");
    QTest::addColumn<QString>("written"); // the one file the folder holds afterwards, or none

    const QString unknown = QStringLiteral("unbekannte Option „--bogus“");
    const QString noFile = QStringLiteral("nach --report fehlt der Dateiname");
    const QString exportTypes =
        QStringLiteral("--export schreibt nur Arbeitsmappen (.xlsx) und CSV-Dateien (.csv)");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << false << 2 << "" << unknown << "";
    QTest::newRow("unknown option with a display")
        << QStringList{"--bogus"} << true << 2 << "" << unknown << "";
    QTest::newRow("unknown option beside a report")
        << QStringList{"--report", "r.pdf", "-x"} << false << 2 << ""
        << "unbekannte Option „-x“"
        << "";
    QTest::newRow("stray argument") << QStringList{"r.pdf"} << true << 2 << ""
                                    << "unerwartetes Argument „r.pdf“"
                                    << "";
    QTest::newRow("report without a file")
        << QStringList{"--report"} << false << 2 << "" << noFile << "";
    QTest::newRow("report without a file, with a display")
        << QStringList{"--report"} << true << 2 << "" << noFile << "";
    QTest::newRow("report followed by an option")
        << QStringList{"--report", "--from", "2026-12-01"} << false << 2 << "" << noFile << "";
    QTest::newRow("report with an empty file name")
        << QStringList{"--report="} << false << 2 << "" << noFile << "";
    QTest::newRow("export without a file") << QStringList{"--export"} << false << 2 << ""
                                           << "nach --export fehlt der Dateiname"
                                           << "";
    QTest::newRow("from without a date")
        << QStringList{"--report", "r.pdf", "--from"} << false << 2 << ""
        << "nach --from fehlt das Datum"
        << "";
    QTest::newRow("from without a report") << QStringList{"--from", "2026-12-01"} << true << 2 << ""
                                           << "--from gilt nur mit --report oder --export"
                                           << "";
    QTest::newRow("no such day") << QStringList{"--report", "r.pdf", "--from", "2026-02-30"}
                                 << false << 2 << ""
                                 << "--from: kein Datum der Form JJJJ-MM-TT: 2026-02-30"
                                 << "";
    QTest::newRow("export as ods")
        << QStringList{"--export", "x.ods"} << false << 2 << "" << exportTypes << "";
    QTest::newRow("export as txt")
        << QStringList{"--export", "x.txt"} << false << 2 << "" << exportTypes << "";
    QTest::newRow("export without suffix")
        << QStringList{"--export", "x"} << false << 2 << "" << exportTypes << "";
    QTest::newRow("report as html") << QStringList{"--report", "x.html"} << false << 2 << ""
                                    << "--report schreibt nur PDF-Dateien (.pdf)"
                                    << "";
    QTest::newRow("report") << QStringList{"--report", "r.pdf"} << false << 0 << "Bericht: r.pdf"
                            << ""
                            << "r.pdf";
    QTest::newRow("report, joined")
        << QStringList{"--report=R.PDF"} << false << 0 << "Bericht: R.PDF"
        << ""
        << "R.PDF";
    QTest::newRow("export as csv")
        << QStringList{"--export", "x.csv"} << false << 0 << "Exportiert: x.csv"
        << ""
        << "x.csv";
    QTest::newRow("export as workbook")
        << QStringList{"--export", "x.xlsx"} << false << 0 << "Exportiert: x.xlsx"
        << ""
        << "x.xlsx";
    QTest::newRow("report into a missing folder")
        << QStringList{"--report", "fehlt/r.pdf"} << false << 1 << ""
        << "Der Bericht fehlt/r.pdf konnte nicht angelegt werden: der Ordner existiert nicht"
        << "";
    QTest::newRow("export into a missing folder")
        << QStringList{"--export", "fehlt/x.csv"} << false << 1 << ""
        << "Die CSV-Datei fehlt/x.csv konnte nicht angelegt werden: der Ordner existiert nicht"
        << "";
    QTest::newRow("help") << QStringList{"--help"} << false << 0 << "Aufruf: brivola"
                          << ""
                          << "";
    QTest::newRow("help with Qt's options")
        << QStringList{"-platform", "offscreen", "-reverse", "-h"} << false << 0
        << "--from JJJJ-MM-TT"
        << ""
        << "";
}

void EvaluationReportTest::commandLineAnswers()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QFETCH(QString, complaint);
    QFETCH(QString, written);

    const QString home = m_temporary.filePath("answers-home");
    QVERIFY(writeUserFolders(home, fixtureRows(0)));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const Outcome outcome =
        runProgram(m_program, arguments, userEnvironment(home, display), folder.path());
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY2(said.isEmpty() ? outcome.out.isEmpty() : outcome.out.contains(said),
             qPrintable(outcome.out));
    QVERIFY2(complaint.isEmpty() ? outcome.err.isEmpty()
                                 : outcome.err.startsWith("brivola: " + complaint),
             qPrintable(outcome.err));
    const QStringList files =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
}

void EvaluationReportTest::exportInTheWindowsOrder()
{
    // The save file holds the rows as they stood before the last re-sort; the window shows
    // them by count, highest first, rows of equal count in their order.
    const QString home = m_temporary.filePath("order-home");
    QVERIFY(writeUserFolders(home, {{"1010", "1", "", "48.2085", "16.3721"},
                                    {"50667", "2", "", "50.9333", "6.9500"},
                                    {"01067", "7", "", "51.0493", "13.7381"},
                                    {"99999", "x", "", "", ""},
                                    {"80331", "2", "", "48.1372", "11.5755"}}));
    const QString csv = m_temporary.filePath("order.csv");
    QCOMPARE(runProgram(m_program, {"--export", csv}, userEnvironment(home, false)).exitCode, 0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList codes;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            codes << QString::fromLatin1(line).section(';', 0, 0).remove('"');
    QCOMPARE(codes, (QStringList{"PLZ", "01067", "50667", "80331", "1010", "99999"}));
}

void EvaluationReportTest::regionsShadedByTheirEntries()
{
    PlaceIndex places(m_temporary.filePath("program/"));
    const Evaluation evaluation =
        evaluate(fixtureRows(0), places, std::nullopt, RangeCounts(), QDate(2026, 12, 17));
    const QString path = m_temporary.filePath("shaded.pdf");
    writeReport(path, evaluation, "Karte", readReportMapOutlines(m_temporary.filePath("program/")));
    // At 72 dpi a pixel is a point of the page.
    const QString prefix = m_temporary.filePath("shaded");
    run("pdftoppm", {"-r", "72", "-png", "-singlefile", path, prefix});
    const QImage page(prefix + ".png");
    QCOMPARE(page.size(), QSize(595, 842));
    const ReportMapFrame frame = reportMapFrame(reportMapArea());
    const auto pixel = [&](double lon, double lat) {
        return page.pixelColor(frame.at(lon, lat).toPoint());
    };
    // Points of each region away from the circles and names of Dresden and München.
    const QColor saxony = pixel(12.3, 50.4);  // 7 entries, the most
    const QColor bavaria = pixel(9.6, 49.9);  // 4 entries
    const QColor holstein = pixel(9.2, 54.6); // none
    const QColor outside = pixel(16.0, 46.5); // beyond the outlines
    QVERIFY2(saxony.blue() > saxony.red() + 60, qPrintable(saxony.name()));
    QVERIFY2(bavaria.blue() > bavaria.red() + 20, qPrintable(bavaria.name()));
    // Fewer entries, lighter.
    QVERIFY2(bavaria.red() > saxony.red() + 20, qPrintable(bavaria.name() + ' ' + saxony.name()));
    for (const QColor &blank : {holstein, outside})
        QVERIFY2(blank.red() > 245 && blank.green() > 245 && blank.blue() > 245,
                 qPrintable(blank.name()));
}

void EvaluationReportTest::namesOfTheLargestPlacesApart()
{
    // Thirty places crowded around Kassel, the largest first; their names cannot all stand apart.
    Evaluation evaluation;
    for (int i = 0; i < 30; ++i) {
        PlaceLine line;
        line.codes = QString::number(34100 + i);
        line.name = QStringLiteral("Ort%1").arg(i, 2, 10, QLatin1Char('0'));
        line.entries = 100 - i;
        line.located = true;
        line.lat = 51.0 + 0.1 * (i % 6);
        line.lon = 9.3 + 0.15 * (i / 6);
        evaluation.places.push_back(line);
        evaluation.regions.total += line.entries;
    }
    const QString path = m_temporary.filePath("names.pdf");
    writeReport(path, evaluation, "Namen", readReportMapOutlines(m_temporary.filePath("program/")));
    const QString boxes = run("pdftotext", {"-bbox", path, "-"});
    const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(Ort\d\d)</word>)re");
    const QRectF map = reportMapArea();
    std::vector<std::pair<QString, QRectF>> names;
    for (const QRegularExpressionMatch &match : word.globalMatch(boxes)) {
        const QRectF box(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                         QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()));
        if (map.contains(box))
            names.emplace_back(match.captured(5), box);
    }
    QVERIFY2(names.size() >= 3 && names.size() <= 10, qPrintable(boxes));
    QVERIFY2(
        std::any_of(names.begin(), names.end(), [](const auto &n) { return n.first == "Ort00"; }),
        qPrintable(boxes));
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j)
            QVERIFY2(!names[i].second.intersects(names[j].second),
                     qPrintable(names[i].first + " over " + names[j].first));
    // The places' table beside the map lists them too, but only the map names are counted here;
    // the smallest are not named on the map.
    QVERIFY(
        std::none_of(names.begin(), names.end(), [](const auto &n) { return n.first == "Ort29"; }));
}

void EvaluationReportTest::regionsWithTheMostEntriesListed()
{
    // Twenty regions in the table's order by name, the later ones with more entries: the page has
    // room for twelve, and lists those with the most, each country's total besides.
    Evaluation evaluation;
    for (int i = 1; i <= 20; ++i) {
        evaluation.regions.lines.push_back(
            {"Deutschland", QStringLiteral("Gebiet %1").arg(i, 2, 10, QLatin1Char('0')), i, 0.0});
        evaluation.regions.total += i;
    }
    evaluation.regions.lines.push_back({"Deutschland", QString(), evaluation.regions.total, 100});
    const QString path = m_temporary.filePath("regions.pdf");
    writeReport(path, evaluation, "Regionen", ReportMapOutlines());
    const QString text = run("pdftotext", {"-layout", path, "-"});
    for (int i = 1; i <= 20; ++i) {
        const QString name = QStringLiteral("Gebiet %1").arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY2(text.contains(name) == (i > 8), qPrintable(name + " in:\n" + text));
    }
    QVERIFY2(text.contains(QRegularExpression("Deutschland\\s+Summe\\s+210")), qPrintable(text));
}

void EvaluationReportTest::titleFitsThePage_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("whole");
    QTest::newRow("default title")
        << QStringLiteral("Besucherherkunft – 76133 Karlsruhe – 01.11.2026–30.11.2026") << true;
    QTest::newRow("two lines")
        << QStringLiteral("Besucherherkunft des Badischen Landesmuseums im Schloss Karlsruhe, "
                          "Sonderausstellung im Winter – 01.11.2026–30.11.2026")
        << true;
    QTest::newRow("one long word") << QStringLiteral("Besucherherkunftsauswertungszusammenstellungs"
                                                     "übersichtsblattvorlagenbeschreibung")
                                   << true;
    QTest::newRow("longer than two lines") << QStringLiteral("Besucher ").repeated(40) << false;
}

// A title fits the page's width: smaller, on two lines, or at last cut short with "…".
void EvaluationReportTest::titleFitsThePage()
{
    QFETCH(QString, title);
    QFETCH(bool, whole);
    const QString path = m_temporary.filePath("title.pdf");
    writeReport(path, Evaluation(), title, ReportMapOutlines());
    QStringList seen;
    for (const auto &[text, box] : wordsOnPage(path)) {
        // The title's band, above the line "… Einträge · Stand …".
        if (box.bottom() > 40 + 24 + 1)
            continue;
        QVERIFY2(printArea.contains(box), qPrintable(text));
        seen << text;
    }
    const QStringList words = title.split(u' ', Qt::SkipEmptyParts);
    if (whole) {
        QCOMPARE(seen.join(u""), words.join(u""));
    } else {
        QVERIFY2(seen.size() >= 10 && seen.size() < words.size(), qPrintable(seen.join(u' ')));
        QVERIFY2(seen.last().endsWith(u'…'), qPrintable(seen.join(u' ')));
    }
}

void EvaluationReportTest::dayLabelsWholeAndApart_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("onThePage");
    QTest::addColumn<double>("width");
    for (const int days : {1, 7, 30, 48, 366}) {
        // The report's day chart spans the page's width; the window's at its first size.
        QTest::addRow("%d days on the page", days) << days << true << 515.0;
        QTest::addRow("%d days in the window", days) << days << false << 690.0;
        QTest::addRow("%d days in a narrow window", days) << days << false << 300.0;
    }
}

// Every n-th day is labelled, each label whole, under its bar or moved in from an edge, and
// apart from the next.
void EvaluationReportTest::dayLabelsWholeAndApart()
{
    QFETCH(int, days);
    QFETCH(bool, onThePage);
    QFETCH(double, width);
    DayTotals totals;
    totals.from = QDate(2026, 11, 1);
    totals.to = totals.from.addDays(days - 1);
    totals.perDay.assign(static_cast<std::size_t>(days), 3);
    const std::vector<ChartBar> bars = dayBars(totals);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter page(&buffer);
    page.setResolution(72);
    QFont font(QStringLiteral("Sans"));
    font.setPointSizeF(8);
    const QFontMetricsF metrics = onThePage ? QFontMetricsF(font, &page) : QFontMetricsF(QFont());
    const std::vector<QRectF> places = barLabelPlaces(metrics, width, bars);
    QCOMPARE(places.size(), bars.size());
    std::vector<std::size_t> labelled;
    for (std::size_t i = 0; i < places.size(); ++i)
        if (!places[i].isNull())
            labelled.push_back(i);
    QVERIFY(!labelled.empty());
    QCOMPARE(labelled.front(), std::size_t(0));
    const std::size_t step = labelled.size() > 1 ? labelled[1] : bars.size();
    const double slot = width / static_cast<double>(bars.size());
    for (std::size_t k = 0; k < labelled.size(); ++k) {
        const std::size_t i = labelled[k];
        const QString where = QStringLiteral("%1 (day %2)").arg(bars[i].label).arg(i);
        QCOMPARE(i, k * step);
        QVERIFY2(places[i].left() >= 0 && places[i].right() <= width, qPrintable(where));
        QVERIFY2(places[i].width() >= metrics.horizontalAdvance(bars[i].label), qPrintable(where));
        const double centre = slot * (static_cast<double>(i) + 0.5);
        QVERIFY2(places[i].left() <= centre && centre <= places[i].right(), qPrintable(where));
        if (k > 0)
            QVERIFY2(places[i].left() >= places[labelled[k - 1]].right() + 2, qPrintable(where));
    }
    // Not thinned further than needed: the labels of every step-1-th day would come closer than
    // a character's width.
    if (step > 1) {
        double lastRight = -width;
        bool apart = true;
        for (std::size_t i = 0; i < bars.size(); i += step - 1) {
            const double textWidth = metrics.horizontalAdvance(bars[i].label);
            const double left = std::clamp(slot * (static_cast<double>(i) + 0.5) - textWidth / 2,
                                           0.0, width - textWidth);
            apart = apart && left >= lastRight + metrics.averageCharWidth();
            lastRight = left + textWidth;
        }
        QVERIFY(!apart);
    }
}

// On the printed page the day chart's dates of 48 days stand whole and apart within the margins.
void EvaluationReportTest::dayAxisOnThePage()
{
    Evaluation evaluation;
    evaluation.days.from = QDate(2026, 10, 14);
    evaluation.days.to = QDate(2026, 11, 30);
    evaluation.days.perDay.assign(48, 12);
    const QString path = m_temporary.filePath("days.pdf");
    writeReport(path, evaluation, "Tage", ReportMapOutlines());
    static const QRegularExpression date(QStringLiteral("^\\d\\d\\.\\d\\d\\.$"));
    std::vector<QRectF> labels;
    for (const auto &[text, box] : wordsOnPage(path)) {
        if (!date.match(text).hasMatch())
            continue;
        QVERIFY2(printArea.contains(box), qPrintable(text));
        QVERIFY2(QDate::fromString(text + "2026", "dd.MM.yyyy").isValid(), qPrintable(text));
        for (const QRectF &other : labels)
            QVERIFY2(!other.intersects(box), qPrintable(text));
        labels.push_back(box);
    }
    QVERIFY2(labels.size() >= 6, qPrintable(QString::number(labels.size())));
}

QTEST_MAIN(EvaluationReportTest)
#include "tst_evaluationreport.moc"
