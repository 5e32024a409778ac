#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "tally/EvaluationFigures.h"
#include "tally/TallyRow.h"
#include "tally/TimeCounts.h"

// What the country files say of a table row's place; every text empty when no place matched.
struct WorkbookPlace
{
    int country = -1; // country list index, orders the regions sheet
    QString countryName;
    QString name;
    QString region;
    // The Kreis of a German row (PlaceIndex::kreisOfRow); both empty without one.
    QString kreisKey;
    QString kreis;
};

// The evaluation's figures that the workbook carries beside the counts.
struct WorkbookFigures
{
    QString standort; // "01067 Dresden"; empty when no Standort is set
    DistanceTable distances;
    DayTotals days;
    // The days' entries per country ("" for entries without one), beside the days' totals.
    std::vector<DayCount> dayCountries;
    // The German entries per Kreis.
    KreisTable kreise;
};

// The tally as an .xlsx workbook, for spreadsheets (the CSV export keeps its fixed format for its
// peers): sheet "Zählung" with PLZ as text (leading zeros stay), Ort, Land, Anzahl (number),
// Prozent (the exact share of the total, shown with two decimals; where the count is no number,
// the table's text read with either decimal separator), Lat and Lon (numbers), one row per table
// row in table order, a bold header and its row frozen; sheet "Regionen" with the entries per
// country and region, a sum per country, the entries without a place ("ohne Zuordnung") and the
// total; sheet "Kreise" with the German entries per Kreis (key as text), those without a Kreis
// and their sum; sheet "Entfernung" with the entries per distance band from the Standort, their
// shares, the radii holding 50 % and 80 % of them and the entries without coordinates; sheet "Tage"
// with the entries per day (real dates) and those without a time. A value that is no number stays
// text, an empty one an empty cell. `places` runs beside `rows`. The workbook is put together in
// the system's temporary folder and read back whole, every part checked. Throws FileError with the
// German reason (naming that folder) when writing it fails or leaves it incomplete.
QByteArray workbookBytes(const std::vector<TallyRow> &rows,
                         const std::vector<WorkbookPlace> &places,
                         const WorkbookFigures &figures = {});

// Writes the workbook over a file safely (util/ReplaceFile.h): a workbook that could not be
// written completely replaces nothing, and an earlier file of that name stays as it was. Throws
// FileError, in German, naming the file and the reason.
void writeWorkbook(const QString &path, const std::vector<TallyRow> &rows,
                   const std::vector<WorkbookPlace> &places, const WorkbookFigures &figures = {});
