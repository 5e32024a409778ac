#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QStringView>

#include "io/SheetReader.h"

// The dates of a sheet's date column: when each row's visit was.

// A date written as text: German "TT.MM.JJJJ" or ISO "YYYY-MM-DD", each optionally with a time
// (" HH:MM", " HH:MM:SS"; ISO also "THH:MM[:SS]"). A date without a time stands at 12:00 local
// time of its day. Nothing when the text is no such date, or the date lies after `today` or
// before 1900.
std::optional<QDateTime> dateOfText(QStringView text, QDate today);

// The date of a cell: a spreadsheet's own date (SheetCell::date), else its text read as
// dateOfText reads it; the same limits hold for both.
std::optional<QDateTime> dateOfCell(const SheetCell &cell, QDate today);

// The local date and time of a spreadsheet's day number (.xlsx): days since the workbook's
// epoch (1900: 1 is 1900-01-01, with the spreadsheet's leap day 1900-02-29 as 60; 1904: 0 is
// 1904-01-01), the fraction the time of day; a whole number, a date without a time, stands at
// 12:00. Invalid for numbers outside the calendar.
QDateTime dateOfDayNumber(double dayNumber, bool from1904);

// The local date and time of a date a workbook stores as ISO 8601 (.ods date values, .xlsx date
// cells): "2024-03-01" (at 12:00) or "2024-03-01T10:30:00", fractions of a second left out.
// Invalid when it is neither.
QDateTime dateOfStoredValue(QStringView stored);
