// The dates of a sheet's date column: every form a sheet writes them in, and the texts and cells
// that are no date.
#include <QTest>

#include "io/SheetDates.h"

class SheetDatesTest : public QObject
{
    Q_OBJECT

private slots:
    void textDates_data();
    void textDates();
    void cellDates_data();
    void cellDates();
};

namespace {

// A fixed today makes the future checks independent of the clock. 17.12.2026 is accepted, while
// 18.12.2026 and 2027-01-01 are refused.
const QDate today(2026, 12, 17);

} // namespace

void SheetDatesTest::textDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: no date

    // A default QDateTime is invalid and marks text that must yield no date.
    const QDateTime none;
    const auto at = [](int y, int m, int d, int h, int min, int s = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s));
    };
    // A date without a time is placed at noon.
    QTest::newRow("German date at noon") << "01.03.2024" << at(2024, 3, 1, 12, 0);
    QTest::newRow("German date one-digit") << "1.3.2024" << at(2024, 3, 1, 12, 0);
    QTest::newRow("German with minutes") << "02.03.2024 09:45" << at(2024, 3, 2, 9, 45);
    QTest::newRow("German with seconds") << "02.03.2024 23:59:58" << at(2024, 3, 2, 23, 59, 58);
    QTest::newRow("ISO date at noon") << "2024-03-03" << at(2024, 3, 3, 12, 0);
    QTest::newRow("ISO with T") << "2024-03-03T08:05" << at(2024, 3, 3, 8, 5);
    QTest::newRow("ISO with T and seconds") << "2024-03-03T08:05:09" << at(2024, 3, 3, 8, 5, 9);
    QTest::newRow("ISO with blank") << "2024-03-03 17:30:00" << at(2024, 3, 3, 17, 30);
    QTest::newRow("blanks around") << "  29.02.2024 " << at(2024, 2, 29, 12, 0);
    QTest::newRow("today") << "17.12.2026" << at(2026, 12, 17, 12, 0);
    QTest::newRow("first day of 1900") << "1900-01-01" << at(1900, 1, 1, 12, 0);

    QTest::newRow("empty") << "" << none;
    QTest::newRow("words") << "gestern" << none;
    QTest::newRow("no such day") << "31.02.2024" << none;
    QTest::newRow("no leap day") << "29.02.2023" << none;
    QTest::newRow("month 13") << "2024-13-01" << none;
    QTest::newRow("hour 24") << "01.03.2024 24:00" << none;
    QTest::newRow("minute 60") << "2024-03-01T10:60" << none;
    // Each of these rows breaks one form rule: hours need minutes, years need four digits, there
    // are no slashes, no zone, a T only in the ISO form and no trailing words.
    QTest::newRow("time without minutes") << "01.03.2024 10" << none;
    QTest::newRow("two-digit year") << "01.03.24" << none;
    QTest::newRow("American order") << "03/01/2024" << none;
    QTest::newRow("ISO with zone") << "2024-03-01T10:00:00Z" << none;
    QTest::newRow("German with T") << "01.03.2024T10:00" << none;
    QTest::newRow("trailing text") << "01.03.2024 abends" << none;
    QTest::newRow("tomorrow") << "18.12.2026" << none;
    QTest::newRow("next year") << "2027-01-01" << none;
    // 1900-01-01 is the earliest date read. One day earlier is refused.
    QTest::newRow("before 1900") << "31.12.1899" << none;
    // A bare number in text is no date. Only a cell's stored day number is read as one.
    QTest::newRow("day number as text") << "45352" << none;
}

void SheetDatesTest::textDates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> read = dateOfText(text, today);
    QCOMPARE(read.has_value(), expected.isValid());
    if (read)
        QCOMPARE(*read, expected);
}

void SheetDatesTest::cellDates_data()
{
    QTest::addColumn<double>("dayNumber"); // below 0: the cell's text alone
    QTest::addColumn<bool>("from1904");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    const QDateTime none;
    const auto at = [](int y, int m, int d, int h, int min, int s = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s));
    };
    // The spreadsheet's own date wins over the text it shows.
    QTest::newRow("day number, whole") << 45352.0 << false << "01.03." << at(2024, 3, 1, 12, 0);
    // The fraction is the time of day: 0.75 of a day is 18:00.
    QTest::newRow("day number with time") << 45352.75 << false << "" << at(2024, 3, 1, 18, 0);
    // Rounding to the millisecond lands this on the next midnight, since 0.00000001 day is about
    // 0.86 ms.
    QTest::newRow("day number, a breath before midnight")
        << 45352.99999999 << false << "" << at(2024, 3, 2, 0, 0);
    QTest::newRow("day 1 is 1900-01-01") << 1.0 << false << "" << at(1900, 1, 1, 12, 0);
    QTest::newRow("day 59, before the leap day that was not")
        << 59.0 << false << "" << at(1900, 2, 28, 12, 0);
    // Day 60 is the 29 February 1900 that the spreadsheet counts but the calendar lacks, so it
    // yields no date. Day 61 is then 1 March.
    QTest::newRow("day 60, the leap day that was not") << 60.0 << false << "" << none;
    QTest::newRow("day 61") << 61.0 << false << "" << at(1900, 3, 1, 12, 0);
    // The 1904 count starts 1462 days later, so 43890 + 1462 = 45352 gives the same 1 March 2024.
    QTest::newRow("1904 epoch") << 43890.0 << true << "" << at(2024, 3, 1, 12, 0);
    // 0.5 is a time of day with no date, so it yields none.
    QTest::newRow("time of day only") << 0.5 << false << "" << none;
    // 46400 falls in January 2027, after the fixed today (day 46373).
    QTest::newRow("in the future") << 46400.0 << false << "" << none;
    // The day number has no valid date, so the cell falls back to the text 1e+300, which reads as
    // no date either.
    QTest::newRow("beyond any calendar") << 1e300 << false << "" << none;
    QTest::newRow("text cell") << -1.0 << false << "2024-03-01" << at(2024, 3, 1, 12, 0);
    QTest::newRow("text cell unreadable") << -1.0 << false << "bald" << none;
}

void SheetDatesTest::cellDates()
{
    QFETCH(double, dayNumber);
    QFETCH(bool, from1904);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    // The second argument is set only for rows that carry a day number. A negative value stands
    // for a plain text cell.
    SheetCell cell(text, dayNumber >= 0);
    if (dayNumber >= 0) {
        cell.date = dateOfDayNumber(dayNumber, from1904);
        // A day number outside the calendar is no date, and the cell falls back to its text.
        if (!cell.date.isValid())
            cell.text = QStringLiteral("%1").arg(dayNumber);
    }
    // A valid stored date wins over the cell's text: in the whole-day row, the partial text 01.03.
    // still gives the full date.
    const std::optional<QDateTime> read = dateOfCell(cell, today);
    QCOMPARE(read.has_value(), expected.isValid());
    if (read)
        QCOMPARE(*read, expected);
}

QTEST_GUILESS_MAIN(SheetDatesTest)
#include "tst_sheetdates.moc"
