#pragma once

#include <vector>

#include <QPointF>
#include <QRectF>
#include <QString>

#include "geo/OfflineMap.h"
#include "session/Evaluation.h"

class QPainter;

// The map on the printed page: the home countries and their regions from the outlines the
// offline map reads (borders.txt, regions.txt), the regions shaded by their entries, a circle
// per place and the largest places named.

struct ReportMapOutlines
{
    std::vector<CountryOutline> countries;
    std::vector<RegionOutline> regions;
};

// Reads borders.txt and regions.txt from the program folder (ending in "/"); a missing file
// leaves its part empty.
ReportMapOutlines readReportMapOutlines(const QString &programFolder);

// Where a longitude and latitude fall on the page within the map's area: the offline map's
// projection, scaled so that DE, AT and CH fill the area.
class ReportMapFrame
{
public:
    explicit ReportMapFrame(const QRectF &area);
    QPointF at(double lon, double lat) const;

private:
    QRectF m_area;
    QRectF m_projected; // the countries' box in the projection's units
    double m_scale = 1.0;
};

// The frame of the map painted into `area`: the area without the legend below it.
ReportMapFrame reportMapFrame(const QRectF &area);

// Paints the map into `area`; without country outlines only a note that the map is left out.
void paintReportMap(QPainter &painter, const QRectF &area, const ReportMapOutlines &outlines,
                    const Evaluation &evaluation);
