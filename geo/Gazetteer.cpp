/*
 * Reads the three country files into one hash per country, each keyed by code, so that a lookup is
 * a single hash probe rather than a scan. The constructor passes each file to parseCountryFile
 * with a callback that keeps only the first record of each code, decodes its fields from CP1252
 * and parses the coordinates into numbers once. Both place and placeOfRow go through entry, which
 * checks the country index and cuts the key at its first NUL. placeOfRow tries each code against
 * every country in list order.
 */
#include "geo/Gazetteer.h"

#include <array>

#include "geo/Countries.h"
#include "geo/CountryFileParser.h"
#include "util/Cp1252.h"

namespace {

// CP1252 maps every byte to one UTF-16 unit, so the string is sized to the byte count and the
// decoder fills it in place.
QString decoded(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    cp1252::decode(bytes, reinterpret_cast<char16_t *>(text.data()));
    return text;
}

// A coordinate text as the country files write it (decimal point), or NaN.
double degrees(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // A failed parse and an infinite value both become NaN, so callers need to test for only one
    // case.
    return ok && std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

Gazetteer::Gazetteer(const QString &programFolder)
{
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        auto &places = m_places[i];
        const auto add = [&places](const CountryFileParser::Record &record) {
            // The first line holding a code is the one the coordinate table finds.
            const QString code = decoded(record.code);
            // A later line with the same code is dropped rather than overwriting the first one,
            // which keeps the answers the same as the coordinate table's.
            if (!places.contains(code)) {
                Entry entry{{decoded(record.lat), decoded(record.lon), decoded(record.name),
                             decoded(record.region)},
                            0.0,
                            0.0};
                // The zeros set in the initialiser are only placeholders; both numbers come from
                // the decoded text, and a bad text gives NaN.
                entry.lat = degrees(entry.place.lat);
                entry.lon = degrees(entry.place.lon);
                places.insert(code, std::move(entry));
            }
            return true;
        };
        // The folder must end in "/", because the file name is appended to it directly.
        parseCountryFile(programFolder + countryFileName(static_cast<int>(i)), add);
    }
}

const CoordinateTable::Place *Gazetteer::place(const QString &code, int countryIndex) const
{
    const Entry *found = entry(code, countryIndex);
    return found ? &found->place : nullptr;
}

const Gazetteer::Entry *Gazetteer::entry(const QString &code, int countryIndex) const
{
    // An index outside the three countries gives no place instead of reading past the array.
    if (countryIndex < 0 || countryIndex >= static_cast<int>(m_places.size()))
        return nullptr;
    // Stored codes end at their first NUL, so a key does too (as in the coordinate table).
    const qsizetype nul = code.indexOf(QChar(u'\0'));
    const auto &places = m_places[static_cast<std::size_t>(countryIndex)];
    // For example, "10115" followed by a NUL and "xyz" is looked up as "10115".
    const auto found = places.constFind(nul < 0 ? code : code.first(nul));
    return found == places.cend() ? nullptr : &found.value();
}

std::optional<Gazetteer::RowPlace> Gazetteer::placeOfRow(QStringView codes, const QString &lat,
                                                         const QString &lon,
                                                         double maxKilometres) const
{
    const double rowLat = degrees(lat);
    const double rowLon = degrees(lon);
    // Rows without usable coordinates are never matched.
    if (std::isnan(rowLat) || std::isnan(rowLon))
        return std::nullopt;
    // "10115, 10117" splits into "10115" and " 10117", and trimming makes both plain keys.
    for (const QStringView code : codes.split(u',')) {
        const QString key = code.trimmed().toString();
        // Every country is tried for one code before the next code is taken, so the order of the
        // codes counts for more than the order of the countries.
        for (int country = 0; country < static_cast<int>(m_places.size()); ++country) {
            const Entry *found = entry(key, country);
            // A NaN distance (a place without usable coordinates) is never within reach.
            if (found && distanceKm(rowLat, rowLon, found->lat, found->lon) <= maxKilometres)
                return RowPlace{country, found->place};
        }
    }
    return std::nullopt;
}
