#pragma once

// Country files of three countries and tally tables that imports start from, with the cases that
// make imports go wrong: codes in two countries, rows at one place, counts at the limit.
#include <vector>

#include <QByteArray>

#include "tally/TallyRow.h"

namespace importfixtures {

inline QByteArray countryLine(const char *lat, const char *lon, const char *codes)
{
    return QByteArray("id\tST\tascii\tname\t") + lat + '\t' + lon + "\tstate\t" + codes + '\n';
}

// Codes 1000 to 1008 lie at five places, two or three to a place; 1009 to 1011 lie nowhere.
inline QByteArray countryFile()
{
    return countryLine("50.1", "8.1", "1000,1001") + countryLine("50.2", "8.2", "1002") +
           countryLine("50.3", "8.3", "1003,1004,1005") + countryLine("50.6", "8.6", "1006") +
           countryLine("50.7", "8.7", "1007,1008");
}

// The other countries' files. 1012 is Austrian only, at the place of a row below that holds 1002;
// 1013 is Austrian and Swiss (the Swiss place that of a row holding 1000,1007); 1014 is Swiss
// only; 1000 is Austrian too, 2 km off its German place.
inline QByteArray austrianFile()
{
    return countryLine("47.4", "9.7", "1012") + countryLine("48.2", "16.4", "1013") +
           countryLine("50.12", "8.1", "1000");
}

inline QByteArray swissFile()
{
    return countryLine("46.0", "8.9", "1013") + countryLine("46.5", "6.6", "1014");
}

// Tables the import may start from, as tally files can hold them: one code in two rows, two
// rows at one place, counts that are no whole number, counts at the limit, totals below zero,
// so that some entry divides by 0, and codes held by rows at other places.
inline std::vector<std::vector<TallyRow>> startTables()
{
    return {
        {},
        {{"1000", "5", "50.00", "50.1", "8.1"},
         {"1001,1009", "2", "20.00", "", ""},
         {"1001", "1", "10.00", "", ""},
         {"1010", "2", "", "50.7", "8.7"},
         {"1011", "2", "", "50.7", "8.7"}},
        {{"1003", "2147483640", "99.00", "50.3", "8.3"},
         {"1006", "3", "1.00", "50.6", "8.6"},
         {"1010", "abc", "7", "", ""}},
        {{"1007", "2", "", "50.7", "8.7"},
         {"1002", "-20", "", "50.2", "8.2"},
         {"1011", "x", "", "", ""}},
        {{"1000", "-1", "", "50.1", "8.1"}},
        {{"1004", "4", "", "50.3", "8.3"}, {"1009", "-6", "", "", ""}},
        {{"1000", "-2", "", "50.1", "8.1"}},
        {{"1007", "3", "", "50.7", "8.7"}, {"1000", "-7", "", "50.1", "8.1"}},
        // Rows holding a code at another country's place (far off), 1 km off, or at a place
        // that is no number: a code counts only at its own place.
        {{"1002", "3", "", "47.4", "9.7"},
         {"1006", "2", "", "50.609", "8.6"},
         {"1000,1007", "2", "", "46.0", "8.9"},
         {"1001", "4", "", "50.1", "8.1"},
         {"1003", "1", "", "x", "8.3"},
         {"1007", "1", "", "", ""}},
        {{"1008", "2", "", "47.0", "9.0"}, {"1008", "1", "", "50.7", "8.7"}},
        // A row at the Austrian place of a German code, rows at the other countries' places.
        {{"1000", "2", "", "50.12", "8.1"},
         {"1013", "3", "", "48.2", "16.4"},
         {"1013,1014", "1", "", "46.0", "8.9"}},
    };
}

} // namespace importfixtures
