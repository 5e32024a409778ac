#pragma once

// The entry as a plain pass over every row: the twin that the tests hold the production entry
// (a BulkEntry, for a single Enter and for every import) against. Slow on a large table, and
// simple enough to read as the rule itself.
#include <limits>
#include <optional>

#include "tally/Entry.h"
#include "tally/TallyTable.h"

namespace reference {

// Adds one to a row's count. A count that is no whole number stays; one at the 32-bit maximum
// stays too, rather than wrapping to a negative number, and is reported.
inline void raiseCount(TallyTable &table, int row, EntryOutcome &outcome)
{
    const auto count = table.count(row);
    if (!count)
        return;
    if (*count == std::numeric_limits<qint32>::max()) {
        outcome.rowsAtCountLimit.append(table.row(row).PLZ);
        return;
    }
    table.setField(row, TallyTable::AnzahlColumn, QString::number(*count + 1));
}

// The first row at exactly these coordinates, or -1.
inline int rowAtPlace(const TallyTable &table, const QString &lat, const QString &lon)
{
    for (int i = 0; i < table.size(); ++i) {
        if (table.row(i).Lat == lat && table.row(i).Lon == lon)
            return i;
    }
    return -1;
}

// Counts one entry of a trimmed, non-empty code as countCode does; the caller re-sorts.
inline EntryOutcome countCode(TallyTable &table, const QString &code, const PlacesLookup &lookup)
{
    EntryOutcome outcome;
    const qint64 divisor = table.totalCount() + 1;

    // Asked for only when needed: by a row that holds the code at some place, or by the merge.
    std::optional<CodePlaces> places;
    const auto codePlaces = [&]() -> const CodePlaces & {
        if (!places)
            places = lookup(code);
        return *places;
    };
    const auto place = [&]() -> const std::optional<CodePlace> & { return codePlaces().own; };

    bool matched = false;
    for (int i = 0; i < table.size(); ++i) {
        const TallyRow &row = table.row(i);
        if (!captionHoldsCode(row.PLZ, code))
            continue;
        const bool placed = !row.Lat.isEmpty() || !row.Lon.isEmpty();
        if (placed && !rowTakesCode(row, codePlaces()))
            continue;
        if (!matched)
            outcome.countedRow = i;
        matched = true;
        raiseCount(table, i, outcome);
    }

    if (!matched) {
        const std::optional<CodePlace> &found = place();
        const int at = found ? rowAtPlace(table, found->lat, found->lon) : -1;
        if (at >= 0) {
            table.setField(at, TallyTable::PlzColumn, table.row(at).PLZ + u',' + code);
            raiseCount(table, at, outcome);
            outcome.countedRow = at;
        } else {
            // Its share is written by the recomputation below; with a divisor of 0 (possible
            // only with counts from a file) there is none, and the text stays empty.
            outcome.countedRow = table.size();
            table.appendRow({code, QStringLiteral("1"), QString(), found ? found->lat : QString(),
                             found ? found->lon : QString()});
        }
    }

    table.recomputePercentages(divisor);
    return outcome;
}

} // namespace reference
