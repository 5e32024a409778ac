#include "geo/Gazetteer.h"

#include <array>
#include <cmath>
#include <numbers>

#include "geo/Countries.h"
#include "geo/CountryFileParser.h"
#include "util/Cp1252.h"

namespace {

QString decoded(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    cp1252::decode(bytes, reinterpret_cast<char16_t *>(text.data()));
    return text;
}

void readCountryFile(const QString &path, QHash<QString, CoordinateTable::Place> &places)
{
    parseCountryFile(path, [&places](const CountryFileParser::Record &record) {
        // The first line holding a code is the one the coordinate table finds.
        const QString code = decoded(record.code);
        if (!places.contains(code))
            places.insert(code, {decoded(record.lat), decoded(record.lon), decoded(record.name),
                                 decoded(record.region)});
        return true;
    });
}

// A coordinate text as the country files write it (decimal point), or nothing.
std::optional<double> degrees(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

Gazetteer::Gazetteer(const QString &programFolder)
{
    for (std::size_t i = 0; i < m_places.size(); ++i)
        readCountryFile(programFolder + countryFileName(static_cast<int>(i)), m_places[i]);
}

const CoordinateTable::Place *Gazetteer::place(const QString &code, int countryIndex) const
{
    if (countryIndex < 0 || countryIndex >= static_cast<int>(m_places.size()))
        return nullptr;
    // Stored codes end at their first NUL, so a key does too (as in the coordinate table).
    const qsizetype nul = code.indexOf(QChar(u'\0'));
    const auto &places = m_places[static_cast<std::size_t>(countryIndex)];
    const auto found = places.constFind(nul < 0 ? code : code.first(nul));
    return found == places.cend() ? nullptr : &found.value();
}

std::optional<Gazetteer::RowPlace> Gazetteer::placeOfRow(QStringView codes, const QString &lat,
                                                         const QString &lon,
                                                         double maxKilometres) const
{
    const auto rowLat = degrees(lat);
    const auto rowLon = degrees(lon);
    if (!rowLat || !rowLon)
        return std::nullopt;
    for (const QStringView code : codes.split(u',')) {
        const QString key = code.trimmed().toString();
        for (int country = 0; country < static_cast<int>(m_places.size()); ++country) {
            const CoordinateTable::Place *found = place(key, country);
            if (!found)
                continue;
            const auto placeLat = degrees(found->lat);
            const auto placeLon = degrees(found->lon);
            if (placeLat && placeLon &&
                distanceKilometres(*rowLat, *rowLon, *placeLat, *placeLon) <= maxKilometres)
                return RowPlace{country, *found};
        }
    }
    return std::nullopt;
}

double distanceKilometres(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double earthRadius = 6371.0; // mean radius, km
    constexpr double toRadians = std::numbers::pi / 180.0;
    const double dLat = (lat2 - lat1) * toRadians;
    const double dLon = (lon2 - lon1) * toRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * toRadians) * std::cos(lat2 * toRadians) * std::sin(dLon / 2) *
                         std::sin(dLon / 2);
    return 2 * earthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}
