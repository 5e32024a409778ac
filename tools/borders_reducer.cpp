/*
 * Turns a TopoJSON topology of country outlines into a compact text of rings in degrees.
 * reduceCountries drives the path: decodeArcs turns the quantized, delta-coded arcs into points,
 * then each geometry whose id is in `selection` yields lists of arc indices (geometryRings), which
 * stitchRing joins into rings and reducedRing clips to `region`, simplifies and rounds. Arc ends
 * and clip cuts are marked pinned, and simplification never drops a pinned point, so neighbours
 * sharing a border keep the same joints. bordersText then writes the kept countries and rings as
 * lines.
 */
#include "tools/borders_reducer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace borders {

namespace {

// Opens every text bordersText writes; the line starts with '#'.
constexpr char header[] =
    "# Country outlines from Natural Earth (public domain) via the npm package "
    "world-atlas 2.0.2 (ISC), clipped to the region and simplified for "
    "Brivola's offline map.\n";

// Beyond this a double no longer holds every integer, so a quantized position would be off.
constexpr double largestExactInteger = 9007199254740992.0;

// Exact comparison with no tolerance: only bit-equal coordinates count as the same place.
bool samePlace(const Point &a, const Point &b)
{
    return a.lon == b.lon && a.lat == b.lat;
}

// Orders by longitude, then latitude; it only fixes which end of a segment comes first.
bool before(const Point &a, const Point &b)
{
    return a.lon < b.lon || (a.lon == b.lon && a.lat < b.lat);
}

// The distance from p to the segment ab. The segment's ends are put in one order first, so that a
// border walked the other way by a neighbour gives the same distances to the last bit.
double segmentDistance(const Point &p, Point a, Point b)
{
    // Example: p (1,1), a (0,0), b (2,0) give dx 2, dy 0, lengthSquared 4, t 0.5, foot (1,0) and
    // distance 1.
    if (before(b, a))
        std::swap(a, b);
    const double dx = b.lon - a.lon;
    const double dy = b.lat - a.lat;
    const double lengthSquared = dx * dx + dy * dy;
    double t = 0;
    // When a and b coincide, lengthSquared is 0 and t stays 0, so this is the distance to a point;
    // simplifyRing relies on that.
    if (lengthSquared > 0)
        t = std::clamp(((p.lon - a.lon) * dx + (p.lat - a.lat) * dy) / lengthSquared, 0.0, 1.0);
    return std::hypot(p.lon - (a.lon + t * dx), p.lat - (a.lat + t * dy));
}

// Drops consecutive repeats, the last against the first too; a repeat passes its pin on.
Ring withoutRepeats(const Ring &ring)
{
    Ring result;
    result.reserve(ring.size());
    for (const Point &p : ring) {
        if (!result.empty() && samePlace(result.back(), p))
            result.back().pinned = result.back().pinned || p.pinned;
        else
            result.push_back(p);
    }
    // Closes the ring: a first point repeated at the end goes. A ring of one repeated point ends
    // as a single point.
    while (result.size() > 1 && samePlace(result.back(), result.front())) {
        result.front().pinned = result.front().pinned || result.back().pinned;
        result.pop_back();
    }
    return result;
}

// One Sutherland–Hodgman pass: keeps what lies inside one edge of the box. The edge is
// `coordinate(p) >= limit` (or <= when `keepBelow`), on longitude or latitude.
Ring clipAgainstEdge(const Ring &ring, bool onLongitude, double limit, bool keepBelow)
{
    const auto coordinate = [onLongitude](const Point &p) { return onLongitude ? p.lon : p.lat; };
    const auto inside = [&](const Point &p) {
        return keepBelow ? coordinate(p) <= limit : coordinate(p) >= limit;
    };
    // The ends in one order, so that neighbours cut their shared border at the same point.
    const auto crossing = [&](Point a, Point b) {
        if (before(b, a))
            std::swap(a, b);
        // Only called with one end inside and one outside, so their coordinates differ and the
        // division is never by zero. Example: limit 5 on longitude, a (4,0), b (6,2) give t 0.5
        // and the cut (5,1).
        const double t = (limit - coordinate(a)) / (coordinate(b) - coordinate(a));
        Point cut;
        // Pinned so simplification keeps the cut, which neighbours clipped by the same edge share.
        cut.pinned = true;
        if (onLongitude) {
            cut.lon = limit;
            cut.lat = a.lat + t * (b.lat - a.lat);
        } else {
            cut.lon = a.lon + t * (b.lon - a.lon);
            cut.lat = limit;
        }
        return cut;
    };

    Ring result;
    if (ring.empty())
        return result;
    // Starting from the last point makes the closing edge, last to first, a segment like the
    // others.
    const Point *previous = &ring.back();
    for (const Point &current : ring) {
        // Inside after outside adds the entry cut and the point; outside after inside adds only
        // the exit cut; outside after outside adds nothing.
        if (inside(current)) {
            if (!inside(*previous))
                result.push_back(crossing(*previous, current));
            result.push_back(current);
        } else if (inside(*previous)) {
            result.push_back(crossing(*previous, current));
        }
        previous = &current;
    }
    return result;
}

// Marks the points to keep between the anchors first and last (indices into the ring, `last`
// possibly past its end to close it).
void markKept(const Ring &ring, std::size_t first, std::size_t last, double tolerance,
              std::vector<bool> &kept)
{
    const std::size_t n = ring.size();
    // A stack instead of recursion: a long coast would otherwise nest thousands deep.
    std::vector<std::pair<std::size_t, std::size_t>> pending{{first, last}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        // Starting at the tolerance means only a point strictly farther than it splits the span.
        double farthest = tolerance;
        // 0 marks "none found": i starts at from + 1, so it is never 0.
        std::size_t farthestIndex = 0;
        for (std::size_t i = from + 1; i < to; ++i) {
            // Indices past the end wrap with % n, so the span from the last anchor to the first
            // plus n walks round the ring's end.
            const double distance = segmentDistance(ring[i % n], ring[from % n], ring[to % n]);
            if (distance > farthest) {
                farthest = distance;
                farthestIndex = i;
            }
        }
        if (farthestIndex == 0)
            continue;
        kept[farthestIndex % n] = true;
        pending.emplace_back(from, farthestIndex);
        pending.emplace_back(farthestIndex, to);
    }
}

double roundedDegrees(double degrees)
{
    // Rounds to four decimals, the precision degreesText writes.
    return std::round(degrees * 10000.0) / 10000.0;
}

bool fail(QString *error, const QString &text)
{
    // The message is written only when the caller passed somewhere to put it; the return value is
    // always false.
    if (error)
        *error = text;
    return false;
}

std::optional<double> finiteNumber(const QJsonValue &value)
{
    // Rejects non-numbers as well as infinities and NaN.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

std::optional<std::pair<double, double>> numberPair(const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    // Elements after the first two are ignored.
    if (array.size() < 2)
        return std::nullopt;
    const auto x = finiteNumber(array.at(0));
    const auto y = finiteNumber(array.at(1));
    if (!x || !y)
        return std::nullopt;
    return std::pair{*x, *y};
}

bool isPlainAsciiName(const QString &name)
{
    // Printable ASCII only, since bordersText writes the name through toLatin1 on one line.
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F;
    });
}

// The arc indices of one ring.
std::optional<std::vector<qint64>> arcIndices(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    std::vector<qint64> indices;
    indices.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue &index : array) {
        const auto number = finiteNumber(index);
        // A whole number within the exact range, so the cast to qint64 below loses nothing.
        if (!number || std::trunc(*number) != *number || std::abs(*number) > largestExactInteger)
            return std::nullopt;
        indices.push_back(static_cast<qint64>(*number));
    }
    return indices;
}

} // namespace

// Four decimals with a decimal point, whatever the locale; never "-0.0000".
QByteArray degreesText(double degrees)
{
    // Works in whole ten-thousandths: -1.23456 becomes -12346 and then "-1.2346"; 0.05 becomes 500
    // and "0.0500"; -0.00004 rounds to 0 and so gives "0.0000" without a sign.
    long long units = std::llround(degrees * 10000.0);
    QByteArray text;
    if (units < 0) {
        text += '-';
        units = -units;
    }
    text += QByteArray::number(units / 10000) + '.' +
            QByteArray::number(units % 10000).rightJustified(4, '0');
    return text;
}

// The rings of a Polygon's or MultiPolygon's "arcs", each still a list of arc indices.
std::optional<std::vector<std::vector<qint64>>> geometryRings(const QJsonObject &geometry,
                                                              const QString &id, QString *error)
{
    const QString type = geometry.value(QLatin1String("type")).toString();
    QJsonArray polygons;
    if (type == QLatin1String("Polygon")) {
        // A Polygon's arcs are one list of rings; wrapping it as one polygon lets both types share
        // the loop below.
        polygons.append(geometry.value(QLatin1String("arcs")));
    } else if (type == QLatin1String("MultiPolygon")) {
        polygons = geometry.value(QLatin1String("arcs")).toArray();
    } else {
        fail(error, QStringLiteral("geometry %1 is no Polygon or MultiPolygon").arg(id));
        return std::nullopt;
    }
    std::vector<std::vector<qint64>> rings;
    for (const QJsonValue &polygon : std::as_const(polygons)) {
        if (!polygon.isArray()) {
            fail(error, QStringLiteral("geometry %1 has a polygon that is no list").arg(id));
            return std::nullopt;
        }
        for (const QJsonValue &ringValue : polygon.toArray()) {
            auto indices = arcIndices(ringValue);
            if (!indices) {
                fail(error, QStringLiteral("geometry %1 has a ring that is no list of arc indices")
                                .arg(id));
                return std::nullopt;
            }
            // Rings of all polygons, outer and inner alike, go into one flat list.
            rings.push_back(std::move(*indices));
        }
    }
    return rings;
}

// A stitched ring as it goes to the map, or empty when nothing worth drawing is left.
Ring reducedRing(const Ring &ring)
{
    // Clipping can repeat points, hence the first withoutRepeats; rounding below can merge
    // neighbours, hence the later one.
    Ring result =
        withoutRepeats(simplifyRing(withoutRepeats(clipRing(ring, region)), toleranceDegrees));
    for (Point &p : result) {
        p.lon = roundedDegrees(p.lon);
        p.lat = roundedDegrees(p.lat);
    }
    result = withoutRepeats(result);
    // Fewer than four points or an area in square degrees below minimumArea leaves nothing worth
    // drawing.
    if (result.size() < 4 || ringArea(result) < minimumArea)
        return {};
    return result;
}

std::optional<std::vector<std::vector<Point>>> decodeArcs(const QJsonObject &topology,
                                                          QString *error)
{
    const QJsonObject transform = topology.value(QLatin1String("transform")).toObject();
    const auto scale = numberPair(transform.value(QLatin1String("scale")));
    const auto translate = numberPair(transform.value(QLatin1String("translate")));
    if (!scale || !translate) {
        fail(error, QStringLiteral("no transform with scale and translate (the arcs must be "
                                   "quantized)"));
        return std::nullopt;
    }
    const QJsonValue arcsValue = topology.value(QLatin1String("arcs"));
    if (!arcsValue.isArray()) {
        fail(error, QStringLiteral("no list of arcs"));
        return std::nullopt;
    }
    const QJsonArray arcsArray = arcsValue.toArray();
    std::vector<std::vector<Point>> arcs;
    arcs.reserve(static_cast<std::size_t>(arcsArray.size()));
    for (qsizetype a = 0; a < arcsArray.size(); ++a) {
        const QJsonArray positions = arcsArray.at(a).toArray();
        if (positions.size() < 2) {
            fail(error, QStringLiteral("arc %1 has fewer than two positions").arg(a));
            return std::nullopt;
        }
        std::vector<Point> arc;
        arc.reserve(static_cast<std::size_t>(positions.size()));
        // Positions are deltas from the previous one, summed afresh for each arc: deltas (3,4)
        // then (1,-2) give the quantized positions (3,4) and (4,2) before scale and translate.
        double x = 0;
        double y = 0;
        for (const QJsonValue &position : positions) {
            const auto delta = numberPair(position);
            if (!delta) {
                fail(error,
                     QStringLiteral("arc %1 has a position that is no pair of numbers").arg(a));
                return std::nullopt;
            }
            x += delta->first;
            y += delta->second;
            Point p;
            p.lon = x * scale->first + translate->first;
            p.lat = y * scale->second + translate->second;
            if (!std::isfinite(p.lon) || !std::isfinite(p.lat)) {
                fail(error, QStringLiteral("arc %1 leaves the range of numbers").arg(a));
                return std::nullopt;
            }
            arc.push_back(p);
        }
        // Arc ends are where borders of neighbours meet; pinning them keeps those joints through
        // simplification.
        arc.front().pinned = true;
        arc.back().pinned = true;
        arcs.push_back(std::move(arc));
    }
    return arcs;
}

std::optional<Ring> stitchRing(const std::vector<std::vector<Point>> &arcs,
                               const std::vector<qint64> &indices, QString *error)
{
    if (indices.empty()) {
        fail(error, QStringLiteral("a ring without arcs"));
        return std::nullopt;
    }
    const auto arcCount = static_cast<qint64>(arcs.size());
    Ring ring;
    for (const qint64 index : indices) {
        const bool reversed = index < 0;
        // A negative index names the reversed arc ~index, so -1 is arc 0 walked backwards; the
        // result is never negative, so only the upper bound needs checking.
        const qint64 arcIndex = reversed ? ~index : index;
        if (arcIndex >= arcCount) {
            fail(error,
                 QStringLiteral("arc index %1 out of range (%2 arcs)").arg(index).arg(arcCount));
            return std::nullopt;
        }
        const std::vector<Point> &arc = arcs[static_cast<std::size_t>(arcIndex)];
        // Each further arc begins where the previous one ended, so its first point is skipped.
        const std::size_t skip = ring.empty() ? 0 : 1;
        if (reversed)
            ring.insert(ring.end(), arc.rbegin() + static_cast<std::ptrdiff_t>(skip), arc.rend());
        else
            ring.insert(ring.end(), arc.begin() + static_cast<std::ptrdiff_t>(skip), arc.end());
    }
    // A closed ring ends on its first point; the repeat goes.
    if (ring.size() > 1 && samePlace(ring.front(), ring.back()))
        ring.pop_back();
    return ring;
}

Ring clipRing(const Ring &ring, const Box &box)
{
    if (ring.empty())
        return {};
    double west = ring.front().lon;
    double east = west;
    double south = ring.front().lat;
    double north = south;
    for (const Point &p : ring) {
        west = std::min(west, p.lon);
        east = std::max(east, p.lon);
        south = std::min(south, p.lat);
        north = std::max(north, p.lat);
    }
    // A ring wholly inside the box comes back unchanged, with no cut points added.
    if (west >= box.west && east <= box.east && south >= box.south && north <= box.north)
        return ring;
    // A ring wholly outside the box gives nothing.
    if (east < box.west || west > box.east || north < box.south || south > box.north)
        return {};
    // Four passes, west, east, south, north, each clipping the previous pass's result.
    Ring result = clipAgainstEdge(ring, true, box.west, false);
    result = clipAgainstEdge(result, true, box.east, true);
    result = clipAgainstEdge(result, false, box.south, false);
    return clipAgainstEdge(result, false, box.north, true);
}

Ring simplifyRing(const Ring &ring, double tolerance)
{
    const std::size_t n = ring.size();
    if (n < 3)
        return ring;
    std::vector<std::size_t> anchors;
    for (std::size_t i = 0; i < n; ++i) {
        // Every pinned point is an anchor, and each anchor is kept.
        if (ring[i].pinned)
            anchors.push_back(i);
    }
    if (anchors.empty())
        anchors.push_back(0);
    if (anchors.size() == 1) {
        // A ring needs a second anchor; the point farthest from the first is one that stays.
        const Point &anchor = ring[anchors.front()];
        // If every point lies on the anchor, farthest stays 0 and the ring collapses to one point.
        std::size_t farthestIndex = anchors.front();
        double farthest = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double distance = segmentDistance(ring[i], anchor, anchor);
            if (distance > farthest) {
                farthest = distance;
                farthestIndex = i;
            }
        }
        if (farthestIndex == anchors.front())
            return {ring.front()};
        anchors.push_back(farthestIndex);
        std::sort(anchors.begin(), anchors.end());
    }
    std::vector<bool> kept(n, false);
    for (std::size_t a = 0; a < anchors.size(); ++a) {
        const std::size_t from = anchors[a];
        // The last span wraps from the last anchor round to the first, written as its index plus
        // n.
        const std::size_t to = a + 1 < anchors.size() ? anchors[a + 1] : anchors.front() + n;
        kept[from] = true;
        markKept(ring, from, to, tolerance, kept);
    }
    Ring result;
    for (std::size_t i = 0; i < n; ++i) {
        if (kept[i])
            result.push_back(ring[i]);
    }
    return result;
}

double ringArea(const Ring &ring)
{
    double twiceArea = 0;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
        const Point &a = ring[i];
        const Point &b = ring[(i + 1) % n];
        // Shoelace sum; the absolute value makes the ring's direction irrelevant. Example: the
        // unit square (0,0), (1,0), (1,1), (0,1) gives terms 0, 1, 1, 0, so twiceArea 2 and area
        // 1.
        twiceArea += a.lon * b.lat - b.lon * a.lat;
    }
    return std::abs(twiceArea) / 2;
}

std::optional<std::vector<Country>> reduceCountries(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(error, QStringLiteral("not JSON: %1 at byte %2")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
        return std::nullopt;
    }
    const QJsonObject topology = document.object();
    if (topology.value(QLatin1String("type")).toString() != QLatin1String("Topology")) {
        fail(error, QStringLiteral("no TopoJSON topology"));
        return std::nullopt;
    }
    const auto arcs = decodeArcs(topology, error);
    if (!arcs)
        return std::nullopt;
    const QJsonValue geometries = topology.value(QLatin1String("objects"))
                                      .toObject()
                                      .value(QLatin1String("countries"))
                                      .toObject()
                                      .value(QLatin1String("geometries"));
    if (!geometries.isArray()) {
        fail(error, QStringLiteral("no object \"countries\" with a list of geometries"));
        return std::nullopt;
    }

    // One slot per selected country, so the output follows `selection`, not the order of the
    // geometries.
    std::vector<Country> countries(selection.size());
    for (std::size_t s = 0; s < selection.size(); ++s) {
        countries[s].iso3 = selection[s].iso3;
        countries[s].home = selection[s].home;
    }
    for (const QJsonValue &value : geometries.toArray()) {
        const QJsonObject geometry = value.toObject();
        const QString id = geometry.value(QLatin1String("id")).toString();
        // Geometries whose id is not selected are skipped.
        const auto selected = std::find_if(selection.begin(), selection.end(),
                                           [&id](const Selected &s) { return id == s.numericId; });
        if (selected == selection.end())
            continue;
        Country &country = countries[static_cast<std::size_t>(selected - selection.begin())];
        const QString name = geometry.value(QLatin1String("properties"))
                                 .toObject()
                                 .value(QLatin1String("name"))
                                 .toString();
        if (!isPlainAsciiName(name)) {
            fail(error, QStringLiteral("geometry %1 has no plain ASCII name").arg(id));
            return std::nullopt;
        }
        // Several geometries with one id add their rings to the same country; the first one's name
        // stays.
        if (country.name.isEmpty())
            country.name = name;
        const auto rings = geometryRings(geometry, id, error);
        if (!rings)
            return std::nullopt;
        for (const std::vector<qint64> &indices : *rings) {
            const auto ring = stitchRing(*arcs, indices, error);
            if (!ring) {
                // stitchRing has already set the message; this puts the geometry's id in front of
                // it.
                if (error)
                    *error = QStringLiteral("geometry %1: %2").arg(id, *error);
                return std::nullopt;
            }
            Ring reduced = reducedRing(*ring);
            if (!reduced.empty())
                country.rings.push_back(std::move(reduced));
        }
    }
    // Selected countries that got no ring, because they are absent or all their rings were clipped
    // or too small, are dropped.
    std::erase_if(countries, [](const Country &country) { return country.rings.empty(); });
    return countries;
}

QByteArray bordersText(const std::vector<Country> &countries)
{
    QByteArray text = header;
    for (const Country &country : countries) {
        // Each country is a line "country", its ISO3 code, 1 or 0 for home, and its name; each of
        // its rings follows as "ring" and alternate longitudes and latitudes.
        text += "country " + country.iso3.toLatin1() + (country.home ? " 1 " : " 0 ") +
                country.name.toLatin1() + '\n';
        for (const Ring &ring : country.rings) {
            text += "ring";
            for (const Point &p : ring)
                text += ' ' + degreesText(p.lon) + ' ' + degreesText(p.lat);
            text += '\n';
        }
    }
    return text;
}

} // namespace borders
