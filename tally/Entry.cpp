#include "tally/Entry.h"

#include <limits>

#include "tally/TallyTable.h"

namespace {

// Adds one to a row's count. A count that is no whole number stays; one at the 32-bit maximum
// stays too, rather than wrapping to a negative number, and is reported.
void raiseCount(TallyTable &table, int row, EntryOutcome &outcome)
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
int rowAtPlace(const TallyTable &table, const QString &lat, const QString &lon)
{
    for (int i = 0; i < table.size(); ++i) {
        if (table.row(i).Lat == lat && table.row(i).Lon == lon)
            return i;
    }
    return -1;
}

} // namespace

QString trimmedEntry(QStringView text)
{
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text[first].unicode() <= u' ')
        ++first;
    while (end > first && text[end - 1].unicode() <= u' ')
        --end;
    return text.sliced(first, end - first).toString();
}

bool captionHoldsCode(QStringView caption, QStringView code)
{
    // Most captions are one code: settled by one comparison. This runs for every row on Enter.
    // A part never holds a comma, so a code with one matches nothing.
    if (caption.size() < code.size())
        return false;
    if (caption.size() == code.size())
        return caption == code && !code.contains(u',');
    const char16_t *units = caption.utf16();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= caption.size(); ++i) {
        if (i == caption.size() || units[i] == u',') {
            if (i - start == code.size() && caption.sliced(start, i - start) == code)
                return true;
            start = i + 1;
        }
    }
    return false;
}

EntryOutcome countCode(TallyTable &table, const QString &code, const LatLonLookup &getlatlon)
{
    EntryOutcome outcome;
    const qint64 divisor = table.totalCount() + 1;

    bool matched = false;
    for (int i = 0; i < table.size(); ++i) {
        if (captionHoldsCode(table.row(i).PLZ, code)) {
            matched = true;
            raiseCount(table, i, outcome);
        }
    }

    if (!matched) {
        QString lat;
        QString lon;
        const int place = getlatlon(lat, lon, code) ? rowAtPlace(table, lat, lon) : -1;
        if (place >= 0) {
            table.setField(place, TallyTable::PlzColumn, table.row(place).PLZ + u',' + code);
            raiseCount(table, place, outcome);
        } else {
            // Its share is written by the recomputation below; with a divisor of 0 (possible
            // only with counts from a file) there is none, and the text stays empty.
            table.appendRow({code, QStringLiteral("1"), QString(), lat, lon});
        }
    }

    table.recomputePercentages(divisor);
    return outcome;
}
