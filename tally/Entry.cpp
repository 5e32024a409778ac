#include "tally/Entry.h"

#include <cmath>
#include <numbers>

#include "tally/BulkEntry.h"
#include "tally/TallyTable.h"
#include "util/Coordinates.h"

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
    // The import's entries and this one count by the same rule: one entry is an import of one.
    // For one entry, a pass over the rows costs less than indexing them.
    BulkEntry one(table, lookup, BulkEntry::Finding::Scan);
    EntryOutcome outcome = one.enter(code, 1);
    one.writePercentages();
    return outcome;
}
