#include "tally/Entry.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "tally/TallyTable.h"
#include "util/Coordinates.h"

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

double distanceKm(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double earthRadiusKm = 6371.0088;
    constexpr double radians = std::numbers::pi / 180.0;
    const double dLat = (lat2 - lat1) * radians;
    const double dLon = (lon2 - lon1) * radians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * radians) * std::cos(lat2 * radians) * std::sin(dLon / 2) *
                         std::sin(dLon / 2);
    return 2 * earthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

std::optional<CodePlace> placeOf(const QString &code, const LatLonLookup &getlatlon)
{
    CodePlace place;
    if (!getlatlon(place.lat, place.lon, code))
        return std::nullopt;
    return place;
}

PlacesLookup oneFileLookup(LatLonLookup getlatlon)
{
    return [getlatlon = std::move(getlatlon)](const QString &code) {
        return CodePlaces{placeOf(code, getlatlon), {}};
    };
}

bool rowTakesCode(const TallyRow &row, const CodePlaces &places)
{
    const bool placed = !row.Lat.isEmpty() || !row.Lon.isEmpty();
    if (placed && places.own && places.elsewhere &&
        (row.Lat != places.own->lat || row.Lon != places.own->lon) &&
        rowTakesCode(row, places.own)) {
        for (const CodePlace &other : places.elsewhere()) {
            if (row.Lat == other.lat && row.Lon == other.lon)
                return false;
        }
    }
    return rowTakesCode(row, places.own);
}

bool rowTakesCode(const TallyRow &row, const std::optional<CodePlace> &filePlace)
{
    if ((row.Lat.isEmpty() && row.Lon.isEmpty()) || !filePlace)
        return true;
    // A row whose coordinates are no numbers cannot be placed: it takes the code as it always did.
    return placeMatch(row.Lat, row.Lon, filePlace->lat, filePlace->lon) != PlaceMatch::Far;
}

PlaceMatch placeMatch(QStringView rowLat, QStringView rowLon, QStringView placeLat,
                      QStringView placeLon)
{
    if (rowLat == placeLat && rowLon == placeLon)
        return PlaceMatch::Exactly;
    // Coordinates are read as the files spell them: a point, no separators, no exponent.
    const auto rowLatValue = decimalValue(rowLat);
    const auto rowLonValue = decimalValue(rowLon);
    const auto placeLatValue = decimalValue(placeLat);
    const auto placeLonValue = decimalValue(placeLon);
    if (!rowLatValue || !rowLonValue || !placeLatValue || !placeLonValue)
        return PlaceMatch::Unreadable;
    return distanceKm(*rowLatValue, *rowLonValue, *placeLatValue, *placeLonValue) <= samePlaceKm
               ? PlaceMatch::Near
               : PlaceMatch::Far;
}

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
    return countCode(table, code, oneFileLookup(getlatlon));
}

EntryOutcome countCode(TallyTable &table, const QString &code, const PlacesLookup &lookup)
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
