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
// The largest circle of a single place.
constexpr double largestRadius = 48;
// Circles of few entries among many stay visible.
constexpr double smallestRadius = 2;
// The land of the home countries on the map, in square units (their outlines in borders.txt).
constexpr double homeArea = 307900;
// At the first view all circles together cover at most this share of it, however many places
// there are; grouped places keep the area of their sum.
constexpr double coveredShare = 0.12;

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
// scripts and the parts for the rows go: "@name@" in the page's HTML. Style and script are put in
// here, once: the grouping script is supercluster, put beside the page's own at build time.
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
            const char *file = name == "style"      ? "offline-map.css"
                               : name == "script"   ? "offline-map.js"
                               : name == "grouping" ? "supercluster.js"
                                                    : nullptr;
            if (file) {
                text += resource(u":/pages/" + QString::fromLatin1(file)).toStdString();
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

// The rows as the map counts them: a circle for each whole count above 0 at a place, the total
// of every whole count, and of the counts drawn the largest and their sum.
struct CountedRows
{
    std::vector<Circle> circles;
    qint64 total = 0;
    qint64 largest = 0;
    qint64 drawn = 0;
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
        counted.drawn += *count;
    }
    // The table keeps its rows by count, highest first: mostly there is nothing to sort.
    const auto larger = [](const Circle &a, const Circle &b) { return a.count > b.count; };
    if (!std::is_sorted(counted.circles.begin(), counted.circles.end(), larger))
        std::stable_sort(counted.circles.begin(), counted.circles.end(), larger);
    return counted;
}

// A circle's radius is unit * sqrt(count): its area says the count. The unit gives the largest
// place at most largestRadius, and all circles together at most their share of the land.
double circleUnit(const CountedRows &counted)
{
    if (counted.drawn <= 0)
        return largestRadius;
    return std::min(largestRadius / std::sqrt(static_cast<double>(counted.largest)),
                    std::sqrt(coveredShare * homeArea /
                              (std::numbers::pi * static_cast<double>(counted.drawn))));
}

double radiusFor(qint64 count, double unit)
{
    return std::max(smallestRadius, unit * std::sqrt(static_cast<double>(count)));
}

// Every place as a circle of the whole map, largest first: the page without its script shows
// them as they are, the script groups them.
void appendCircles(std::string &page, const std::vector<TallyRow> &rows, const CountedRows &counted,
                   const PlaceNamesOf &names)
{
    const double unit = circleUnit(counted);
    append(page, "<g id=\"rows\" data-unit=\"");
    appendFixed(page, unit, 2);
    append(page, "\" data-smallest=\"");
    appendNumber(page, smallestRadius);
    append(page, "\">\n");
    const std::vector<Circle> &circles = counted.circles;
    for (std::size_t c = 0; c < circles.size(); ++c) {
        const Circle &circle = circles[c];
        if (c + 4 < circles.size())
            prefetchTexts(rows[circles[c + 4].row]);
        const TallyRow &row = rows[circle.row];
        append(page, "<circle class=\"row\" cx=\"");
        appendNumber(page, circle.place.x);
        append(page, "\" cy=\"");
        appendNumber(page, circle.place.y);
        append(page, "\" r=\"");
        // Two decimals: the smallest circles of a page with large counts are fractions of a unit.
        appendFixed(page, radiusFor(circle.count, unit), 2);
        append(page, "\" data-count=\"");
        appendInteger(page, circle.count);
        append(page, "\" data-info=\"");
        appendEscaped(page, row.PLZ);
        append(page, " - ");
        appendEscaped(page, row.Anzahl);
        append(page, " x - ");
        appendEscaped(page, row.Prozent);
        append(page, " %\"");
        if (names) {
            const QString named = names(row);
            if (!named.isEmpty()) {
                append(page, " data-names=\"");
                appendEscaped(page, named);
                append(page, "\"");
            }
        }
        append(page, "/>\n");
    }
}

// The title line, top left over the sea, where no home-country land lies.
void appendTitle(std::string &page, const OfflineMapTexts &texts)
{
    append(page, "<text id=\"title\" x=\"16\" y=\"42\">");
    appendEscaped(page, texts.title);
    append(page, " – ");
    appendEscaped(page, texts.date);
    append(page, "</text>\n");
}

// The legend, top right over the Baltic Sea and Poland, clear of home-country land; a tap folds
// it away. It stays where it is while the map zooms: its circles are those of the first view.
void appendLegend(std::string &page, const CountedRows &counted)
{
    constexpr double headHeight = 30;
    constexpr double lineHeight = 17;
    const double unit = circleUnit(counted);
    std::vector<qint64> legendCounts;
    if (counted.drawn > 0) {
        const auto fitting = static_cast<qint64>(std::floor((30 / unit) * (30 / unit)));
        const qint64 first = roundCount(std::max<qint64>(1, fitting));
        for (qint64 count : {first, roundCount(first / 5), roundCount(first / 50)}) {
            if (std::find(legendCounts.begin(), legendCounts.end(), count) == legendCounts.end())
                legendCounts.push_back(count);
        }
    }
    const double widest = legendCounts.empty() ? 0 : radiusFor(legendCounts.front(), unit);
    double height = headHeight + 3 * lineHeight + 14;
    for (qint64 count : legendCounts)
        height += 2 * radiusFor(count, unit) + 8;
    append(page, "<g id=\"legend\" transform=\"translate(556 12)\">\n"
                 "<rect class=\"body frame\" width=\"232\" height=\"");
    appendNumber(page, height);
    append(page, "\" rx=\"6\" fill=\"#ffffff\" fill-opacity=\"0.92\" stroke=\"#3d4f75\"/>\n"
                 "<text class=\"heading\" x=\"12\" y=\"21\">Einträge je Ort ▾</text>\n"
                 "<g class=\"body\">\n");
    double y = headHeight + 4;
    for (qint64 count : legendCounts) {
        const double radius = radiusFor(count, unit);
        append(page, "<circle class=\"place\" cx=\"");
        appendNumber(page, 12 + widest);
        append(page, "\" cy=\"");
        appendNumber(page, y + radius);
        append(page, "\" r=\"");
        appendNumber(page, radius);
        append(page, "\"/>\n<text x=\"");
        appendNumber(page, 24 + 2 * widest);
        append(page, "\" y=\"");
        appendNumber(page, y + radius + 4);
        append(page, "\">");
        appendInteger(page, count);
        append(page, count == 1 ? " Eintrag</text>\n" : " Einträge</text>\n");
        y += 2 * radius + 8;
    }
    append(page, "<text x=\"12\" y=\"");
    appendNumber(page, y + 14);
    append(page, "\">Gesamt: ");
    appendInteger(page, counted.total);
    append(page, counted.total == 1 ? " Eintrag</text>\n" : " Einträge</text>\n");
    append(page, "<text x=\"12\" y=\"");
    appendNumber(page, y + 14 + lineHeight);
    append(page, "\">an ");
    appendInteger(page, static_cast<qint64>(counted.circles.size()));
    append(page, counted.circles.size() == 1 ? " Ort</text>\n" : " Orten</text>\n");
    // Without places there are no groups to explain either.
    if (!counted.circles.empty()) {
        append(page, "<text x=\"12\" y=\"");
        appendNumber(page, y + 14 + 2 * lineHeight);
        append(page, "\">Nahe Orte als Summe</text>\n<circle class=\"group\" cx=\"");
        appendNumber(page, 166 + 6);
        append(page, "\" cy=\"");
        appendNumber(page, y + 14 + 2 * lineHeight - 4);
        append(page, "\" r=\"6\"/>\n");
    }
    append(page, "</g>\n");
    // Folded, only the heading's frame stays.
    append(page, "<rect class=\"head\" width=\"232\" height=\"30\" rx=\"6\" fill=\"none\" "
                 "stroke=\"#3d4f75\"/>\n</g>\n");
}

} // namespace

void offlineMapPage(const std::vector<TallyRow> &rows, const OutlinePaths &outlines,
                    const OfflineMapTexts &texts, std::string &page, PlaceCache *places,
                    const PlaceNamesOf &names)
{
    const CountedRows counted = countRows(rows, places);
    const PageTemplate &layout = pageTemplate();
    page.clear();
    page.reserve(8192 + layout.texts.front().size() + layout.texts.back().size() +
                 outlines.neighbours.size() + outlines.home.size() + 200 * counted.circles.size());
    for (std::size_t i = 0; i < layout.parts.size(); ++i) {
        append(page, layout.texts[i]);
        const std::string &part = layout.parts[i];
        if (part == "neighbours") {
            append(page, outlines.neighbours);
        } else if (part == "home") {
            append(page, outlines.home);
        } else if (part == "circles") {
            appendCircles(page, rows, counted, names);
        } else if (part == "title") {
            appendTitle(page, texts);
        } else if (part == "pagetitle") {
            appendEscaped(page, texts.title);
            append(page, " – Karte");
        } else if (part == "legend") {
            appendLegend(page, counted);
        }
    }
    append(page, layout.texts.back());
}
