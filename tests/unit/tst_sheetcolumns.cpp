// Which columns a sheet import reads, and what each row enters.
#include <QTest>

#include "io/SheetColumns.h"
#include "support/SheetNotation.h"

// Registering the type lets QTest::addColumn and QFETCH carry a whole SheetImportChoice as one
// data column.
Q_DECLARE_METATYPE(SheetImportChoice)

class SheetColumnsTest : public QObject
{
    Q_OBJECT

private slots:
    void guess_data();
    void guess();
    void entry_data();
    void entry();
    void summary();
};

void SheetColumnsTest::guess_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<SheetImportChoice>("expected");
    // Builds the expected guess. A column of -1 is one the guess leaves unset, and the date column
    // defaults to -1 because most rows expect none.
    const auto choice = [](int code, int count, int country, bool header, int date = -1) {
        SheetImportChoice c;
        c.codeColumn = code;
        c.countColumn = count;
        c.countryColumn = country;
        c.firstRowIsHeader = header;
        c.dateColumn = date;
        return c;
    };
    // Known header names find the code in column 0 and the country in column 2. The header row is
    // recognised, so firstRowIsHeader is true.
    QTest::newRow("PLZ | Ort | Land")
        << QStringList{"PLZ|Ort|Land", "01067|Dresden|DE", "1010|Wien|AT"}
        << choice(0, -1, 2, true);
    // The names can stand in any column: Postleitzahl finds the code in column 1 and Anzahl finds
    // the count in column 2.
    QTest::newRow("header names in other columns")
        << QStringList{"Name|Postleitzahl|Anzahl", "Meier|#1067|#2", "Huber|#80331|#1"}
        << choice(1, 2, -1, true);
    // No first line names anything, so the columns come from the values. Numbers in column 1 give
    // the code, and D, A, CH and Schweiz in column 2 give the country.
    QTest::newRow("no header, codes by content")
        << QStringList{"Meier|#1067|D", "Huber|#80331|A", "Kunz|#8001|CH", "Gut|#4051|Schweiz"}
        << choice(1, -1, 2, false);
    // Unknown header names still count as a header, and the code column is found from the numbers
    // beneath them.
    QTest::newRow("header of unknown names")
        << QStringList{"Kunde|Zahl", "Meier|10115", "Huber|80331"} << choice(1, -1, -1, true);
    // Day numbers of this decade have five digits, as codes do.
    QTest::newRow("no header, dates before the codes")
        << QStringList{"@46001|#80331", "@46002|#1067", "@46003|#8001", "@46004|#4051"}
        << choice(1, -1, -1, false);
    // A Datum header over a day number, a German date and an ISO date with time makes column 1 the
    // date column.
    QTest::newRow("Datum holding dates")
        << QStringList{"PLZ|Datum", "10115|@46001", "80331|01.12.2025", "1010|2025-12-02 10:30"}
        << choice(0, -1, -1, true, 1);
    // The date column may come before the code column. Its index is independent of the code's.
    QTest::newRow("Date holding day numbers, after the code")
        << QStringList{"Ort|Date|PLZ", "Berlin|@46001|10115", "Wien|@46002|1010"}
        << choice(2, -1, -1, true, 1);
    // With only one readable date under Datum, the column is not taken as dates.
    QTest::newRow("Datum holding no dates")
        << QStringList{"PLZ|Datum", "10115|gestern", "80331|heute", "1010|01.12.2025"}
        << choice(0, -1, -1, true);
    // Readable dates alone are not enough: without a date header there is no date column.
    QTest::newRow("dates without a date header")
        << QStringList{"PLZ|Wann", "10115|@46001", "80331|01.12.2025"} << choice(0, -1, -1, true);
    // An empty sheet still yields the defaults, with the code in column 0 and a header row.
    QTest::newRow("empty sheet") << QStringList{} << choice(0, -1, -1, true);
}

void SheetColumnsTest::guess()
{
    QFETCH(QStringList, lines);
    QFETCH(SheetImportChoice, expected);
    // Only the five guessed fields are compared, field by field, so a mismatch names the field.
    const SheetImportChoice guessed = guessSheetColumns(sheetRowsOf(lines));
    QCOMPARE(guessed.codeColumn, expected.codeColumn);
    QCOMPARE(guessed.countColumn, expected.countColumn);
    QCOMPARE(guessed.countryColumn, expected.countryColumn);
    QCOMPARE(guessed.firstRowIsHeader, expected.firstRowIsHeader);
    QCOMPARE(guessed.dateColumn, expected.dateColumn);
}

void SheetColumnsTest::entry_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("code"); // empty: skipped
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("country");
    // Country indices in these rows are 0 for Germany, 1 for Austria and 2 for Switzerland, as DE,
    // A and FL show.
    QTest::newRow("text keeps its zeros") << "01067|2|DE"
                                          << "01067" << 2 << 0;
    // A cell written with # is read as a number, so its lost leading zero is restored per country.
    // 1067 in Germany becomes 01067, and 10 in Austria becomes 0010.
    QTest::newRow("number padded to five in Germany") << "#1067|1|D"
                                                      << "01067" << 1 << 0;
    QTest::newRow("number padded to four in Austria") << "#10|1|A"
                                                      << "0010" << 1 << 1;
    QTest::newRow("text is not padded") << "1067|1|DE"
                                        << "1067" << 1 << 0;
    // An empty country cell takes the country passed to sheetEntry, here 2.
    QTest::newRow("no country: the chosen one") << "#8001|1|"
                                                << "8001" << 1 << 2;
    QTest::newRow("Österreich") << "1010|3|österreich"
                                << "1010" << 3 << 1;
    QTest::newRow("Liechtenstein counts as Swiss") << "9490|1|FL"
                                                   << "9490" << 1 << 2;
    QTest::newRow("count stored as number") << "#80331|#4|Deutschland"
                                            << "80331" << 4 << 0;
    // A row is skipped when its country is unknown, its count is not a whole number above 0, its
    // code is empty or it lacks a column.
    QTest::newRow("unknown country") << "75001|1|Frankreich"
                                     << "" << 0 << 0;
    QTest::newRow("count no whole number") << "10115|zwei|DE"
                                           << "" << 0 << 0;
    QTest::newRow("count zero") << "10115|0|DE"
                                << "" << 0 << 0;
    QTest::newRow("empty count") << "10115||DE"
                                 << "" << 0 << 0;
    QTest::newRow("no code") << "|1|DE"
                             << "" << 0 << 0;
    QTest::newRow("row shorter than the columns") << "10115"
                                                  << "" << 0 << 0;
}

void SheetColumnsTest::entry()
{
    QFETCH(QString, line);
    QFETCH(QString, code);
    QFETCH(int, count);
    QFETCH(int, country);
    SheetImportChoice choice;
    choice.codeColumn = 0;
    choice.countColumn = 1;
    choice.countryColumn = 2;
    // sheetRowsOf yields one row for the one line, so front() is that row.
    const SheetEntry entry = sheetEntry(sheetRowsOf({line}).front(), choice, 2);
    // Only entries that are not skipped carry meaningful code, count and country, so those are
    // checked only then.
    QCOMPARE(entry.skipped, code.isEmpty());
    if (!entry.skipped) {
        QCOMPARE(entry.code, code);
        QCOMPARE(entry.count, count);
        QCOMPARE(entry.country, country);
    }
}

// Numbers are grouped with a dot per thousand, and a single entry reads Eintrag rather than
// Einträge. Fields left unset print as 0.
void SheetColumnsTest::summary()
{
    ImportSummary museum;
    museum.rows = 1213;
    museum.counted = 1200;
    museum.withoutCoordinates = 13;
    museum.entries = 1499;
    QCOMPARE(
        summaryText(museum),
        QString("1.213 Zeilen, 1.499 Einträge: 1.200 mit Koordinaten, 13 ohne, 0 übersprungen"));
    ImportSummary stopped;
    stopped.rows = 3;
    stopped.counted = 1;
    stopped.entries = 1;
    // A cancelled import appends (abgebrochen) to the same text.
    stopped.cancelled = true;
    QCOMPARE(
        summaryText(stopped),
        QString("3 Zeilen, 1 Eintrag: 1 mit Koordinaten, 0 ohne, 0 übersprungen (abgebrochen)"));
}

QTEST_GUILESS_MAIN(SheetColumnsTest)
#include "tst_sheetcolumns.moc"
