#include <algorithm>
#include <cmath>
#include <numbers>

#include "geo/OfflineMapParts.h"
#include "geo/OfflineMapWriting.h"

namespace {

// The legend's lines of text.
constexpr double lineHeight = 17;

// The largest circle of a single place.
constexpr double largestRadius = 48;
// The land of the home countries on the map, in square units (their outlines in borders.txt).
constexpr double homeArea = 307900;
// At the first view all circles together cover at most this share of it, however many places
// there are; grouped places keep the area of their sum.
constexpr double coveredShare = 0.12;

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

// How many entries the map shows, and how many it leaves out for want of coordinates, in three
// short lines: the legend stays as narrow as it was, clear of the land. Returns where the next
// line goes.
double appendOnMap(std::string &page, const CountedRows &counted, double y)
{
    const qint64 without = counted.total - counted.drawn;
    append(page, "<text id=\"onmap\" x=\"12\" y=\"");
    appendNumber(page, y + 14);
    append(page, "\"><tspan>");
    appendGermanInteger(page, counted.drawn);
    append(page, " von ");
    appendGermanInteger(page, counted.total);
    append(page, counted.total == 1 ? " Eintrag " : " Einträgen ");
    append(page, "</tspan><tspan x=\"12\" dy=\"");
    appendNumber(page, lineHeight);
    append(page, "\">auf der Karte");
    y += lineHeight;
    if (without > 0) {
        append(page, " </tspan><tspan x=\"12\" dy=\"");
        appendNumber(page, lineHeight);
        append(page, "\">– ");
        appendGermanInteger(page, without);
        append(page, " ohne Koordinaten");
        y += lineHeight;
    }
    append(page, "</tspan></text>\n");
    return y;
}

} // namespace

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

// The legend, top right over the Baltic Sea and Poland, clear of home-country land; a tap folds
// it away. It stays where it is while the map zooms: its circles are those of the first view.
// Its blocks: the circles' sizes, then what the map holds; the page's script puts the regions'
// shades between them and stacks the blocks that the chosen view explains.
void appendLegend(std::string &page, const CountedRows &counted)
{
    constexpr double headHeight = 30;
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
    double height = headHeight + 2 * lineHeight + 14;
    height += counted.total > counted.drawn ? 2 * lineHeight : lineHeight;
    if (!counted.circles.empty())
        height += lineHeight;
    for (qint64 count : legendCounts)
        height += 2 * radiusFor(count, unit) + 8;
    append(page, "<g id=\"legend\" transform=\"translate(556 12)\">\n"
                 "<rect class=\"body frame\" width=\"232\" height=\"");
    appendNumber(page, height);
    append(page, "\" rx=\"6\" fill=\"#ffffff\" fill-opacity=\"0.92\" stroke=\"#3d4f75\"/>\n"
                 "<text class=\"heading\" x=\"12\" y=\"21\">Einträge je Ort ▾</text>\n"
                 "<g class=\"body\">\n<g class=\"sizes\">\n");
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
        appendGermanInteger(page, count);
        append(page, count == 1 ? " Eintrag</text>\n" : " Einträge</text>\n");
        y += 2 * radius + 8;
    }
    // Without places there are no groups to explain either.
    if (!counted.circles.empty()) {
        append(page, "<text x=\"12\" y=\"");
        appendNumber(page, y + 14);
        append(page, "\">Nahe Orte als Summe</text>\n<circle class=\"group\" cx=\"");
        appendNumber(page, 166 + 6);
        append(page, "\" cy=\"");
        appendNumber(page, y + 14 - 4);
        append(page, "\" r=\"6\"/>\n");
        y += lineHeight;
    }
    append(page, "</g>\n<g class=\"counts\">\n");
    y = appendOnMap(page, counted, y);
    append(page, "<text x=\"12\" y=\"");
    appendNumber(page, y + 14 + lineHeight);
    append(page, "\">an ");
    appendGermanInteger(page, static_cast<qint64>(counted.circles.size()));
    append(page, counted.circles.size() == 1 ? " Ort</text>\n" : " Orten</text>\n");
    append(page, "</g>\n</g>\n");
    // Folded, only the heading's frame stays.
    append(page, "<rect class=\"head\" width=\"232\" height=\"30\" rx=\"6\" fill=\"none\" "
                 "stroke=\"#3d4f75\"/>\n</g>\n");
}
