#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringView>

#include "io/ImportSummary.h"
#include "io/SheetReader.h"

// Which columns of a sheet the import reads, as the sheet import dialog edits it.
struct SheetImportChoice
{
    int sheet = 0;
    int codeColumn = 0;
    int countColumn = -1;   // -1: each row counts once
    int countryColumn = -1; // -1: every row takes the chosen country
    int dateColumn = -1;    // -1: every row counts at the import's time
    bool firstRowIsHeader = true;

    friend bool operator==(const SheetImportChoice &, const SheetImportChoice &) = default;
};

// The columns guessed from a sheet's first rows: the code column by its header ("PLZ",
// "Postleitzahl", …) or else by the share of four- and five-digit values; count and country
// columns by their header or, for the country, by values such as DE, A, Schweiz; the date column
// by its header ("Datum", "Date", …) when most of its cells are readable dates. The first row is
// a header when its code cell is no code. The sheet stays as given.
SheetImportChoice guessSheetColumns(const std::vector<SheetRow> &rows, int sheet = 0);

// A country as sheets write it (DE, D, Deutschland, Germany, AT, A, Österreich, CH, Schweiz,
// LI, …; any case) as a country list index: 0 Germany, 1 Austria, 2 Switzerland; -1 when the text
// names none of them.
int countryOfText(QStringView text);

// The number of digits of a country's postal codes (a country list index).
int codeLength(int country);

// What one row of a sheet enters: `code` `count` times in `country`, or nothing (skipped: no
// code, a count that is no whole number above 0, a country the program does not know). A code
// the sheet stored as a number gets the leading zeros of its country's code length back.
// With a date column, `time` is the row's date (dateOfCell); a row whose date cell is empty or
// unreadable has none and `withoutDate` says so: it counts at the import's time.
struct SheetEntry
{
    QString code;
    qint32 count = 1;
    int country = -1;
    bool skipped = false;
    std::optional<QDateTime> time;
    bool withoutDate = false;
};
SheetEntry sheetEntry(const SheetRow &row, const SheetImportChoice &choice, int chosenCountry,
                      QDate today = QDate::currentDate());

// The sheet import says what it did as the CSV import does.
using SheetImportSummary = ImportSummary;
