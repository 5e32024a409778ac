#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QRectF>
#include <QString>
#include <QWidget>

#include "tally/EvaluationFigures.h"

class QPainter;

// The evaluation's charts, painted with QPainter alike on screen and on the printed page.

struct ChartBar
{
    QString label; // under the bar; may be empty where bars stand too close
    std::int64_t value = 0;
};

// Vertical bars scaled to the largest value, each value written above its bar in German format.
void paintBars(QPainter &painter, const QRectF &area, const std::vector<ChartBar> &bars);

// A bar per day of the range, labelled with the day of the month where there is room.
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
