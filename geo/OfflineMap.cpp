/*
 * Reads country outlines from a line-based text, projects longitude and latitude onto the map's
 * SVG frame, and writes the outlines as SVG path data. readOutlines calls readRing for each "ring"
 * line, outlinePaths sorts countries into the neighbour and home strings through appendOutlines,
 * and every point passes through appendPathData and projectToMap. The projection is built once, on
 * first use, and shared by every call after that. PlaceCache keeps one entry per row, so placeOf
 * runs again only when that row's texts change.
 */
#include "geo/OfflineMap.h"

#include <cmath>
#include <numbers>

#include <QByteArrayList>

#include "geo/Coordinates.h"
#include "geo/OfflineMapParts.h"
#include "geo/OfflineMapWriting.h"

namespace {

constexpr double degree = std::numbers::pi / 180;

struct Projection
{
    double n;
    double f;
    double rho0;
    double lon0;
    double scale;
    double offsetX;
    double offsetY;

    // The cone before fitting to the frame: x to the east, y to the north.
    std::pair<double, double> cone(double lon, double lat) const
    {
        // rho is f / tan(45° + lat/2)^n, so with n above 0 it shrinks towards the north.
        const double rho = f / std::pow(std::tan(std::numbers::pi / 4 + lat * degree / 2), n);
        const double theta = n * (lon - lon0) * degree;
        // y is measured from the reference parallel: at lat 50 and lon 10.5, theta is 0 and rho
        // equals rho0, which gives (0, 0).
        return {rho * std::sin(theta), rho0 - rho * std::cos(theta)};
    }
};

const Projection &projection()
{
    // The lambda runs once, at the first call; C++ makes that static's initialisation thread-safe.
    static const Projection fitted = [] {
        Projection p{};
        const double phi1 = 47 * degree;
        const double phi2 = 53 * degree;
        const double phi0 = 50 * degree;
        p.lon0 = 10.5;
        const auto t = [](double phi) { return std::tan(std::numbers::pi / 4 + phi / 2); };
        p.n = std::log(std::cos(phi1) / std::cos(phi2)) / std::log(t(phi2) / t(phi1));
        p.f = std::cos(phi1) * std::pow(t(phi1), p.n) / p.n;
        p.rho0 = p.f / std::pow(t(phi0), p.n);
        // The frame: from the Dutch coast to Vienna's east and from the Danish border to the
        // Alps' south side, with a margin.
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        // The two parallels are arcs on the cone, so their extremes can lie between the end
        // longitudes; sampling them every 0.1° finds the true bounds of the frame.
        for (double lon = 5.0; lon <= 17.8; lon += 0.1) {
            for (double lat : {45.4, 55.3}) {
                const auto [x, y] = p.cone(lon, lat);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
        // The smaller scale keeps the whole frame inside mapWidth x mapHeight, and each offset
        // centres what is left over on its axis.
        p.scale = std::min(mapWidth / (maxX - minX), mapHeight / (maxY - minY));
        p.offsetX = (mapWidth - (maxX - minX) * p.scale) / 2 - minX * p.scale;
        // The y axis flips here because SVG y grows downwards: projectToMap computes offsetY - y *
        // scale, so maxY lands on the top margin, (mapHeight - span * scale) / 2.
        p.offsetY = (mapHeight - (maxY - minY) * p.scale) / 2 + maxY * p.scale;
        return p;
    }();
    return fitted;
}

void appendOutlines(std::string &page, const std::vector<CountryOutline> &outlines, bool home)
{
    for (const CountryOutline &country : outlines) {
        // A country without rings is skipped, so no path with empty data is written.
        if (country.home != home || country.rings.empty())
            continue;
        append(page, "<path data-country=\"");
        appendEscaped(page, country.id);
        append(page, "\" d=\"");
        appendPathData(page, country.rings);
        append(page, "\"/>\n");
    }
}

} // namespace

void appendPathData(std::string &page, const std::vector<OutlineRing> &rings)
{
    for (const auto &ring : rings) {
        // Each ring starts with M, continues with L and ends with Z, which gives path data such as
        // "M12.3 45.6L13.0 44.1Z".
        char command = 'M';
        for (const CountryOutline::Point &point : ring) {
            const MapPoint at = projectToMap(point.lon, point.lat);
            page.push_back(command);
            appendNumber(page, at.x);
            page.push_back(' ');
            appendNumber(page, at.y);
            command = 'L';
        }
        page.push_back('Z');
    }
}

std::optional<OutlineRing> readRing(const QByteArrayList &words)
{
    // A valid line has "ring" followed by at least three coordinate pairs, for an odd word count
    // of 7 or more: "ring 1 2 3 4 5 6" gives 3 points.
    if (words.size() < 7 || words.size() % 2 == 0)
        return std::nullopt;
    OutlineRing ring;
    for (qsizetype i = 1; i + 1 < words.size(); i += 2) {
        bool lonOk = false;
        bool latOk = false;
        const double lon = words[i].toDouble(&lonOk);
        const double lat = words[i + 1].toDouble(&latOk);
        // One bad pair drops the whole ring. Keeping latitudes below 89° in size keeps the tangent
        // in the cone formula finite and nonzero.
        if (!lonOk || !latOk || std::abs(lon) > 180 || std::abs(lat) >= 89)
            return std::nullopt;
        ring.push_back({lon, lat});
    }
    return ring;
}

std::vector<CountryOutline> readOutlines(QByteArrayView text)
{
    std::vector<CountryOutline> outlines;
    for (const QByteArray &line : text.toByteArray().split('\n')) {
        const QByteArrayList words = line.simplified().split(' ');
        // A blank line still splits into one empty word, so words[0] always exists.
        if (words[0].isEmpty() || words[0].startsWith('#'))
            continue;
        if (words[0] == "country" && words.size() >= 3) {
            // Only "1" marks a home country. A "ring" line that comes before any country line is
            // ignored.
            outlines.push_back({QString::fromLatin1(words[1]), words[2] == "1", {}});
        } else if (words[0] == "ring" && !outlines.empty()) {
            if (auto ring = readRing(words))
                outlines.back().rings.push_back(std::move(*ring));
        }
    }
    return outlines;
}

OutlinePaths outlinePaths(const std::vector<CountryOutline> &outlines,
                          const std::vector<RegionOutline> &regions)
{
    OutlinePaths paths;
    appendOutlines(paths.neighbours, outlines, false);
    appendOutlines(paths.home, outlines, true);
    appendRegions(paths.regions, regions);
    return paths;
}

MapPoint projectToMap(double lon, double lat)
{
    const Projection &p = projection();
    const auto [x, y] = p.cone(lon, lat);
    return {p.offsetX + x * p.scale, p.offsetY - y * p.scale};
}

std::optional<MapPoint> placeOf(QStringView lat, QStringView lon)
{
    const auto latitude = decimalValue(lat);
    const auto longitude = decimalValue(lon);
    if (!latitude || !longitude || std::abs(*latitude) >= 89 || std::abs(*longitude) > 180)
        return std::nullopt;
    return projectToMap(*longitude, *latitude);
}

std::optional<MapPoint> PlaceCache::place(std::size_t row, const QString &lat, const QString &lon)
{
    // Growing the list adds entries with known false, so the first lookup for a new row always
    // computes its place.
    if (row >= m_entries.size())
        m_entries.resize(row + 1);
    Entry &entry = m_entries[row];
    // An unreadable place is cached as well, as an empty optional marked known, until either text
    // changes.
    if (!entry.known || entry.lat != lat || entry.lon != lon)
        entry = {lat, lon, placeOf(lat, lon), true};
    return entry.place;
}
