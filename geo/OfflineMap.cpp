#include "geo/OfflineMap.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>
#include <unordered_map>

#include <QByteArrayList>

#include "geo/MapPage.h"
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
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        // A run of characters that stand as they are goes in at once.
        qsizetype plain = i;
        while (plain < size && units[plain] < 0x80 && units[plain] != u'&' &&
               units[plain] != u'<' && units[plain] != u'>' && units[plain] != u'"' &&
               units[plain] != u'\'' && units[plain] != u'\r' && units[plain] != u'\n')
            ++plain;
        if (plain > i) {
            const std::size_t at = page.size();
            page.resize(at + static_cast<std::size_t>(plain - i));
            for (qsizetype k = i; k < plain; ++k)
                page[at + static_cast<std::size_t>(k - i)] = static_cast<char>(units[k]);
            i = plain;
            continue;
        }
        const char16_t c = units[i];
        if (c >= 0x80) {
            // A run of other characters goes through Qt's encoder, surrogates and all.
            qsizetype end = i + 1;
            while (end < size && units[end] >= 0x80)
                ++end;
            const QByteArray bytes = text.sliced(i, end - i).toUtf8();
            page.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            i = end;
            continue;
        }
        switch (c) {
        case u'&':
            append(page, "&amp;");
            break;
        case u'<':
            append(page, "&lt;");
            break;
        case u'>':
            append(page, "&gt;");
            break;
        case u'"':
            append(page, "&quot;");
            break;
        case u'\'':
            append(page, "&#39;");
            break;
        // Line breaks as references: the page holds none of the table's own.
        case u'\r':
            append(page, "&#13;");
            break;
        default: // u'\n'
            append(page, "&#10;");
        }
        ++i;
    }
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

constexpr std::string_view head = R"(<!DOCTYPE html>
<html lang="de">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<title>Brivola – Karte</title>
<style>
html, body { margin: 0; height: 100%; background: #dfe9f2; font-family: "DejaVu Sans", Arial, sans-serif; }
#map { display: block; width: 100vw; height: 100vh; cursor: grab; touch-action: none; }
#map.dragging { cursor: grabbing; }
.near path { fill: #efece4; stroke: #9aa1ae; stroke-width: 0.8; fill-rule: evenodd; vector-effect: non-scaling-stroke; }
.home path { fill: #fcf8f0; stroke: #3d4f75; stroke-width: 1.2; fill-rule: evenodd; vector-effect: non-scaling-stroke; }
circle.row { fill: rgba(200, 67, 43, 0.55); stroke: #7a1f10; stroke-width: 1; vector-effect: non-scaling-stroke; }
circle.row:hover { fill: rgba(232, 137, 43, 0.85); }
text.count { fill: #ffffff; font-weight: bold; text-anchor: middle; dominant-baseline: central; pointer-events: none; }
#legend text { fill: #26365c; font-size: 13px; }
#legend .title { font-size: 18px; font-weight: bold; }
#legend circle { fill: rgba(200, 67, 43, 0.55); stroke: #7a1f10; stroke-width: 1; }
#info { position: fixed; left: 12px; bottom: 12px; max-width: 60vw; padding: 6px 10px; background: #ffffff; border: 1px solid #3d4f75; border-radius: 4px; font-size: 14px; color: #26365c; display: none; }
@page { size: A4 portrait; margin: 8mm; }
@media print {
  html, body { background: #ffffff; height: auto; }
  #map { width: 194mm; height: 280mm; }
  #info { display: none !important; }
}
</style>
</head>
<body>
<svg id="map" viewBox="0 0 800 1000" preserveAspectRatio="xMidYMid meet">
<g id="view">
<g class="near">
)";

constexpr std::string_view script = R"(</svg>
<div id="info" role="status"></div>
<script>
(function () {
  var svg = document.getElementById('map');
  var view = document.getElementById('view');
  var info = document.getElementById('info');
  var scale = 1, dx = 0, dy = 0, drag = null, drawnScale = 1, pending = false;
  var circles = document.querySelectorAll('#rows circle');
  var counts = document.querySelectorAll('#counts text');
  var radii = Array.prototype.map.call(circles, function (c) { return c.r.baseVal.value; });
  var sizes = Array.prototype.map.call(counts, function (t) { return Number(t.getAttribute('font-size')); });
  // Zoomed in, circles grow only with the square root of the zoom, so that places close
  // together come apart.
  function resize() {
    pending = false;
    if (drawnScale === scale) return;
    drawnScale = scale;
    var shrink = 1 / Math.sqrt(scale);
    for (var i = 0; i < circles.length; ++i) circles[i].r.baseVal.value = radii[i] * shrink;
    for (var j = 0; j < counts.length; ++j) counts[j].setAttribute('font-size', sizes[j] * shrink);
  }
  function apply() {
    view.setAttribute('transform', 'translate(' + dx + ' ' + dy + ') scale(' + scale + ')');
    if (!pending) {
      pending = true;
      requestAnimationFrame(resize);
    }
  }
  function point(event) {
    var p = svg.createSVGPoint();
    p.x = event.clientX;
    p.y = event.clientY;
    return p.matrixTransform(svg.getScreenCTM().inverse());
  }
  // The row's text comes from an attribute and goes in as text: it is never read as code.
  function show(target) {
    var text = target && target.getAttribute ? target.getAttribute('data-info') : null;
    if (text === null) {
      info.style.display = 'none';
      return;
    }
    info.textContent = text;
    info.style.display = 'block';
  }
  svg.addEventListener('wheel', function (event) {
    event.preventDefault();
    var p = point(event);
    var next = Math.min(60, Math.max(0.5, scale * Math.exp(-event.deltaY * 0.0015)));
    dx = p.x - (p.x - dx) * next / scale;
    dy = p.y - (p.y - dy) * next / scale;
    scale = next;
    apply();
  }, { passive: false });
  svg.addEventListener('pointerdown', function (event) {
    drag = { start: point(event), dx: dx, dy: dy, moved: false };
    svg.setPointerCapture(event.pointerId);
  });
  svg.addEventListener('pointermove', function (event) {
    if (!drag) {
      show(event.target);
      return;
    }
    var p = point(event);
    if (Math.abs(p.x - drag.start.x) + Math.abs(p.y - drag.start.y) > 3) {
      drag.moved = true;
      svg.classList.add('dragging');
    }
    if (drag.moved) {
      dx = drag.dx + p.x - drag.start.x;
      dy = drag.dy + p.y - drag.start.y;
      apply();
    }
  });
  svg.addEventListener('pointerup', function (event) {
    var ended = drag;
    drag = null;
    svg.classList.remove('dragging');
    if (ended && !ended.moved)
      show(document.elementFromPoint(event.clientX, event.clientY));
  });
})();
</script>
</body>
</html>
)";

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

std::optional<double> decimalValue(QStringView text)
{
    if (!isDecimalNumber(text))
        return std::nullopt;
    text = text.trimmed();
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text = text.sliced(1);
    // Up to 15 digits, the digits as a whole number divided by a power of ten is the correctly
    // rounded value, as the general conversion gives it: both are exact before the one
    // division. Coordinates have about 8 digits; the library's conversion cost more than the
    // rest of a row.
    static constexpr std::array<double, 16> powers{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    long long digits = 0;
    int count = 0;
    int decimals = -1;
    for (const QChar c : text) {
        if (c == u'.') {
            decimals = 0;
            continue;
        }
        digits = digits * 10 + (c.unicode() - u'0');
        if (decimals >= 0)
            ++decimals;
        if (++count > 15)
            break;
    }
    if (count <= 15) {
        const double value =
            static_cast<double>(digits) / powers[static_cast<std::size_t>(std::max(decimals, 0))];
        return negative ? -value : value;
    }
    // Checked above: nothing but digits and a point, so the units are ASCII.
    std::string ascii(negative ? "-" : "");
    for (const QChar c : text)
        ascii.push_back(static_cast<char>(c.unicode()));
    double value = 0;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return value;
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

void offlineMapPage(const std::vector<TallyRow> &rows, const OutlinePaths &outlines,
                    const OfflineMapTexts &texts, std::string &page, PlaceCache *places)
{
    std::vector<Circle> circles;
    qint64 total = 0;
    qint64 largest = 0;
    circles.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TallyRow &row = rows[i];
        if (i + 4 < rows.size())
            prefetchTexts(rows[i + 4]);
        const auto count = toWholeNumber(row.Anzahl);
        if (!count)
            continue;
        total += *count;
        if (*count <= 0)
            continue;
        const auto place = places ? places->place(i, row.Lat, row.Lon) : placeOf(row.Lat, row.Lon);
        if (!place)
            continue;
        circles.push_back({i, *count, *place});
        largest = std::max<qint64>(largest, *count);
    }
    // The table keeps its rows by count, highest first: mostly there is nothing to sort.
    const auto larger = [](const Circle &a, const Circle &b) { return a.count > b.count; };
    if (!std::is_sorted(circles.begin(), circles.end(), larger))
        std::stable_sort(circles.begin(), circles.end(), larger);

    page.clear();
    page.reserve(8192 + outlines.neighbours.size() + outlines.home.size() + 160 * circles.size());
    append(page, head);
    append(page, outlines.neighbours);
    append(page, "</g>\n<g class=\"home\">\n");
    append(page, outlines.home);
    append(page, "</g>\n<g id=\"rows\">\n");
    for (std::size_t c = 0; c < circles.size(); ++c) {
        const Circle &circle = circles[c];
        if (c + 4 < circles.size())
            prefetchTexts(rows[circles[c + 4].row]);
        const TallyRow &row = rows[circle.row];
        const double radius = radiusFor(circle.count, largest);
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
    append(page, "</g>\n<g id=\"counts\">\n");
    // Counts go above every circle, each into the largest circle that holds its place: one
    // whose centre lies inside a larger labelled circle shows its count on hover alone, so that
    // the counts of a city's codes do not pile up on one spot.
    LabelGrid labelled;
    for (const Circle &circle : circles) {
        const double radius = radiusFor(circle.count, largest);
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
    append(page, "</g>\n</g>\n");

    // The legend stays where it is while the map zooms: its circles are those of the unzoomed map.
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
    appendInteger(page, total);
    append(page, total == 1 ? " Eintrag</text>\n<text x=\"12\" y=\""
                            : " Einträge</text>\n<text x=\"12\" y=\"");
    appendNumber(page, y + 38);
    append(page, "\">Stand: ");
    appendEscaped(page, texts.date);
    append(page, "</text>\n</g>\n");
    append(page, script);
}
