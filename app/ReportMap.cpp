/*
 * Paints the report's map into a page area. A ReportMapFrame fits the DE, AT and CH box of the
 * offline map's projection into the area above the legend strip. Region outlines are shaded by
 * their entries relative to the busiest region, and country borders are drawn over them. Located
 * places that fall into the same small page cell are merged into one circle, and up to ten names
 * are set beside the largest circles. A three-line legend goes below. mapCircles groups places by
 * page cells, so it must be given the same frame that paints the outlines.
 */
#include "app/ReportMap.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include "app/EvaluationCharts.h"
#include "tally/EvaluationFigures.h"
#include "util/GermanNumbers.h"

namespace {

// The box the map shows: DE, AT and CH with a little room around.
constexpr double westLon = 5.7;
constexpr double eastLon = 17.3;
constexpr double southLat = 45.7;
constexpr double northLat = 55.2;
// Below the map: its legend.
constexpr double legendHeight = 34.0;
// The largest place's circle; the others' areas in proportion.
constexpr double largestRadius = 10.0;
// A floor on a circle's radius in points. Radii grow with the square root of entries, so a place
// with 1/100 of the largest entries gets 10 × 0.1 = 1.0 and is raised to 1.2.
constexpr double smallestCircle = 1.2;
// How many places are named at most.
constexpr int namedPlaces = 10;
// The full-strength region colour that shade mixes with white.
const QColor shadeColor(33, 102, 172);
// Places closer than this on the page (in points) share a circle.
constexpr double circleCell = 2.5;
// Alpha 140 of 255 lets the shading and overlapping circles show through a circle.
const QColor circleColor(200, 40, 30, 140);
const QColor labelGround(255, 255, 255, 170);

// Empty bytes when the file cannot be opened, instead of an error, so the readers get nothing to
// parse.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// White for no entries, then lighter to darker blue up to the region with the most.
QColor shade(double fraction)
{
    // a runs from 0.15 to 0.90, so even the least counted shaded region differs from unfilled
    // ones. For fraction 0.5, a = 0.525, and red is 255 × 0.475 + 33 × 0.525 ≈ 138, giving (138,
    // 175, 211).
    const double a = 0.15 + 0.75 * std::clamp(fraction, 0.0, 1.0);
    const auto mix = [a](int full) {
        return static_cast<int>(std::lround(255.0 * (1 - a) + full * a));
    };
    return QColor(mix(shadeColor.red()), mix(shadeColor.green()), mix(shadeColor.blue()));
}

// Each non-empty ring becomes its own closed subpath. An empty ring is skipped before front() is
// taken from it.
QPainterPath pathOf(const ReportMapFrame &frame, const std::vector<OutlineRing> &rings)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill); // holes are rings too (Berlin in Brandenburg)
    for (const OutlineRing &ring : rings) {
        if (ring.empty())
            continue;
        // moveTo opens a new subpath, so consecutive rings are not joined by a line.
        path.moveTo(frame.at(ring.front().lon, ring.front().lat));
        for (const CountryOutline::Point &point : ring)
            path.lineTo(frame.at(point.lon, point.lat));
        path.closeSubpath();
    }
    return path;
}

// Only lines with a region name count; 0 when there are none.
std::int64_t largestRegion(const RegionTable &table)
{
    std::int64_t largest = 0;
    for (const RegionLine &line : table.lines)
        if (!line.region.isEmpty())
            largest = std::max(largest, line.entries);
    return largest;
}

void paintRegions(QPainter &painter, const ReportMapFrame &frame, const ReportMapOutlines &outlines,
                  const RegionTable &table)
{
    // Lines are summed per name, so several lines under one region add up.
    QHash<QString, std::int64_t> entries;
    for (const RegionLine &line : table.lines)
        if (!line.region.isEmpty())
            entries[line.region] += line.entries;
    // Clamped to 1 so the division cannot be by zero. With no entries every count is 0 and nothing
    // is filled anyway.
    const double largest = static_cast<double>(std::max<std::int64_t>(largestRegion(table), 1));
    painter.setPen(QPen(QColor(150, 150, 150), 0.3));
    for (const RegionOutline &region : outlines.regions) {
        // value() gives 0 for an outline missing from the table, which leaves that region
        // unfilled.
        const std::int64_t count = entries.value(region.name);
        painter.setBrush(count > 0 ? QBrush(shade(static_cast<double>(count) / largest))
                                   : QBrush(Qt::NoBrush));
        painter.drawPath(pathOf(frame, region.rings));
    }
}

// Drawn after the regions, so borders lie on top of the shading. Home countries get a darker,
// thicker pen.
void paintCountries(QPainter &painter, const ReportMapFrame &frame,
                    const ReportMapOutlines &outlines)
{
    painter.setBrush(Qt::NoBrush);
    for (const CountryOutline &country : outlines.countries) {
        painter.setPen(country.home ? QPen(QColor(60, 60, 60), 0.7)
                                    : QPen(QColor(200, 200, 200), 0.4));
        painter.drawPath(pathOf(frame, country.rings));
    }
}

// A circle on the map: the places whose points share one small cell of the page, which print as
// one anyway, with their entries together and the name of the largest.
struct MapCircle
{
    QPointF centre;
    std::int64_t entries = 0;
    std::int64_t largest = 0;
    QString name;
};

// The circles of the located places with entries, largest first. Ten thousand places drew ten
// thousand circles, most of them under others, and made the page thirty times its size.
std::vector<MapCircle> mapCircles(const Evaluation &evaluation, const ReportMapFrame &frame)
{
    std::vector<MapCircle> circles;
    // Maps a page cell's indices to the position of its circle in circles.
    QHash<std::pair<int, int>, std::size_t> byCell;
    for (const PlaceLine &line : evaluation.places) {
        if (!line.located || line.entries <= 0)
            continue;
        const QPointF point = frame.at(line.lon, line.lat);
        // floor, not truncation, so a point at x = −1 falls into cell −1 and does not share cell 0
        // with x = +1.
        const std::pair cell{static_cast<int>(std::floor(point.x() / circleCell)),
                             static_cast<int>(std::floor(point.y() / circleCell))};
        const auto found = byCell.constFind(cell);
        if (found == byCell.constEnd()) {
            byCell.insert(cell, circles.size());
            // The first place in a cell fixes the circle's centre; later places only add entries.
            circles.push_back({point, line.entries, line.entries, line.name});
            continue;
        }
        MapCircle &circle = circles[*found];
        circle.entries += line.entries;
        // Strictly greater, so on a tie the earlier place keeps the name.
        if (line.entries > circle.largest) {
            circle.largest = line.entries;
            circle.name = line.name;
        }
    }
    // Largest first matters three ways: circleUnit reads front(), paintCircles draws small circles
    // last, and paintNames names in this order. stable_sort keeps the input order among equal
    // totals.
    std::stable_sort(circles.begin(), circles.end(),
                     [](const MapCircle &a, const MapCircle &b) { return a.entries > b.entries; });
    return circles;
}

// Scales so the first circle gets largestRadius, and areas stay proportional to entries. With 400
// entries the unit is 10 / 20 = 0.5, and a circle of 100 entries gets radius 5.
double circleUnit(const std::vector<MapCircle> &circles)
{
    return circles.empty()
               ? 0.0
               : largestRadius / std::sqrt(static_cast<double>(circles.front().entries));
}

double radiusOf(const MapCircle &circle, double unit)
{
    return std::max(smallestCircle, unit * std::sqrt(static_cast<double>(circle.entries)));
}

void paintCircles(QPainter &painter, const std::vector<MapCircle> &circles)
{
    const double unit = circleUnit(circles);
    painter.setPen(QPen(QColor(120, 20, 10), 0.3));
    painter.setBrush(circleColor);
    // Largest first, so that the small ones stay visible on top.
    for (const MapCircle &circle : circles) {
        const double radius = radiusOf(circle, unit);
        painter.drawEllipse(circle.centre, radius, radius);
    }
}

// The names of the largest places, each beside its circle where it overlaps no other name and
// stays within the map; a name without such a spot is left out.
void paintNames(QPainter &painter, const QRectF &area, const std::vector<MapCircle> &circles)
{
    const double unit = circleUnit(circles);
    const QFontMetricsF metrics(painter.font());
    std::vector<QRectF> taken;
    QSet<QString> names; // a town of many codes is named once, at its largest
    painter.setPen(Qt::black);
    for (const MapCircle &circle : circles) {
        // Stops after ten distinct names have been placed; a name without a free spot does not
        // count toward the ten.
        if (names.size() >= namedPlaces)
            break;
        if (circle.name.isEmpty() || names.contains(circle.name))
            continue;
        const QPointF centre = circle.centre;
        const double radius = radiusOf(circle, unit);
        // Two extra points of width pad the text inside its ground.
        const QSizeF size(metrics.horizontalAdvance(circle.name) + 2, metrics.height());
        // Tried in order: right of the circle, left, above, below.
        const QPointF corners[] = {
            {centre.x() + radius + 1, centre.y() - size.height() / 2},
            {centre.x() - radius - 1 - size.width(), centre.y() - size.height() / 2},
            {centre.x() - size.width() / 2, centre.y() - radius - size.height()},
            {centre.x() - size.width() / 2, centre.y() + radius},
        };
        for (const QPointF &corner : corners) {
            const QRectF box(corner, size);
            // Only placed labels are checked for overlap, so a name may still cover other circles.
            const bool free = std::none_of(taken.begin(), taken.end(),
                                           [&box](const QRectF &t) { return t.intersects(box); });
            // The whole box must lie inside the map area, which is also the clip, so no name is
            // cut off.
            if (free && area.contains(box)) {
                // A light ground keeps the name readable on the darkest shade.
                painter.fillRect(box, labelGround);
                painter.drawText(box, Qt::AlignCenter, circle.name);
                taken.push_back(box);
                names.insert(circle.name);
                break;
            }
        }
    }
}

// The entries shown as circles: the located places with entries. The legend compares this with all
// entries of the regions table.
std::int64_t entriesOf(const std::vector<MapCircle> &circles)
{
    std::int64_t sum = 0;
    for (const MapCircle &circle : circles)
        sum += circle.entries;
    return sum;
}

void paintLegend(QPainter &painter, const QRectF &box, const Evaluation &evaluation,
                 const std::vector<MapCircle> &circles, bool withRegions)
{
    // Three equal lines: the shade ramp with the region caption, the sample circle with the place
    // caption, and the coverage line.
    const double line = box.height() / 3;
    double top = box.top();
    painter.setPen(QPen(QColor(150, 150, 150), 0.3));
    if (withRegions) {
        // Five swatches at fractions 0, 0.25, 0.5, 0.75 and 1, each 7 points wide. Together they
        // span 35 points, and the text starts at 40.
        for (int i = 0; i < 5; ++i) {
            painter.setBrush(shade(i / 4.0));
            painter.drawRect(QRectF(box.left() + i * 7, top + 2, 7, line - 4));
        }
    }
    painter.setBrush(circleColor);
    // The sample circle sits in the middle of the second line.
    painter.drawEllipse(QPointF(box.left() + 17, top + line * 1.5), 3, 3);
    painter.setPen(Qt::black);
    const QRectF text(box.left() + 40, top, box.width() - 40, line);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     withRegions ? QStringLiteral("Einträge je Region (bis %1)")
                                       .arg(germanNumber(largestRegion(evaluation.regions)))
                                 : QStringLiteral("ohne Regionen (regions.txt fehlt)"));
    painter.drawText(text.translated(0, line), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Orte, Fläche nach Einträgen (bis %1)")
                         .arg(germanNumber(circles.empty() ? 0 : circles.front().entries)));
    // The coverage line uses the full width, since no symbol precedes it.
    painter.drawText(
        QRectF(box.left(), top + 2 * line, box.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("%1 von %2 Einträgen auf der Karte")
            .arg(germanNumber(entriesOf(circles)), germanNumber(evaluation.regions.total)));
}

// Keeps the bottom legendHeight points (34) for the legend. reportMapFrame and paintReportMap both
// use it, so positions computed outside match the painted map.
QRectF mapAreaOf(const QRectF &area)
{
    return {area.left(), area.top(), area.width(), area.height() - legendHeight};
}

} // namespace

ReportMapOutlines readReportMapOutlines(const QString &programFolder)
{
    return {readOutlines(fileBytes(programFolder + QStringLiteral("borders.txt"))),
            readRegions(fileBytes(programFolder + QStringLiteral("regions.txt")))};
}

// left and top start at the projection's full size and right and bottom at 0, so the samples pull
// them to the box's extremes. Each edge is sampled at 17 points.
ReportMapFrame::ReportMapFrame(const QRectF &area) : m_area(area)
{
    // The box's edges are curves in the projection: take points along each.
    double left = mapWidth, right = 0, top = mapHeight, bottom = 0;
    constexpr int steps = 16;
    for (int i = 0; i <= steps; ++i) {
        const double lon = westLon + (eastLon - westLon) * i / steps;
        const double lat = southLat + (northLat - southLat) * i / steps;
        for (const MapPoint point : {projectToMap(lon, southLat), projectToMap(lon, northLat),
                                     projectToMap(westLon, lat), projectToMap(eastLon, lat)}) {
            left = std::min(left, point.x);
            right = std::max(right, point.x);
            top = std::min(top, point.y);
            bottom = std::max(bottom, point.y);
        }
    }
    m_projected = QRectF(QPointF(left, top), QPointF(right, bottom));
    // One scale for both axes, the smaller ratio, so the map keeps its shape and fits. A 500 × 400
    // area and a 100 × 100 box give scale 4: a 400 × 400 map with 50 points free on each side.
    m_scale = std::min(area.width() / m_projected.width(), area.height() / m_projected.height());
}

QPointF ReportMapFrame::at(double lon, double lat) const
{
    const MapPoint point = projectToMap(lon, lat);
    // Centred in the area where the box is narrower than it.
    const double x0 = m_area.center().x() - m_projected.width() * m_scale / 2;
    const double y0 = m_area.center().y() - m_projected.height() * m_scale / 2;
    return {x0 + (point.x - m_projected.left()) * m_scale,
            y0 + (point.y - m_projected.top()) * m_scale};
}

ReportMapFrame reportMapFrame(const QRectF &area)
{
    return ReportMapFrame(mapAreaOf(area));
}

// Every painter state change is undone before returning: an outer save/restore around the whole
// map, and an inner one for the clip.
void paintReportMap(QPainter &painter, const QRectF &area, const ReportMapOutlines &outlines,
                    const Evaluation &evaluation)
{
    painter.save();
    if (outlines.countries.empty()) {
        painter.setPen(Qt::black);
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Karte ausgelassen: borders.txt fehlt im Programmordner."));
        // Restored before the early return too, so the caller's painter state is kept.
        painter.restore();
        return;
    }
    // The 6-point font is used for the place names and the legend.
    QFont small = painter.font();
    small.setPointSizeF(6);
    painter.setFont(small);
    const QRectF mapArea = mapAreaOf(area);
    const ReportMapFrame frame(mapArea);
    const std::vector<MapCircle> circles = mapCircles(evaluation, frame);
    // The inner save holds the clip to the map area only. Its restore lifts the clip before the
    // legend is painted below the map.
    painter.save();
    painter.setClipRect(mapArea);
    paintRegions(painter, frame, outlines, evaluation.regions);
    paintCountries(painter, frame, outlines);
    paintCircles(painter, circles);
    paintNames(painter, mapArea, circles);
    painter.restore();
    // The legend starts 4 points below the map, leaving it 30 points of the 34 kept.
    paintLegend(painter, QRectF(area.left(), mapArea.bottom() + 4, area.width(), legendHeight - 4),
                evaluation, circles, !outlines.regions.empty());
    painter.restore();
}
