#pragma once

#include <array>
#include <limits>
#include <optional>

#include <QHash>
#include <QString>
#include <QStringView>

#include "geo/CoordinateTable.h"
#include "tally/Entry.h"

// The places of all three countries at once: code → place in each country file, and the country
// of a table row found from its coordinates. The sheet import asks it once per row (100,000 in
// its target) and the export once per row and country; the coordinate table scans its records
// for each. So the files are read into one index per country here, holding what
// CoordinateTable::findPlace answers (the first line that holds a code); the tests hold the two
// to each other.
class Gazetteer
{
public:
    // Reads de.txt, at.txt and ch.txt from the program folder (ending in "/"); a file that
    // cannot be read leaves its country without places, silently.
    explicit Gazetteer(const QString &programFolder);

    // The place of a code in one country (a country list index), as findPlace gives it.
    const CoordinateTable::Place *place(const QString &code, int countryIndex) const;

    // A row's place: the first of its comma-separated codes whose place in one of the countries
    // lies within `maxKilometres` of the row's coordinates.
    struct RowPlace
    {
        int country;
        CoordinateTable::Place place;
    };
    std::optional<RowPlace> placeOfRow(QStringView codes, const QString &lat, const QString &lon,
                                       double maxKilometres = samePlaceKm) const;

private:
    struct Entry
    {
        CoordinateTable::Place place;
        // The coordinates as numbers, read once; NaN when the text is none.
        double lat;
        double lon;
    };
    const Entry *entry(const QString &code, int countryIndex) const;

    std::array<QHash<QString, Entry>, 3> m_places;
};
