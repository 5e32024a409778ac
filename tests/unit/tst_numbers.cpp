// The integer conversion every count goes through, the percentage text, and the numbers and
// counted nouns that the program writes for a person to read.
#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include "tally/Percentage.h"
#include "util/GermanNumbers.h"
#include "util/WholeNumber.h"

class NumbersTest : public QObject
{
    Q_OBJECT

private slots:
    void wholeNumber_data();
    void wholeNumber();
    void percentage_data();
    void percentage();
    void quickPercentageMatchesFullExpansion();
    void germanNumbers_data();
    void germanNumbers();
    void countedNouns_data();
    void countedNouns();
};

// The rows fix toWholeNumber's rules. Leading spaces are allowed, but no tab and nothing trailing.
// There is at most one sign. Decimal digits must stay within the int range. Hex takes a $, x, X,
// 0x or 0X prefix and up to 32 bits, read as a bit pattern and then negated if a minus came first.
void NumbersTest::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "42" << true << 42;
    QTest::newRow("leading blanks") << "   7" << true << 7;
    QTest::newRow("leading tab") << "\t7" << false << 0;
    QTest::newRow("trailing blank") << "7 " << false << 0;
    QTest::newRow("plus") << "+5" << true << 5;
    QTest::newRow("minus") << "-5" << true << -5;
    QTest::newRow("blank after sign") << "- 5" << false << 0;
    QTest::newRow("two signs") << "+-5" << false << 0;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("minus zero") << "-0" << true << 0;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("above max") << "2147483648" << false << 0;
    QTest::newRow("min") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("below min") << "-2147483649" << false << 0;
    // Leading zeros do not count towards overflow: 22 characters still give 12.
    QTest::newRow("huge with leading zeros") << "0000000000000000000012" << true << 12;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("decimal comma") << "1,5" << false << 0;
    QTest::newRow("letters") << "12a" << false << 0;
    QTest::newRow("dollar hex") << "$1F" << true << 31;
    QTest::newRow("x hex") << "x10" << true << 16;
    QTest::newRow("X hex") << "Xff" << true << 255;
    QTest::newRow("0x hex") << "0x7FFFFFFF" << true << 2147483647;
    QTest::newRow("0X hex") << "0X10" << true << 16;
    // All 32 bits read as -1, and the sign bit alone as the smallest int.
    QTest::newRow("all bits") << "$FFFFFFFF" << true << -1;
    QTest::newRow("sign bit") << "$80000000" << true << int(-2147483648LL);
    QTest::newRow("negated hex") << "-$10" << true << -16;
    // -$FFFFFFFF negates the pattern -1 and so gives 1.
    QTest::newRow("negated all bits") << "-$FFFFFFFF" << true << 1;
    QTest::newRow("hex leading zeros") << "$000000001" << true << 1;
    // A 33rd bit makes the conversion fail instead of wrapping.
    QTest::newRow("33 bits") << "$100000000" << false << 0;
    QTest::newRow("hex without digits") << "$" << false << 0;
    QTest::newRow("0x without digits") << "0x" << false << 0;
    QTest::newRow("hex bad digit") << "$1G" << false << 0;
    QTest::newRow("hex trailing blank") << "$1 " << false << 0;
    QTest::newRow("blanks before hex") << "  $A" << true << 10;
    QTest::newRow("nine digits") << "999999999" << true << 999999999;
    // Nine or more characters that are no digits must not be multiplied up before the check.
    QTest::newRow("nine letters") << "ungueltig" << false << 0;
    QTest::newRow("nine high units") << QString(9, QChar(0xFFFF)) << false << 0;
    QTest::newRow("digits then letters") << "12345678x" << false << 0;
    // A fullwidth digit one is a Unicode digit but not accepted.
    QTest::newRow("fullwidth digit") << QString::fromUtf16(u"\uFF11") << false << 0;
}

void NumbersTest::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(int, value);
    const auto result = toWholeNumber(text);
    QCOMPARE(result.has_value(), converts);
    // Rows that don't convert hold 0 in the value column, which is not checked.
    if (converts)
        QCOMPARE(*result, value);
}

// The numerator is the count times 100, so numerator divided by divisor is the percentage. It is
// rounded half away from zero to two decimals.
void NumbersTest::percentage_data()
{
    QTest::addColumn<qint64>("numerator");
    QTest::addColumn<qint64>("divisor");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");

    const QString comma = QStringLiteral(",");
    const QString point = QStringLiteral(".");
    QTest::newRow("whole") << qint64(100) << qint64(1) << comma << "100,00";
    QTest::newRow("3.125 goes up") << qint64(100) << qint64(32) << comma << "3,13";
    QTest::newRow("0.625 goes up") << qint64(100) << qint64(160) << comma << "0,63";
    // 20100 / 20000 is exactly 1.005 and must round up to 1,01, which a double holding 1.005 just
    // below its value would not do.
    QTest::newRow("1.005 goes up") << qint64(201 * 100) << qint64(20000) << comma << "1,01";
    QTest::newRow("two thirds") << qint64(200) << qint64(3) << comma << "66,67";
    QTest::newRow("one third") << qint64(100) << qint64(3) << point << "33,33";
    QTest::newRow("point separator") << qint64(300) << qint64(4) << point << "75.00";
    QTest::newRow("below one") << qint64(100) << qint64(400) << comma << "0,25";
    QTest::newRow("tiny") << qint64(100) << qint64(1000000) << comma << "0,00";
    // 100 / 20001 is 0.0049997…, just below half a hundredth, so it stays 0,00.
    QTest::newRow("just below half cent") << qint64(100) << qint64(20001) << comma << "0,00";
    QTest::newRow("negative count") << qint64(-100) << qint64(32) << comma << "-3,13";
    QTest::newRow("negative divisor") << qint64(100) << qint64(-3) << comma << "-33,33";
    QTest::newRow("both negative") << qint64(-100) << qint64(-4) << comma << "25,00";
    // -1 / 1000 is -0.001. It rounds to zero and is written without a minus.
    QTest::newRow("negative rounds to zero") << qint64(-1) << qint64(1000) << comma << "0,00";
    QTest::newRow("above hundred") << qint64(500) << qint64(3) << comma << "166,67";
    // 99999 / 1000 is 99.999; rounding carries into the whole part and gives 100,00.
    QTest::newRow("carry to next integer") << qint64(99999) << qint64(1000) << comma << "100,00";
    // The largest int times 100 is 214748364700, written whole with two zero decimals.
    QTest::newRow("largest count")
        << qint64(2147483647) * 100 << qint64(1) << comma << "214748364700,00";
    // 18 significant digits first: the exact value 1.004999999999999999 becomes
    // 1.00500000000000000, which then rounds up.
    QTest::newRow("18 digits then cut")
        << qint64(1004999999999999999) << qint64(1000000000000000000) << comma << "1,01";
    // And the exact value just below 1.005 that 18 digits still keep below.
    QTest::newRow("below half after 18 digits")
        << qint64(1004999999999) << qint64(1000000000000) << comma << "1,00";
}

void NumbersTest::percentage()
{
    QFETCH(qint64, numerator);
    QFETCH(qint64, divisor);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    // Every row passes an empty first argument and expects a text back.
    const auto text = changedPercentageText(QString(), numerator, divisor, separator);
    QVERIFY(text);
    // Expected texts are written with a comma and switched to the row's separator, so "one third"
    // expects 33.33.
    QCOMPARE(*text, QString(expected).replace(u',', separator));
}

void NumbersTest::quickPercentageMatchesFullExpansion()
{
    QRandomGenerator random(20261217);
    // Mismatches are printed and counted rather than failing at once, so a single run shows all of
    // them before the one comparison at the end.
    const auto compare = [](qint64 numerator, qint64 divisor) {
        const QString quick =
            changedPercentageText(QString(), numerator, divisor, u",").value_or(QString());
        const QString exact = exactPercentageText(numerator, divisor, u",");
        if (quick != exact)
            qWarning() << numerator << "/" << divisor << quick << exact;
        return quick == exact;
    };
    int mismatches = 0;
    for (int i = 0; i < 100000; ++i) {
        // Counts and totals as tables hold them, and now and then the extremes of 64 bits.
        const qint64 count = random.bounded(-5, 3000);
        // Every seventh divisor is negative, with a magnitude from 1 to 1999999.
        const qint64 divisor = (i % 7 == 0 ? -1 : 1) * random.bounded(1, 2000000);
        mismatches += !compare(count * 100, divisor);
        // A numerator just at, below and above a rounding edge of the third decimal, where
        // the quick path has to hand over to the full expansion.
        const qint64 b = random.bounded(1, 1 << 30);
        // (10k + 5) / 1000 is k hundredths plus half a hundredth, so edge over b lies at a
        // rounding edge. Integer division can put edge just below it, and the loop tries two
        // numerators on each side. For example, k = 3 and b = 1000 give edge 35, that is 0.035.
        const qint64 edge = (random.bounded(0, 100000) * 10 + 5) * b / 1000;
        for (qint64 numerator = edge - 2; numerator <= edge + 2; ++numerator)
            mismatches += !compare(numerator, b);
        // Numerators near the largest the quick path takes.
        const qint64 large = (qint64{1} << 50) - random.bounded(0, 1 << 20);
        mismatches += !compare(large, random.bounded(1, 1 << 20));
    }
    QCOMPARE(mismatches, 0);
}

void NumbersTest::germanNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("thousands") << 12345.0 << -1 << "12.345";
    QTest::newRow("decimal comma") << 1234.5 << 1 << "1.234,5";
    // 24.996 rounded to two decimals carries into the whole part and gives 25,00.
    QTest::newRow("rounded") << 24.996 << 2 << "25,00";
}

void NumbersTest::germanNumbers()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    // German whatever the user's locale says.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    // A negative decimals column chooses the whole-number overload, which writes no decimals.
    const QString written = decimals < 0 ? germanNumber(static_cast<std::int64_t>(value))
                                         : germanNumber(value, decimals);
    // The default locale is put back so that later tests keep the one they started with.
    QLocale::setDefault(before);
    QCOMPARE(written, text);
}

void NumbersTest::countedNouns_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("withEntries"); // a dative plural
    QTest::addColumn<QString>("countText");   // the count as the table holds it, for a person

    // Only exactly 1 takes the singular. 0 and -1 take the plural given, and thousands are grouped
    // with points.
    QTest::newRow("0") << qint64(0) << "0 Einträge"
                       << "0 Einträgen"
                       << "0";
    QTest::newRow("1") << qint64(1) << "1 Eintrag"
                       << "1 Eintrag"
                       << "1";
    QTest::newRow("2") << qint64(2) << "2 Einträge"
                       << "2 Einträgen"
                       << "2";
    QTest::newRow("1499") << qint64(1499) << "1.499 Einträge"
                          << "1.499 Einträgen"
                          << "1.499";
    QTest::newRow("1000000") << qint64(1000000) << "1.000.000 Einträge"
                             << "1.000.000 Einträgen"
                             << "1.000.000";
    QTest::newRow("-1") << qint64(-1) << "-1 Einträge"
                        << "-1 Einträgen"
                        << "-1";
}

void NumbersTest::countedNouns()
{
    QFETCH(qint64, count);
    QFETCH(QString, entries);
    QFETCH(QString, withEntries);
    QFETCH(QString, countText);
    QCOMPARE(counted(count, u"Eintrag", u"Einträge"), entries);
    QCOMPARE(counted(count, u"Eintrag", u"Einträgen"), withEntries);
    // A count text that is a whole number is grouped the same way as counted() groups it.
    QCOMPARE(germanCountText(QString::number(count)), countText);
    // A count text that is no whole number is shown as it stands.
    QCOMPARE(germanCountText(QStringLiteral("1,5")), QStringLiteral("1,5"));
}

QTEST_GUILESS_MAIN(NumbersTest)
#include "tst_numbers.moc"
