#pragma once

#include <optional>

#include <QStringView>

// Reads a count text as a signed 32-bit whole number, the one conversion every count goes
// through: optional leading blanks, an optional sign, then decimal digits in range, or a
// hexadecimal number after "$", "x", "X", "0x" or "0X" of at most 32 bits read as two's
// complement ($FFFFFFFF is -1). Nothing may follow. Returns nothing for "no whole number".
std::optional<qint32> toWholeNumber(QStringView text);
