#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "tally/EvaluationFigures.h"

class QPainter;

// The evaluation's charts, painted with QPainter alike on screen and on the printed page.

struct ChartBar
{
    QString label; // under the bar, where there is room for it
    std::int64_t value = 0;
};

// Vertical bars scaled to the largest value, each value written above its bar in German format
// where it fits, the labels below as barLabelPlaces() puts them.
void paintBars(QPainter &painter, const QRectF &area, const std::vector<ChartBar> &bars);

// Where the bars' labels stand below bars spread over `width`: the label of every n-th bar, with
// the smallest n at which those labels lie whole within the width and apart from each other,
// each centred under its bar or moved in from an edge. Null rectangles for bars without a label
// shown; the rectangles' tops are 0.
std::vector<QRectF> barLabelPlaces(const QFontMetricsF &metrics, double width,
                                   const std::vector<ChartBar> &bars);

// A bar per day of the range, each labelled with its date.
std::vector<ChartBar> dayBars(const DayTotals &days);

// Entries per weekday (rows, Monday first) and hour (columns): darker cells hold more.
void paintHourGrid(QPainter &painter, const QRectF &area,
                   const std::array<std::array<std::int64_t, 24>, 7> &counts);

// A widget that paints one chart into its whole area.
class ChartView : public QWidget
{
public:
    using Paint = std::function<void(QPainter &, const QRectF &)>;
    explicit ChartView(QWidget *parent = nullptr);
    void setPaint(Paint paint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Paint m_paint;
};
