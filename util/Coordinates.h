#pragma once

#include <optional>

#include <QStringView>

// The one reader of coordinate texts: the table keeps coordinates as the country file spells them,
// and the map pages, the place index and the entry take only those that read as decimal numbers.

// Whether a coordinate text is a decimal number: blanks at either end, an optional sign, digits
// and at most one decimal point, at least one digit.
bool isDecimalNumber(QStringView text);

// A coordinate text's value when it is a decimal number as above, else nothing.
std::optional<double> decimalValue(QStringView text);
