#include <algorithm>
#include <array>
#include <charconv>

#include <QFile>

#include "geo/OfflineMap.h"
#include "geo/OfflineMapParts.h"
#include "geo/OfflineMapWriting.h"
#include "util/WholeNumber.h"

namespace {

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
        if (*count <= 0)
            continue;
        counted.total += *count;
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
        // The circle's numbers go in at once, made in a buffer (the offline map's target).
        std::array<char, 6 * maxFixedBytes> head;
        char *out = put(head.data(), "<circle class=\"row\" cx=\"");
        out = putFixed(out, circle.place.x, 1);
        out = put(out, "\" cy=\"");
        out = putFixed(out, circle.place.y, 1);
        out = put(out, "\" r=\"");
        // Two decimals: the smallest circles of a page with large counts are fractions of a unit.
        out = putFixed(out, radiusFor(circle.count, unit), 2);
        out = put(out, "\" data-count=\"");
        out = std::to_chars(out, out + maxFixedBytes, circle.count).ptr;
        out = put(out, "\" data-info=\"");
        page.append(head.data(), out);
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

} // namespace

void offlineMapPage(const std::vector<TallyRow> &rows, const OutlinePaths &outlines,
                    const OfflineMapTexts &texts, std::string &page, PlaceCache *places,
                    const PlaceNamesOf &names)
{
    const CountedRows counted = countRows(rows, places);
    const PageTemplate &layout = pageTemplate();
    page.clear();
    page.reserve(8192 + layout.texts.front().size() + layout.texts.back().size() +
                 outlines.neighbours.size() + outlines.home.size() + outlines.regions.size() +
                 200 * counted.circles.size());
    for (std::size_t i = 0; i < layout.parts.size(); ++i) {
        append(page, layout.texts[i]);
        const std::string &part = layout.parts[i];
        if (part == "neighbours") {
            append(page, outlines.neighbours);
        } else if (part == "home") {
            append(page, outlines.home);
        } else if (part == "regions") {
            append(page, outlines.regions);
        } else if (part == "standort") {
            if (texts.standort)
                appendStandort(page, *texts.standort);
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
