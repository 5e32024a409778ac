#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include "tally/TallyRow.h"

// The offline map: one self-contained HTML page with an SVG map of the region, one circle per
// place whose area is proportional to its count, nearby places grouped by the page's script
// until the map is zoomed in. It loads nothing from anywhere.

// A country's outline as borders.txt in the program folder holds it: rings of longitude and
// latitude in degrees. Home countries are drawn filled; their neighbours only for orientation.
struct CountryOutline
{
    struct Point
    {
        double lon;
        double lat;
    };
    QString id;
    bool home = false;
    std::vector<std::vector<Point>> rings;
};

using OutlineRing = std::vector<CountryOutline::Point>;

// Reads borders.txt ("country <id> <1|0> <name>", then "ring <lon> <lat> ..." lines; "#" starts
// a comment). Lines that do not read are passed over: a damaged file costs outlines, not the map.
std::vector<CountryOutline> readOutlines(QByteArrayView text);

// A region of a home country (Land, Bundesland, Kanton) as regions.txt in the program folder
// holds it: "region <code> <name>" in UTF-8, then its "ring" lines as in borders.txt. Holes are
// rings too: a point lies in a region when an odd number of its rings hold it.
struct RegionOutline
{
    QString code; // "DE.BY", "AT.WI", "CH.ZH"
    QString name;
    std::vector<OutlineRing> rings;
};
std::vector<RegionOutline> readRegions(QByteArrayView text);

// Where a place lies on the map, in the page's SVG units (x to the right, y downwards).
struct MapPoint
{
    double x;
    double y;
};
// The map's one projection: Lambert conformal conic on standard parallels 47° and 53° N around
// 10.5° E, fitted to a frame of mapWidth x mapHeight units that holds the region from the
// Netherlands to Hungary and from Denmark to the Alps. Every page uses it unchanged.
MapPoint projectToMap(double lon, double lat);
inline constexpr double mapWidth = 800;
inline constexpr double mapHeight = 1000;

// The outlines as the page draws them, SVG paths of the neighbours and of the home countries:
// the part of the page that depends on borders.txt alone, so that it can be kept between pages.
// The regions are shaded by the page's script after the entries that lie in them.
struct OutlinePaths
{
    std::string neighbours;
    std::string home;
    std::string regions;
};
OutlinePaths outlinePaths(const std::vector<CountryOutline> &outlines,
                          const std::vector<RegionOutline> &regions = {});

// Where a row's circle stands, when its Lat and Lon are decimal numbers on the globe.
std::optional<MapPoint> placeOf(QStringView lat, QStringView lon);

// The places of the rows as the last page found them, by row. Between two pages a few rows
// change or move; reading and projecting every coordinate again was most of a page's time.
class PlaceCache
{
public:
    // placeOf(lat, lon), taken from the last page when that row's texts are still the same.
    std::optional<MapPoint> place(std::size_t row, const QString &lat, const QString &lon);

private:
    struct Entry
    {
        QString lat;
        QString lon;
        std::optional<MapPoint> place;
        bool known = false;
    };
    std::vector<Entry> m_entries;
};

// The Standort on the map: its code and name as the page shows them, and where it lies.
struct MapStandort
{
    QString name;
    double lat = 0;
    double lon = 0;
};
// The distance bands' radii in kilometres, as the rings around the Standort show them.
inline constexpr std::array<int, 5> distanceBands{10, 25, 50, 100, 250};

// What the page shows besides the rows.
struct OfflineMapTexts
{
    QString date; // the day the page was written, as the user's locale writes it
    QString title = QStringLiteral("Brivola"); // the title line's words before the date
    // Where the user's own place is (the Standort): rings at the distance bands around it.
    std::optional<MapStandort> standort = std::nullopt;
};

// The names of the places of a row's codes ("10115, 10117 Berlin"), or the empty text.
using PlaceNamesOf = std::function<QString(const TallyRow &row)>;

// The whole page in UTF-8. Rows whose Lat and Lon are decimal numbers and whose count is a whole
// number above 0 are the page's places, each a circle of the whole map, largest first; the
// page's script groups nearby places into circles of their sum that part as the map zooms in.
// Every text from the table is escaped, and none reaches the page's script as code. `page`
// keeps its room between calls. With `places`, the rows' places are taken from it where they
// are known; with `names`, each place carries the names of its codes.
void offlineMapPage(const std::vector<TallyRow> &rows, const OutlinePaths &outlines,
                    const OfflineMapTexts &texts, std::string &page, PlaceCache *places = nullptr,
                    const PlaceNamesOf &names = {});
