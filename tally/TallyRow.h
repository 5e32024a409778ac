#pragma once

#include <QString>

// One row of the tally table. Every value stays text; numbers are converted where they are used.
struct TallyRow
{
    QString PLZ;     // one code, or several joined by "," for a place holding several codes
    QString Anzahl;  // count, decimal text of a signed 32-bit number
    QString Prozent; // share of all entries as last computed
    QString Lat;     // exactly as the coordinate table spells it; empty when unknown
    QString Lon;

    friend bool operator==(const TallyRow &, const TallyRow &) = default;
};

// Asks the processor for a row's texts before they are used. Writers that pass over thousands of
// rows spend most of their time waiting for texts that lie anywhere on the heap; asking for the
// row a few places ahead hides that wait (the map page and export targets).
inline void prefetchTexts(const TallyRow &row)
{
    for (const QString *text : {&row.PLZ, &row.Anzahl, &row.Prozent, &row.Lat, &row.Lon})
        __builtin_prefetch(text->constData());
}
