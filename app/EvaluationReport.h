#pragma once

#include <QString>

#include "session/Evaluation.h"

// The evaluation on one printed A4 page.

// "Besucherherkunft – <Standort> – <Zeitraum>".
QString defaultReportTitle(const Evaluation &evaluation);

// The page's PDF bytes: title, the top places, the regions, the distance bands and the day
// chart. Needs a QGuiApplication (the offscreen platform will do) for its fonts.
QByteArray reportBytes(const Evaluation &evaluation, const QString &title);

// Writes the page over a file safely; throws FileError naming the file and the reason.
void writeReport(const QString &path, const Evaluation &evaluation, const QString &title);
