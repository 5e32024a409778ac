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
