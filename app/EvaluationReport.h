#pragma once

#include <QRectF>
#include <QString>

#include "app/ReportMap.h"
#include "session/Evaluation.h"

// The evaluation on one printed A4 page.

// "Besucherherkunft – <Standort> – <Zeitraum>".
QString defaultReportTitle(const Evaluation &evaluation);

// Where the map stands on the page, in points from the page's top left corner.
QRectF reportMapArea();

// The page's PDF bytes: title, the map, the top places, the regions, the distance bands and the
// day chart. Needs a QGuiApplication (the offscreen platform will do) for its fonts.
QByteArray reportBytes(const Evaluation &evaluation, const QString &title,
                       const ReportMapOutlines &outlines);

// Writes the page over a file safely; throws FileError naming the file and the reason. The map's
// outlines come from `outlines`, or else from the program's own folder.
void writeReport(const QString &path, const Evaluation &evaluation, const QString &title,
                 const ReportMapOutlines &outlines);
void writeReport(const QString &path, const Evaluation &evaluation, const QString &title);
