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

// .xlsx: the zero padding of each cell format (cellXfs) of a styles part.
std::vector<int> readZeroPads(QXmlStreamReader &xml);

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
