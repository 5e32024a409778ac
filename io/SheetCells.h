#pragma once

#include <vector>

#include <QString>
#include <QStringView>

#include "io/SheetReader.h"

class QXmlStreamReader;

// The cells of the two workbook formats as their XML spells them, for SheetReader.

// A number as the sheet stores it, written as plain decimal text: whole numbers without a
// fraction or exponent (zero-padded to `zeroPad` digits), others with up to 15 significant digits.
QString numberText(QStringView stored, int zeroPad);
// The width of a number format made of zeros only ("00000": 5), else 0.
int zeroPadOf(QStringView formatCode);
// The column index of a cell reference such as "AB12", or -1.
int columnOf(QStringView reference);
// A column's letters as a sheet shows them: 0 is "A", 27 is "AB".
QString columnName(int column);

// Whether a number format shows a date or time ("TT.MM.JJJJ", "yyyy-mm-dd hh:mm"): it names
// days, months, years or hours outside quoted text and brackets.
bool isDateFormat(QStringView formatCode);

// .xlsx: what each cell format (cellXfs) of a styles part does to a number: its zero padding, and
// whether it shows the number as a date.
struct CellFormat
{
    int zeroPad = 0;
    bool isDate = false;
};
std::vector<CellFormat> readCellFormats(QXmlStreamReader &xml);

// .ods: whether the reader stands at the start of a table (a sheet) or of a row.
bool isOdsTable(const QXmlStreamReader &xml);
bool isOdsRow(const QXmlStreamReader &xml);
QString odsTableName(const QXmlStreamReader &xml);
// How often the row at the reader repeats, at most once more than a sheet can have rows.
qsizetype odsRowRepeats(const QXmlStreamReader &xml);
// A row read: its cells, or where it stopped (then the cells are incomplete): the first column
// whose text was longer than allowed, or the row's text all together.
struct OdsRow
{
    SheetRow cells;
    int tooLongColumn = -1;
    bool tooMuchText = false;
};
// Reads the row at the reader to its end: repeated cells written out up to maxColumns, empty
// repeats only counted. Stops at a cell of more than `maxChars` characters, or when the row's
// distinct texts pass `maxRowChars` characters.
OdsRow readOdsRow(QXmlStreamReader &xml, qsizetype maxChars, qsizetype maxRowChars);
