/*
 * Paints the evaluation charts and shows them in a widget. paintBars draws a bar chart with value
 * captions and uses barLabelPlaces to thin out the labels so they do not overlap. dayBars turns
 * daily totals into bars labelled by day and month. paintHourGrid draws a weekday-by-hour grid
 * whose shading follows each count. ChartView stores one of these as a paint function and runs it
 * on its rectangle, inset by 6 pixels.
 */
#include "app/EvaluationCharts.h"

#include <algorithm>

#include <QPainter>

#include "tally/EvaluationFigures.h"
#include "util/GermanNumbers.h"

namespace {

// The same blue is used for bars and, with varying opacity, for grid cells.
const QColor barColour(0x2f, 0x6d, 0xb5);

} // namespace

void paintBars(QPainter &painter, const QRectF &area, const std::vector<ChartBar> &bars)
{
    painter.save();
    // Metrics are taken for the painter's device, so text widths match that device's resolution.
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double textHeight = metrics.height();
    // One text line is reserved above for value captions, and one line plus 3 pixels below for
    // ticks and labels.
    const QRectF plot = area.adjusted(0, textHeight, 0, -textHeight - 3);
    painter.setPen(Qt::gray);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    // Starting at 1 keeps the division below away from zero when the list is empty or all values
    // are zero or negative.
    std::int64_t largest = 1;
    for (const ChartBar &bar : bars)
        largest = std::max(largest, bar.value);
    // Each bar gets an equal share of the plot width; for example, 600 pixels and 12 bars give 50
    // each.
    const double slot = bars.empty() ? 0.0 : plot.width() / static_cast<double>(bars.size());
    // Values only where they fit above their bar.
    const bool roomForValues = slot >= metrics.horizontalAdvance(germanNumber(largest));
    const std::vector<QRectF> labels = barLabelPlaces(metrics, plot.width(), bars);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double height = plot.height() *
                              static_cast<double>(std::max<std::int64_t>(bars[i].value, 0)) /
                              static_cast<double>(largest);
        const double left = plot.left() + slot * static_cast<double>(i);
        // The bar takes the middle 70% of its slot: with a slot of 50 it starts 7.5 pixels in and
        // is 35 wide. Negative values get zero height.
        const QRectF bar(left + slot * 0.15, plot.bottom() - height, slot * 0.7, height);
        painter.fillRect(bar, barColour);
        painter.setPen(Qt::black);
        if (roomForValues && bars[i].value != 0)
            painter.drawText(QRectF(left, bar.top() - textHeight, slot, textHeight),
                             Qt::AlignCenter, germanNumber(bars[i].value));
        if (labels[i].isNull())
            continue;
        // A tick marks the labelled bar: at an edge its label may stand beside it.
        const double centre = left + slot / 2;
        painter.setPen(Qt::gray);
        painter.drawLine(QPointF(centre, plot.bottom()), QPointF(centre, plot.bottom() + 2));
        painter.setPen(Qt::black);
        // The label places are relative to the plot's left edge and are shifted to 3 pixels below
        // the axis; TextDontClip lets glyphs spill past the rectangle.
        painter.drawText(labels[i].translated(plot.left(), plot.bottom() + 3),
                         Qt::AlignCenter | Qt::TextDontClip, bars[i].label);
    }
    painter.restore();
}

std::vector<QRectF> barLabelPlaces(const QFontMetricsF &metrics, double width,
                                   const std::vector<ChartBar> &bars)
{
    // A null rectangle means that bar gets no label.
    std::vector<QRectF> places(bars.size());
    if (bars.empty())
        return places;
    std::vector<double> widths;
    widths.reserve(bars.size());
    for (const ChartBar &bar : bars)
        widths.push_back(bar.label.isEmpty() ? 0.0 : metrics.horizontalAdvance(bar.label));
    const double slot = width / static_cast<double>(bars.size());
    // Neighbouring labels must be at least one average character width apart.
    const double gap = metrics.averageCharWidth();
    // The first step that fits; at the last, only the first label is left.
    for (std::size_t step = 1; step <= bars.size(); ++step) {
        std::fill(places.begin(), places.end(), QRectF());
        // Starting far to the left lets the first label of each step pass the gap test.
        double lastRight = -width;
        bool apart = true;
        for (std::size_t i = 0; i < bars.size() && apart; i += step) {
            // A label wider than the whole chart cannot stand anywhere.
            if (widths[i] <= 0.0 || widths[i] > width)
                continue;
            const double centre = slot * (static_cast<double>(i) + 0.5);
            // Keeps the label inside the chart: with slot 50, bar 0's centre at 25 and a label 70
            // wide, left would be -10 and is clamped to 0.
            const double left = std::clamp(centre - widths[i] / 2, 0.0, width - widths[i]);
            // A clash ends this step's loop; the places already set are cleared by the next step's
            // fill.
            apart = left >= lastRight + gap;
            places[i] = QRectF(left, 0.0, widths[i], metrics.height());
            lastRight = left + widths[i];
        }
        if (apart)
            return places;
    }
    // If no step fits, no bar gets a label.
    std::fill(places.begin(), places.end(), QRectF());
    return places;
}

std::vector<ChartBar> dayBars(const DayTotals &days)
{
    std::vector<ChartBar> bars;
    bars.reserve(days.perDay.size());
    for (std::size_t i = 0; i < days.perDay.size(); ++i)
        bars.push_back(
            {days.from.addDays(static_cast<qint64>(i)).toString(QStringLiteral("dd.MM.")),
             days.perDay[i]});
    return bars;
}

void paintHourGrid(QPainter &painter, const QRectF &area,
                   const std::array<std::array<std::int64_t, 24>, 7> &counts)
{
    static const std::array<const char16_t *, 7> days{u"Mo", u"Di", u"Mi", u"Do",
                                                      u"Fr", u"Sa", u"So"};
    painter.save();
    const QFontMetricsF metrics(painter.font());
    // The weekday column is as wide as "Mo " plus 2 pixels.
    const double labelWidth = metrics.horizontalAdvance(QStringLiteral("Mo ")) + 2;
    const double labelHeight = metrics.height();
    // The remaining width is split into 24 hour columns, and the height below the header row into
    // 7 day rows.
    const double cellWidth = (area.width() - labelWidth) / 24.0;
    const double cellHeight = (area.height() - labelHeight) / 7.0;
    std::int64_t largest = 1;
    for (const auto &day : counts)
        for (const std::int64_t value : day)
            largest = std::max(largest, value);
    painter.setPen(Qt::black);
    // Hour numbers appear every third hour, each in a box spanning three cells.
    for (int hour = 0; hour < 24; hour += 3)
        painter.drawText(QRectF(area.left() + labelWidth + cellWidth * hour, area.top(),
                                cellWidth * 3, labelHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(hour));
    for (int day = 0; day < 7; ++day) {
        const double top = area.top() + labelHeight + cellHeight * day;
        painter.drawText(QRectF(area.left(), top, labelWidth, cellHeight), Qt::AlignVCenter,
                         QString::fromUtf16(days[static_cast<std::size_t>(day)]));
        for (int hour = 0; hour < 24; ++hour) {
            const std::int64_t value =
                counts[static_cast<std::size_t>(day)][static_cast<std::size_t>(hour)];
            const double strength = static_cast<double>(std::max<std::int64_t>(value, 0)) /
                                    static_cast<double>(largest);
            QColor colour = barColour;
            // Opacity rises from 0.08 to 1.0 with value/largest: the largest count is fully opaque
            // and half of it gives 0.54. Cells of zero or below are grey instead.
            colour.setAlphaF(0.08 + 0.92 * strength);
            // One pixel less per cell leaves a thin gap between neighbours.
            painter.fillRect(QRectF(area.left() + labelWidth + cellWidth * hour, top, cellWidth - 1,
                                    cellHeight - 1),
                             value > 0 ? colour : QColor(0xee, 0xee, 0xee));
        }
    }
    painter.restore();
}

ChartView::ChartView(QWidget *parent) : QWidget(parent)
{
    // Keeps enough height for a chart when the layout would squeeze the widget.
    setMinimumHeight(140);
}

void ChartView::setPaint(Paint paint)
{
    m_paint = std::move(paint);
    // Schedules a repaint so the new function is shown.
    update();
}

void ChartView::paintEvent(QPaintEvent *)
{
    // Without a paint function only the widget's background shows.
    if (!m_paint)
        return;
    QPainter painter(this);
    // The paint function gets the widget rectangle inset by 6 pixels on every side.
    m_paint(painter, QRectF(rect()).adjusted(6, 6, -6, -6));
}
