// The offline map's regions, read from regions.txt and written as paths for the page's script to
// shade, and the rings around the Standort.
#include <cmath>
#include <numbers>

#include <QByteArrayList>

#include "geo/OfflineMapParts.h"
#include "geo/OfflineMapWriting.h"

namespace {

constexpr double degree = std::numbers::pi / 180;
// The mean earth radius, as the distance bands measure it.
constexpr double earthRadiusKm = 6371.0088;
// Points on a ring: one every 5°, round enough at every zoom the page offers.
constexpr int ringPoints = 72;

// The point `km` away from `from` in the direction `bearing` (degrees from north), on the sphere.
CountryOutline::Point destination(const MapStandort &from, double km, double bearing)
{
    const double phi = from.lat * degree;
    const double delta = km / earthRadiusKm;
    const double theta = bearing * degree;
    const double lat = std::asin(std::sin(phi) * std::cos(delta) +
                                 std::cos(phi) * std::sin(delta) * std::cos(theta));
    const double lon =
        from.lon * degree + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi),
                                       std::cos(delta) - std::sin(phi) * std::sin(lat));
    return {lon / degree, lat / degree};
}

} // namespace

std::vector<RegionOutline> readRegions(QByteArrayView text)
{
    std::vector<RegionOutline> regions;
    for (const QByteArray &line : text.toByteArray().split('\n')) {
        const QByteArray simple = line.simplified();
        const QByteArrayList words = simple.split(' ');
        if (words[0] == "region" && words.size() >= 3) {
            const QByteArray name = simple.mid(words[0].size() + words[1].size() + 2);
            regions.push_back({QString::fromLatin1(words[1]), QString::fromUtf8(name), {}});
        } else if (words[0] == "ring" && !regions.empty()) {
            if (auto ring = readRing(words))
                regions.back().rings.push_back(std::move(*ring));
        }
    }
    return regions;
}

void appendRegions(std::string &page, const std::vector<RegionOutline> &regions)
{
    for (const RegionOutline &region : regions) {
        if (region.rings.empty())
            continue;
        append(page, "<path data-region=\"");
        appendEscaped(page, region.code);
        append(page, "\" data-name=\"");
        appendEscaped(page, region.name);
        append(page, "\" d=\"");
        appendPathData(page, region.rings);
        append(page, "\"/>\n");
    }
}

void appendStandort(std::string &page, const MapStandort &standort)
{
    append(page, "<g id=\"standort\">\n");
    for (const int km : distanceBands) {
        OutlineRing ring;
        for (int i = 0; i < ringPoints; ++i)
            ring.push_back(destination(standort, km, i * 360.0 / ringPoints));
        append(page, "<path class=\"band\" data-km=\"");
        appendInteger(page, km);
        append(page, "\" d=\"");
        appendPathData(page, {ring});
        // The distance stands at the ring's top, where it is least in the way of the others.
        const MapPoint top = projectToMap(ring.front().lon, ring.front().lat);
        append(page, "\"/>\n<text class=\"band\" x=\"");
        appendNumber(page, top.x);
        append(page, "\" y=\"");
        appendNumber(page, top.y);
        append(page, "\">");
        appendInteger(page, km);
        append(page, " km</text>\n");
    }
    const MapPoint at = projectToMap(standort.lon, standort.lat);
    append(page, "<circle class=\"standort\" cx=\"");
    appendNumber(page, at.x);
    append(page, "\" cy=\"");
    appendNumber(page, at.y);
    append(page, "\" r=\"4\" data-name=\"");
    appendEscaped(page, standort.name);
    append(page, "\"/>\n</g>\n");
}
