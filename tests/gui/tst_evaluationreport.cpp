// The printed page of the Auswertung, read back with pdftotext, and `--report`/`--export` run as
// a separate program without a display while another copy holds the lock.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/EvaluationReport.h"
#include "app/SingleInstance.h"
#include "geo/PlaceIndex.h"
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

} // namespace

class EvaluationReportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onePageWithItsTexts_data();
    void onePageWithItsTexts();
    void commandLineWithoutDisplay();

private:
    QTemporaryDir m_temporary;
};

void EvaluationReportTest::initTestCase()
{
    QVERIFY(m_temporary.isValid());
    QVERIFY(writeCountryFixtures(m_temporary.filePath("program/")));
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
        QStandardPaths::findExecutable("pdfinfo").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

void EvaluationReportTest::onePageWithItsTexts_data()
{
    QTest::addColumn<int>("extraRows");
    QTest::newRow("small tally") << 0;
    QTest::newRow("2000 rows") << 2000;
}

void EvaluationReportTest::onePageWithItsTexts()
{
    QFETCH(int, extraRows);
    PlaceIndex places(m_temporary.filePath("program/"));
    TimeCounts times;
    times.from = QDate(2026, 12, 1);
    times.to = QDate(2026, 12, 17);
    times.perDay = {{QDate(2026, 12, 3), "DE", 9}};
    times.withoutTime = 14;
    const Evaluation evaluation =
        evaluate(fixtureRows(extraRows), places, findStandort(places, "01067", 0), times,
                 QDate(2026, 12, 17));
    QCOMPARE(defaultReportTitle(evaluation),
             "Besucherherkunft – 01067 Dresden – 01.12.2026–17.12.2026");
    const QString path = m_temporary.filePath("report.pdf");
    writeReport(path, evaluation, "Besucher im Advent");
    const QString info = run("pdfinfo", {path});
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
    QVERIFY2(info.contains("595 x 842 pts (A4)"), qPrintable(info));
    const QString text = run("pdftotext", {"-layout", path, "-"});
    for (const char *expected :
         {"Besucher im Advent", "Orte", "Dresden", "München", "Regionen", "Sachsen",
          "ohne Zuordnung", "Entfernung von 01067 Dresden", "100–250 km", "über 250 km",
          "Einträge pro Tag, 01.12.2026–17.12.2026", "9 Einträge im Zeitraum",
          "14 Einträge ohne Zeit"})
        QVERIFY2(
            text.contains(QString::fromUtf8(expected)),
            qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(QString::fromUtf8(expected), text)));
    // Only the 15 largest places are listed: six of the fixture, then nine of the rest.
    QCOMPARE(text.count(QRegularExpression("\\b3\\d{4}\\b")), extraRows > 0 ? 9 : 0);
}

void EvaluationReportTest::commandLineWithoutDisplay()
{
    // The program in a folder of its own, beside the fixture country files.
    const QString program = m_temporary.filePath("program/brivola");
    QFile::remove(program);
    QVERIFY(QFile::copy(BRIVOLA_EXECUTABLE, program));
    const QString home = m_temporary.filePath("home");
    const QString data = home + "/.local/share/Quarnet/Brivola";
    QVERIFY(QDir().mkpath(data) && QDir().mkpath(home + "/.config"));
    const QString save = data + "/plzsave2.dat";
    saveTallyFile(save, fixtureRows(0));
    QFile settings(home + "/.config/brivola.ini");
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Auswertung]\nStandort=01067\nStandortLand=DE\n");
    settings.close();
    QFile saved(save);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();
    // A running copy holds the lock.
    SingleInstance running(data + '/');
    QCOMPARE(running.claim(), SingleInstance::Claim::Claimed);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert("HOME", home);
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    const auto brivola = [&](const QStringList &arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(5000);
            return -1;
        }
        return process.exitCode();
    };
    const QString pdf = m_temporary.filePath("cli.pdf");
    QCOMPARE(brivola({"--report", pdf, "--from", "2026-12-01", "--to", "2026-12-17"}), 0);
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    QVERIFY2(text.contains("Besucherherkunft – 01067 Dresden – 01.12.2026–17.12.2026"),
             qPrintable(text));
    QVERIFY2(text.contains("Köln") && text.contains("23 Einträge ohne Zeit"), qPrintable(text));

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
    QCOMPARE(brivola({"--report", pdf, "--from", "2026-12-01", "--to", "2026-12-17"}), 0);
    QVERIFY2(run("pdftotext", {"-layout", pdf, "-"}).contains("23 Einträge ohne Zeit"),
             qPrintable(pdf));
    QVERIFY(QFile::remove(data + "/journal.sqlite"));

    // A journal: the save file's 23 entries before it, then 2 for Dresden on 5 December.
    {
        Journal journal(data + "/journal.sqlite", "Kasse",
                        [] { return QDateTime(QDate(2026, 12, 5), QTime(10, 30)); });
        journal.checkSaveFile(fixtureRows(0), before);
        std::vector<TallyRow> rows = fixtureRows(0);
        rows[0].Anzahl = "9";
        saveTallyFile(save, rows);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray after = saved.readAll();
        saved.close();
        journal.begin(ChangeKind::Entry, {{"01067", "DE", "Dresden", "51.0493", "13.7381", 2}},
                      after, "Eingabe von 01067");
        journal.saved();
    }
    QFile journalFile(data + "/journal.sqlite");
    QVERIFY(journalFile.open(QIODevice::ReadOnly));
    const QByteArray journalBytes = journalFile.readAll();
    journalFile.close();
    QCOMPARE(brivola({"--report", pdf, "--from", "2026-12-01", "--to", "2026-12-17"}), 0);
    const QString timed = run("pdftotext", {"-layout", pdf, "-"});
    QVERIFY2(timed.contains("2 Einträge im Zeitraum; 23 Einträge ohne Zeit") &&
                 timed.contains("05.12."),
             qPrintable(timed));
    QVERIFY(journalFile.open(QIODevice::ReadOnly));
    QCOMPARE(journalFile.readAll(), journalBytes);
    // SQLite's side files of a reader may stay, but its write-ahead log holds nothing.
    QFile log(data + "/journal.sqlite-wal");
    QVERIFY(!log.exists() || log.size() == 0);
    QVERIFY(!QFileInfo::exists(data + "/journal.sqlite-journal"));
}

QTEST_MAIN(EvaluationReportTest)
#include "tst_evaluationreport.moc"
