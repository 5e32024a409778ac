// A sheet with a date column through the import: each entry counts on its own day in the
// journal, rows without a readable date at the import's time, and undo takes it all back, in
// the same run and after a restart.
#include <QDir>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "io/SheetColumns.h"
#include "io/SheetReader.h"
#include "session/TallySession.h"
#include "session/Workbooks.h"
#include "support/CountryFixtures.h"
#include "support/FakePlatform.h"
#include "support/JournalFixtures.h"
#include "support/WorkbookZip.h"
#include "util/Errors.h"

namespace {

// Codes and their date cells: three days as a spreadsheet date (one with its time) or as text,
// then an empty and an unreadable date cell.
ZipEntries datedXlsx()
{
    const QByteArray rows =
        "<row r=\"1\"><c t=\"inlineStr\"><is><t>PLZ</t></is></c>"
        "<c t=\"inlineStr\"><is><t>Datum</t></is></c></row>"
        "<row r=\"2\"><c><v>10115</v></c><c s=\"1\"><v>45352</v></c></row>"
        "<row r=\"3\"><c><v>10117</v></c><c s=\"2\"><v>45353.375</v></c></row>"
        "<row r=\"4\"><c><v>10115</v></c><c t=\"inlineStr\"><is><t>03.03.2024 18:30</t></is>"
        "</c></row>"
        "<row r=\"5\"><c><v>10119</v></c><c t=\"inlineStr\"><is><t>2024-03-02</t></is></c></row>"
        "<row r=\"6\"><c><v>80331</v></c></row>"
        "<row r=\"7\"><c><v>80331</v></c><c t=\"inlineStr\"><is><t>31.02.2024</t></is></c></row>";
    ZipEntries entries = xlsxEntries({{}, rows});
    // Cell format 1 shows a date, 2 a date and time (built-in formats 14 and 22).
    entries.append({QStringLiteral("xl/styles.xml"),
                    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                    "main\"><cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
                    "<xf numFmtId=\"22\"/></cellXfs></styleSheet>"});
    return entries;
}

QByteArray odsCell(const QByteArray &attributes, const QByteArray &shown)
{
    return "<table:table-cell " + attributes + "><text:p>" + shown + "</text:p></table:table-cell>";
}

QByteArray odsRow(const QByteArray &code, const QByteArray &date)
{
    return "<table:table-row>" +
           odsCell("office:value-type=\"float\" office:value=\"" + code + '"', code) + date +
           "</table:table-row>";
}

// The same rows as an .ods, its dates as date values.
ZipEntries datedOds()
{
    const QByteArray rows =
        "<table:table table:name=\"Kunden\"><table:table-row>" +
        odsCell("office:value-type=\"string\"", "PLZ") +
        odsCell("office:value-type=\"string\"", "Datum") + "</table:table-row>" +
        odsRow("10115",
               odsCell("office:value-type=\"date\" office:date-value=\"2024-03-01\"", "01.03.24")) +
        odsRow("10117",
               odsCell("office:value-type=\"date\" office:date-value=\"2024-03-02T09:00:00\"",
                       "02.03.24 09:00")) +
        odsRow("10115", odsCell("office:value-type=\"string\"", "03.03.2024 18:30")) +
        odsRow("10119", odsCell("office:value-type=\"string\"", "2024-03-02")) +
        odsRow("80331", QByteArray()) +
        odsRow("80331", odsCell("office:value-type=\"string\"", "31.02.2024")) + "</table:table>";
    return odsEntries({{}, rows});
}

// Entries per day, all countries together.
QMap<QDate, qint64> perDay(const TimeCounts &counts)
{
    QMap<QDate, qint64> days;
    for (const DayCount &day : counts.perDay)
        days[day.day] += day.entries;
    days.removeIf([](const auto &day) { return day.value() == 0; });
    return days;
}

} // namespace

class SheetDatesImportTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    FakePlatform m_platform;

    // With places, 10115 and 10117 lie at one place: the import joins them in one row.
    std::unique_ptr<TallySession> start(bool places)
    {
        auto session = std::make_unique<TallySession>(
            places ? m_dir.filePath("program/") : QString("/nonexistent/"), m_platform);
        session->openJournal("Kasse");
        try {
            session->restore();
        } catch (const FileError &) {
        }
        return session;
    }

    static QMap<QDate, qint64> expectedDays()
    {
        return {{QDate(2024, 3, 1), 1},
                {QDate(2024, 3, 2), 2},
                {QDate(2024, 3, 3), 1},
                {QDate::currentDate(), 2}};
    }

    static TimeCounts timeCountsOf(const TallySession &session)
    {
        return session.timeCounts(QDate(2024, 1, 1), QDate::currentDate());
    }

private slots:
    void init()
    {
        QDir(m_dir.filePath("data")).removeRecursively();
        m_platform = FakePlatform();
        m_platform.dataFolder = m_dir.filePath("data");
    }

    void eachEntryOnItsDay_data()
    {
        QTest::addColumn<bool>("ods");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("places");
        QTest::newRow("xlsx") << false << false << false;
        QTest::newRow("ods") << true << false << false;
        QTest::newRow("xlsx, undone after a restart") << false << true << false;
        QTest::newRow("ods, undone after a restart") << true << true << false;
        QTest::newRow("xlsx, codes joined at a place") << false << false << true;
        QTest::newRow("ods, codes joined, after a restart") << true << true << true;
    }

    void eachEntryOnItsDay()
    {
        QFETCH(bool, ods);
        QFETCH(bool, restart);
        QFETCH(bool, places);
        QVERIFY(writeCountryFixtures(m_dir.filePath("program/")));
        const QString path =
            m_dir.filePath(ods ? QString("besucher.ods") : QString("besucher.xlsx"));
        QVERIFY(writeZipEntries(path, ods ? datedOds() : datedXlsx()));
        const std::vector<SheetRow> rows = SheetReader(path).readRows(0);
        SheetImportChoice choice = guessSheetColumns(rows);
        QCOMPARE(choice.codeColumn, 0);
        QCOMPARE(choice.dateColumn, 1); // "Datum", holding dates

        auto session = start(places);
        session->enter("10115"); // typed today, before the import
        const ImportResult result = importSheetRows(*session, rows, choice);
        QCOMPARE(result.failure, ImportResult::Failure::None);
        QCOMPARE(result.summary.rows, 6);
        QCOMPARE(result.summary.withoutDate, 2);
        QVERIFY2(summaryText(result.summary).contains(", 2 ohne lesbares Datum"),
                 qPrintable(summaryText(result.summary)));
        QCOMPARE(session->table().totalCount(), 7);
        QCOMPARE(session->table().rows().front().PLZ,
                 QString::fromLatin1(places ? "10115,10117" : "10115"));
        QMap<QDate, qint64> days = expectedDays();
        days[QDate::currentDate()] += 1; // the typed entry
        QCOMPARE(perDay(timeCountsOf(*session)), days);
        // Saturday 2 March 2024, 9 o'clock: the time of day comes along.
        QCOMPARE(timeCountsOf(*session).perWeekdayHour[5][9], 1);

        // The journal still explains the table, a row renamed by a joined code too.
        QCOMPARE(journalfixtures::countsOf(session->journal()->sums()),
                 journalfixtures::countsOf(session->table().rows()));
        // Each line of the view for other tools shows its own time: the rows' times, and the
        // import's for the rows without one.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "lines");
            db.setDatabaseName(session->journal()->path());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("SELECT DISTINCT time FROM journal_lines WHERE kind = 'import'"));
            QSet<QDateTime> times;
            while (query.next())
                times.insert(QDateTime::fromString(query.value(0).toString(), Qt::ISODate));
            const QSet<QDateTime> dated{QDateTime(QDate(2024, 3, 1), QTime(12, 0)),
                                        QDateTime(QDate(2024, 3, 2), QTime(9, 0)),
                                        QDateTime(QDate(2024, 3, 2), QTime(12, 0)),
                                        QDateTime(QDate(2024, 3, 3), QTime(18, 30))};
            QCOMPARE(times.size(), dated.size() + 1);
            for (const QDateTime &time : times)
                QVERIFY2(dated.contains(time) || time.date() == QDate::currentDate(),
                         qPrintable(time.toString(Qt::ISODate)));
        }
        QSqlDatabase::removeDatabase("lines");

        if (restart) {
            session.reset();
            session = start(places);
            QCOMPARE(perDay(timeCountsOf(*session)), days);
        }
        // One undo step takes the whole import back, day by day.
        QVERIFY(session->canUndo());
        session->undo();
        QCOMPARE(session->table().totalCount(), 1);
        QCOMPARE(journalfixtures::countsOf(session->journal()->sums()),
                 journalfixtures::countsOf(session->table().rows()));
        const QMap<QDate, qint64> typedOnly{{QDate::currentDate(), 1}};
        QCOMPARE(perDay(timeCountsOf(*session)), typedOnly);
        // And redo brings it back on its days.
        session->redo();
        QCOMPARE(session->table().totalCount(), 7);
        QCOMPARE(perDay(timeCountsOf(*session)), days);
    }
};

QTEST_GUILESS_MAIN(SheetDatesImportTest)
#include "tst_sheetdatesimport.moc"
