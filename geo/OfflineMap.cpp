#include "geo/OfflineMap.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>
#include <unordered_map>

#include <QByteArrayList>
#include <QFile>

#include "geo/Coordinates.h"
#include "geo/HtmlText.h"
#include "util/WholeNumber.h"

namespace {

constexpr double degree = std::numbers::pi / 180;
// The largest circle of a page; every other has the area its count gives against it.
constexpr double largestRadius = 48;
// Counts are written into circles at least this large.
constexpr double smallestLabelledRadius = 9;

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
        const double rho = f / std::pow(std::tan(std::numbers::pi / 4 + lat * degree / 2), n);
        const double theta = n * (lon - lon0) * degree;
        return {rho * std::sin(theta), rho0 - rho * std::cos(theta)};
    }
};

const Projection &projection()
{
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
        for (double lon = 5.0; lon <= 17.8; lon += 0.1) {
            for (double lat : {45.4, 55.3}) {
                const auto [x, y] = p.cone(lon, lat);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
        p.scale = std::min(mapWidth / (maxX - minX), mapHeight / (maxY - minY));
        p.offsetX = (mapWidth - (maxX - minX) * p.scale) / 2 - minX * p.scale;
        p.offsetY = (mapHeight - (maxY - minY) * p.scale) / 2 + maxY * p.scale;
        return p;
    }();
    return fitted;
}

void append(std::string &page, std::string_view text)
{
    page.append(text);
}

// A number with a fixed count of decimals, rounded half away from zero. Written by hand: the
// standard library's exact formatting of doubles took most of a page's time.
void appendFixed(std::string &page, double value, int decimals)
{
    const double factor = decimals == 1 ? 10.0 : 100.0;
    // The page's numbers are within a few thousand units; anything else would not round.
    if (!(std::abs(value) < 1e12))
        value = 0;
    long long scaled = std::llround(value * factor);
    if (scaled < 0) {
        page.push_back('-');
        scaled = -scaled;
    }
    const auto unit = static_cast<long long>(factor);
    std::array<char, 24> buffer;
    const auto whole = std::to_chars(buffer.data(), buffer.data() + buffer.size(), scaled / unit);
    page.append(buffer.data(), whole.ptr);
    page.push_back('.');
    const long long fraction = scaled % unit;
    if (decimals == 2)
        page.push_back(static_cast<char>('0' + fraction / 10));
    page.push_back(static_cast<char>('0' + fraction % 10));
}

void appendNumber(std::string &page, double value)
{
    appendFixed(page, value, 1);
}

void appendInteger(std::string &page, qint64 value)
{
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    page.append(buffer.data(), result.ptr);
}

// Text from the table or the user, as HTML and SVG text or inside a double-quoted attribute:
// nothing in it can end the attribute or start markup.
void appendEscaped(std::string &page, QStringView text)
{
    appendHtmlText(page, text, LineBreaks::AsReferences);
}

// The largest of 1, 2, 5, 10, 20, 50, … that is at most `value` (at least 1).
qint64 roundCount(qint64 value)
{
    qint64 nice = 1;
    for (qint64 decade = 1;; decade *= 10) {
        for (qint64 step : {1, 2, 5}) {
            if (decade * step <= value)
                nice = decade * step;
        }
        if (decade > value / 10)
            return nice;
    }
}

std::size_t digitsOf(qint64 value)
{
    std::size_t digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

double radiusFor(qint64 count, qint64 largest)
{
    return largestRadius * std::sqrt(static_cast<double>(count) / static_cast<double>(largest));
}

// The labelled circles by where they lie, in cells as wide as the largest circle: a place can
// only lie inside circles of its own cell and the eight around it.
class LabelGrid
{
public:
    bool covers(MapPoint point) const
    {
        const auto [column, row] = cellOf(point);
        for (int c = column - 1; c <= column + 1; ++c) {
            for (int r = row - 1; r <= row + 1; ++r) {
                const auto found = m_cells.find(key(c, r));
                if (found == m_cells.end())
                    continue;
                for (const auto &[centre, radius] : found->second) {
                    const double dx = point.x - centre.x;
                    const double dy = point.y - centre.y;
                    if (dx * dx + dy * dy < radius * radius)
                        return true;
                }
            }
        }
        return false;
    }

    void add(MapPoint centre, double radius)
    {
        const auto [column, row] = cellOf(centre);
        m_cells[key(column, row)].emplace_back(centre, radius);
    }

private:
    static std::pair<int, int> cellOf(MapPoint point)
    {
        return {static_cast<int>(std::floor(point.x / largestRadius)),
                static_cast<int>(std::floor(point.y / largestRadius))};
    }
    static long long key(int column, int row)
    {
        return (static_cast<long long>(column) << 32) ^ static_cast<unsigned int>(row);
    }

    std::unordered_map<long long, std::vector<std::pair<MapPoint, double>>> m_cells;
};

struct Circle
{
    std::size_t row;
    qint32 count;
    MapPoint place;
};

void appendOutlines(std::string &page, const std::vector<CountryOutline> &outlines, bool home)
{
    for (const CountryOutline &country : outlines) {
        if (country.home != home || country.rings.empty())
            continue;
        append(page, "<path data-country=\"");
        appendEscaped(page, country.id);
        append(page, "\" d=\"");
        for (const auto &ring : country.rings) {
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
        append(page, "\"/>\n");
    }
}

QByteArray resource(const QString &path)
{
    QFile file(path);
    // Compiled in: it cannot be missing.
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The page's fixed text from the program's resources, cut at the places where its style, its
// script and the parts for the rows go: "@name@" in the page's HTML. Style and script are put in
// here, once.
struct PageTemplate
{
    std::vector<std::string> texts; // one more than parts: text, part, text, …, text
    std::vector<std::string> parts;
};

const PageTemplate &pageTemplate()
{
    static const PageTemplate cut = [] {
        const std::string html = resource(QStringLiteral(":/pages/offline-map.html")).toStdString();
        PageTemplate page;
        std::string text;
        std::size_t at = 0;
        for (;;) {
            const std::size_t open = html.find('@', at);
            const std::size_t close = open == std::string::npos ? open : html.find('@', open + 1);
            if (close == std::string::npos) {
                page.texts.push_back(text + html.substr(at));
                return page;
            }
            text += html.substr(at, open - at);
            const std::string name = html.substr(open + 1, close - open - 1);
            at = close + 1;
            if (name == "style" || name == "script") {
                text += resource(u":/pages/offline-map." +
                                 QString::fromStdString(name == "style" ? "css" : "js"))
                            .toStdString();
                continue;
            }
            page.texts.push_back(std::move(text));
            text.clear();
            page.parts.push_back(name);
        }
    }();
    return cut;
}

} // namespace

std::vector<CountryOutline> readOutlines(QByteArrayView text)
{
    std::vector<CountryOutline> outlines;
    for (const QByteArray &line : text.toByteArray().split('\n')) {
        const QByteArrayList words = line.simplified().split(' ');
        if (words[0].isEmpty() || words[0].startsWith('#'))
            continue;
        if (words[0] == "country" && words.size() >= 3) {
            outlines.push_back({QString::fromLatin1(words[1]), words[2] == "1", {}});
        } else if (words[0] == "ring" && !outlines.empty() && words.size() >= 7 &&
                   words.size() % 2 == 1) {
            std::vector<CountryOutline::Point> ring;
            bool valid = true;
            for (qsizetype i = 1; i + 1 < words.size() && valid; i += 2) {
                bool lonOk = false;
                bool latOk = false;
                const double lon = words[i].toDouble(&lonOk);
                const double lat = words[i + 1].toDouble(&latOk);
                valid = lonOk && latOk && std::abs(lon) <= 180 && std::abs(lat) < 89;
                ring.push_back({lon, lat});
            }
            if (valid)
                outlines.back().rings.push_back(std::move(ring));
        }
    }
    return outlines;
}

OutlinePaths outlinePaths(const std::vector<CountryOutline> &outlines)
{
    OutlinePaths paths;
    appendOutlines(paths.neighbours, outlines, false);
    appendOutlines(paths.home, outlines, true);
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
    if (row >= m_entries.size())
        m_entries.resize(row + 1);
    Entry &entry = m_entries[row];
    if (!entry.known || entry.lat != lat || entry.lon != lon)
        entry = {lat, lon, placeOf(lat, lon), true};
    return entry.place;
}

namespace {

// The rows as the map counts them: a circle for each whole count above 0 at a place, the
// total of every whole count, and the largest count drawn.
struct CountedRows
{
    std::vector<Circle> circles;
    qint64 total = 0;
    qint64 largest = 0;
};

CountedRows countRows(const std::vector<TallyRow> &rows, PlaceCache *places)
{
    CountedRows counted;
    counted.circles.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TallyRow &row = rows[i];
        if (i + 4 < rows.size())
            prefetchTexts(rows[i + 4]);
        const auto count = toWholeNumber(row.Anzahl);
        if (!count)
            continue;
        counted.total += *count;
        if (*count <= 0)
            continue;
        const auto place = places ? places->place(i, row.Lat, row.Lon) : placeOf(row.Lat, row.Lon);
        if (!place)
            continue;
        counted.circles.push_back({i, *count, *place});
        counted.largest = std::max<qint64>(counted.largest, *count);
    }
    // The table keeps its rows by count, highest first: mostly there is nothing to sort.
    const auto larger = [](const Circle &a, const Circle &b) { return a.count > b.count; };
    if (!std::is_sorted(counted.circles.begin(), counted.circles.end(), larger))
        std::stable_sort(counted.circles.begin(), counted.circles.end(), larger);
    return counted;
}

void appendCircles(std::string &page, const std::vector<TallyRow> &rows, const CountedRows &counted)
{
    const std::vector<Circle> &circles = counted.circles;
    for (std::size_t c = 0; c < circles.size(); ++c) {
        const Circle &circle = circles[c];
        if (c + 4 < circles.size())
            prefetchTexts(rows[circles[c + 4].row]);
        const TallyRow &row = rows[circle.row];
        const double radius = radiusFor(circle.count, counted.largest);
        append(page, "<circle class=\"row\" cx=\"");
        appendNumber(page, circle.place.x);
        append(page, "\" cy=\"");
        appendNumber(page, circle.place.y);
        append(page, "\" r=\"");
        // Two decimals: the smallest circles of a page with large counts are fractions of a unit.
        appendFixed(page, radius, 2);
        append(page, "\" data-info=\"");
        appendEscaped(page, row.PLZ);
        append(page, " - ");
        appendEscaped(page, row.Anzahl);
        append(page, " x - ");
        appendEscaped(page, row.Prozent);
        append(page, " %\"/>\n");
    }
}

// Counts go above every circle, each into the largest circle that holds its place: one whose
// centre lies inside a larger labelled circle shows its count on hover alone, so that the
// counts of a city's codes do not pile up on one spot.
void appendCounts(std::string &page, const CountedRows &counted)
{
    LabelGrid labelled;
    for (const Circle &circle : counted.circles) {
        const double radius = radiusFor(circle.count, counted.largest);
        const double fontSize =
            std::min(radius * 0.8, 1.7 * radius / static_cast<double>(digitsOf(circle.count)));
        if (radius < smallestLabelledRadius || fontSize < 6 || labelled.covers(circle.place))
            continue;
        labelled.add(circle.place, radius);
        append(page, "<text class=\"count\" x=\"");
        appendNumber(page, circle.place.x);
        append(page, "\" y=\"");
        appendNumber(page, circle.place.y);
        append(page, "\" font-size=\"");
        appendNumber(page, fontSize);
        append(page, "\">");
        appendInteger(page, circle.count);
        append(page, "</text>\n");
    }
}

// The legend stays where it is while the map zooms: its circles are those of the unzoomed map.
void appendLegend(std::string &page, const CountedRows &counted, const OfflineMapTexts &texts)
{
    const qint64 largest = counted.largest;
    append(page, "<g id=\"legend\" transform=\"translate(16 16)\">\n"
                 "<rect width=\"230\" height=\"");
    const qint64 first = largest > 0 ? roundCount(largest) : 0;
    std::vector<qint64> legendCounts;
    for (qint64 count : {first, roundCount(first / 5), roundCount(first / 50)}) {
        // Without circles the legend shows none either.
        if (largest > 0 &&
            std::find(legendCounts.begin(), legendCounts.end(), count) == legendCounts.end())
            legendCounts.push_back(count);
    }
    double legendHeight = 92;
    for (qint64 count : legendCounts)
        legendHeight += 2 * radiusFor(count, largest) + 8;
    appendNumber(page, legendHeight);
    append(page, "\" rx=\"6\" fill=\"#ffffff\" fill-opacity=\"0.9\" stroke=\"#3d4f75\"/>\n"
                 "<text class=\"title\" x=\"12\" y=\"26\">Brivola</text>\n");
    double y = 40;
    for (qint64 count : legendCounts) {
        const double radius = radiusFor(count, largest);
        append(page, "<circle cx=\"");
        appendNumber(page, 12 + largestRadius);
        append(page, "\" cy=\"");
        appendNumber(page, y + radius);
        append(page, "\" r=\"");
        appendNumber(page, radius);
        append(page, "\"/>\n<text x=\"");
        appendNumber(page, 24 + 2 * largestRadius);
        append(page, "\" y=\"");
        appendNumber(page, y + radius + 4);
        append(page, "\">");
        appendInteger(page, count);
        append(page, count == 1 ? " Eintrag</text>\n" : " Einträge</text>\n");
        y += 2 * radius + 8;
    }
    append(page, "<text x=\"12\" y=\"");
    appendNumber(page, y + 18);
    append(page, "\">Gesamt: ");
    appendInteger(page, counted.total);
    append(page, counted.total == 1 ? " Eintrag</text>\n<text x=\"12\" y=\""
                                    : " Einträge</text>\n<text x=\"12\" y=\"");
    appendNumber(page, y + 38);
    append(page, "\">Stand: ");
    appendEscaped(page, texts.date);
    append(page, "</text>\n</g>\n");
}

} // namespace

void offlineMapPage(const std::vector<TallyRow> &rows, const OutlinePaths &outlines,
                    const OfflineMapTexts &texts, std::string &page, PlaceCache *places)
{
    const CountedRows counted = countRows(rows, places);
    const PageTemplate &layout = pageTemplate();
    page.clear();
    page.reserve(8192 + outlines.neighbours.size() + outlines.home.size() +
                 160 * counted.circles.size());
    for (std::size_t i = 0; i < layout.parts.size(); ++i) {
        append(page, layout.texts[i]);
        const std::string &part = layout.parts[i];
        if (part == "neighbours")
            append(page, outlines.neighbours);
        else if (part == "home")
            append(page, outlines.home);
        else if (part == "circles")
            appendCircles(page, rows, counted);
        else if (part == "counts")
            appendCounts(page, counted);
        else if (part == "legend")
            appendLegend(page, counted, texts);
    }
    append(page, layout.texts.back());
}
