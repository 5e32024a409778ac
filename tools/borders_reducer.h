#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QLatin1String>
#include <QString>

// Reduces Natural Earth's country outlines (TopoJSON, as in the npm package world-atlas) to the
// offline map's borders.txt: the home countries and their neighbours, clipped to the region and
// simplified. The text is ASCII with LF line ends:
//
//   # <credit line>
//   country <ISO alpha-3> <1 home country | 0 neighbour> <English name>
//   ring <lon> <lat> <lon> <lat> ...
//
// Each ring line is one closed ring without its closing point, in degrees with four decimals.
// Holes are plain rings too: a point lies in a country when an odd number of its rings hold it.
namespace borders {

struct Point
{
    double lon = 0;
    double lat = 0;
    // Survives simplification: where arcs meet or the box cut a ring. Neighbours simplify the
    // border they share between the same two points, so their outlines stay one line.
    bool pinned = false;
};

// Closed; the closing point is not repeated.
using Ring = std::vector<Point>;

struct Box
{
    double west;
    double south;
    double east;
    double north;
};

// The map's region: Germany, Austria, Switzerland and Liechtenstein with a margin around them.
inline constexpr Box region{3.5, 44.5, 19.5, 55.5};
// Douglas–Peucker tolerance in degrees: about a kilometre, below what the map can show.
inline constexpr double toleranceDegrees = 0.01;
// Rings with a smaller area (square degrees) are specks the map cannot show.
inline constexpr double minimumArea = 1e-5;

struct Selected
{
    QLatin1String numericId; // ISO 3166-1 numeric, as the file's geometry ids spell it
    QLatin1String iso3;
    bool home;
};

// The output order: home countries first, then the neighbours.
inline constexpr std::array<Selected, 16> selection{{
    {QLatin1String("276"), QLatin1String("DEU"), true},
    {QLatin1String("040"), QLatin1String("AUT"), true},
    {QLatin1String("756"), QLatin1String("CHE"), true},
    {QLatin1String("438"), QLatin1String("LIE"), true},
    {QLatin1String("250"), QLatin1String("FRA"), false},
    {QLatin1String("056"), QLatin1String("BEL"), false},
    {QLatin1String("528"), QLatin1String("NLD"), false},
    {QLatin1String("442"), QLatin1String("LUX"), false},
    {QLatin1String("208"), QLatin1String("DNK"), false},
    {QLatin1String("616"), QLatin1String("POL"), false},
    {QLatin1String("203"), QLatin1String("CZE"), false},
    {QLatin1String("703"), QLatin1String("SVK"), false},
    {QLatin1String("348"), QLatin1String("HUN"), false},
    {QLatin1String("705"), QLatin1String("SVN"), false},
    {QLatin1String("380"), QLatin1String("ITA"), false},
    {QLatin1String("191"), QLatin1String("HRV"), false},
}};

struct Country
{
    QString iso3;
    bool home = false;
    QString name;
    std::vector<Ring> rings;
};

// The topology's arcs in degrees: quantized positions through its "transform", each after the
// first a delta to the one before. The ends of every arc are pinned.
std::optional<std::vector<std::vector<Point>>> decodeArcs(const QJsonObject &topology,
                                                          QString *error);

// One ring from arc indices: i is arc i forward, a negative i is arc ~i backwards; each arc after
// the first starts where the one before ends, so its first point is dropped, and so is the
// closing point.
std::optional<Ring> stitchRing(const std::vector<std::vector<Point>> &arcs,
                               const std::vector<qint64> &indices, QString *error);

// Sutherland–Hodgman against the box: what lies outside is cut off along the box's edges, and the
// points made on an edge are pinned. Empty when nothing of the ring lies inside.
Ring clipRing(const Ring &ring, const Box &box);

// Douglas–Peucker between consecutive pinned points (the first point stands in when none is
// pinned, and with a single anchor the point farthest from it joins): drops every point nearer
// than the tolerance to the line that replaces it.
Ring simplifyRing(const Ring &ring, double tolerance);

// Four decimals with a decimal point, whatever the locale; never "-0.0000".
QByteArray degreesText(double degrees);

// The rings of a Polygon's or MultiPolygon's "arcs", each still a list of arc indices.
std::optional<std::vector<std::vector<qint64>>> geometryRings(const QJsonObject &geometry,
                                                              const QString &id, QString *error);

// A stitched ring as it goes to the map: clipped to the region, simplified and rounded to four
// decimals; empty when nothing worth drawing is left.
Ring reducedRing(const Ring &ring);

// Unsigned area in square degrees.
double ringArea(const Ring &ring);

// The selected countries of a TopoJSON text in the output order, each with its rings clipped to
// the region, simplified, rounded to four decimals and without specks; countries with no ring
// left are left out.
std::optional<std::vector<Country>> reduceCountries(const QByteArray &json, QString *error);

// The text of borders.txt. Equal countries give equal bytes.
QByteArray bordersText(const std::vector<Country> &countries);

} // namespace borders
