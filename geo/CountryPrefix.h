#pragma once

#include <optional>

#include <QString>
#include <QStringView>

// A code as typed at the counter, with what surrounds it taken off.
struct TypedCode
{
    // The country a prefix named (a country list index), or nothing.
    std::optional<int> country;
    // The code after the prefix: trimmed, as the entry takes it.
    QString code;
    // Where the code's characters begin in the text from which the leading blanks were taken:
    // the field counts its five characters from here.
    qsizetype codeStart = 0;
};

// Reads a typed text: leading blanks (characters up to U+0020) are skipped; then a country
// prefix — "D", "A", "CH" or "FL" (Liechtenstein uses Swiss codes), in either letter case,
// followed by "-" or blanks or neither — counts as one only when a digit follows it, since
// codes of all three countries are digits. The rest, trimmed, is the code.
TypedCode splitCountryPrefix(QStringView text);
