#pragma once

#include <cstdint>

#include <QString>
#include <QStringView>

// Numbers and counted nouns as the program writes them for a person to read, in German whatever
// the system's locale: "1.499 Einträge", "1 Zeile". Files that other programs read keep plain
// numbers and never go through here.

// A whole number with the thousands dot: "1.499", "1.000.000", "-3".
QString germanNumber(std::int64_t value);
// A number with `decimals` decimals, decimal comma and thousands dot: "1.234,5".
QString germanNumber(double value, int decimals);
// A count text of the table ("1499") as "1.499"; a text that is no whole number stays as it is.
QString germanCountText(const QString &count);
// The count with its noun in the singular for one and the plural otherwise: "1 Eintrag",
// "0 Einträge", "1.499 Einträge". The caller gives both forms ("Eintrag", "Einträgen" for a
// dative).
QString counted(std::int64_t count, QStringView one, QStringView many);
