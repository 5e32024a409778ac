#pragma once

#include <optional>

#include <QStringView>

// The one reader of coordinate texts for both map pages: the table keeps coordinates as the
// country file spells them, and a page takes only those that read as decimal numbers.

// Whether a coordinate text is a decimal number: blanks at either end, an optional sign, digits
// and at most one decimal point, at least one digit.
bool isDecimalNumber(QStringView text);

// A coordinate text's value when it is a decimal number as above, else nothing.
std::optional<double> decimalValue(QStringView text);
