#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "io/WorkbookExport.h"
#include "tally/EvaluationFigures.h"
#include "tally/TallyRow.h"
#include "tally/TimeCounts.h"

class PlaceIndex;

// The evaluation's tables over the tally's rows: where the entries come from (places, regions)
// and how far they travelled. The window, the printed page and the workbook render the same.

// The places of the rows come from workbookPlaces (session/Workbooks.h), the one lookup of the
// evaluation and the workbook.

// One line of "Orte": a row with its place, its entries and their share of all entries.
struct PlaceLine
{
    QString codes;
    QString name;    // empty without a place
    QString country; // country name, empty without a place
    std::int64_t entries = 0;
    double share = 0.0; // percent of all entries
    // Where the row lies, from its own Lat and Lon: the printed map draws it there.
    bool located = false;
    double lat = 0.0;
    double lon = 0.0;
    // What tells two towns of one name apart: the Land or Kanton, and in Germany the Kreis key.
    QString region;
    QString kreisKey;
};
std::vector<PlaceLine> placeTable(const std::vector<TallyRow> &rows,
                                  const std::vector<WorkbookPlace> &places);

// One line of "Orte" by town: a place name of the country files (GeoNames' municipality) with
// the entries of all its codes, "Karlsruhe 210 (76131, 76133, …)".
struct TownLine
{
    QString name;      // empty for a row without a place, which stays a line of its own
    QString country;   // country name, empty without a place
    QStringList codes; // the rows' codes, those with the most entries first
    std::int64_t entries = 0;
    double share = 0.0; // percent of all entries
};
// The place lines gathered by town: one line per name within its country, Land and Kreis (two
// towns of one name elsewhere stay apart), those with the most entries first (then by name).
std::vector<TownLine> townTable(const std::vector<PlaceLine> &places);

// One line of "Regionen": the entries of a region, or a country's total (`region` empty).
struct RegionLine
{
    QString country;
    QString region;
    std::int64_t entries = 0;
    double share = 0.0; // percent of all entries
};
struct RegionTable
{
    // By country (list order, Liechtenstein last), each country's regions by entries (the most
    // first, then by name), then its total.
    std::vector<RegionLine> lines;
    std::int64_t withoutPlace = 0; // "ohne Zuordnung"
    std::int64_t total = 0;
    // Germany's entries one level down, per Kreis.
    KreisTable kreise;
};
RegionTable regionTable(const std::vector<TallyRow> &rows,
                        const std::vector<WorkbookPlace> &places);
// The German rows' entries per Kreis (WorkbookPlace::kreisKey), each Kreis under the Bundesland
// its key names; German rows without a Kreis are counted apart.
KreisTable kreisTable(const std::vector<TallyRow> &rows, const std::vector<WorkbookPlace> &places);

// The Standort as the user names it: a code and its country (list index).
struct StandortCode
{
    QString code;
    int country = 0;
};

// The Standort: a code of a country (list index) and its place.
struct Standort
{
    QString code;
    int country = 0;
    QString name;
    double lat = 0.0;
    double lon = 0.0;
};
// The Standort of a code in a country; nothing when the country's file lacks it.
std::optional<Standort> findStandort(PlaceIndex &places, const QString &code, int country);
std::optional<Standort> findStandort(PlaceIndex &places, const std::optional<StandortCode> &code);
// "80331 München".
QString standortCaption(const Standort &standort);

// The rows' entries with their coordinates read from the rows.
std::vector<EntryPoint> entryPoints(const std::vector<TallyRow> &rows);

// The journal's counts of a range (TallySession::timeCounts, or a journal opened read-only).
using CountSource = std::function<TimeCounts(const DayRange &)>;

// What the evaluation of a range reads: the range's counts, and those of today, this week and
// this month, which the window names whatever the range (read once when the range holds them).
struct RangeCounts
{
    DayRange range;
    TimeCounts counts;
    TimeCounts recent;
};
RangeCounts readRangeCounts(const CountSource &source, const DayRange &range, QDate today);

// The rows every part of a range counts: the tally's own for "Alles", else the range's places
// from the journal (an entry without a time belongs to "Alles" only).
const std::vector<TallyRow> &rangeRows(const std::vector<TallyRow> &tableRows,
                                       const RangeCounts &counts);

// The range's days, and today, this week and this month. "Alles" runs over the journal's days.
DayTotals rangeDayTotals(const RangeCounts &counts, QDate today);

// The figures of the workbook's sheets "Kreise", "Entfernung" and "Tage"; `rows` are the
// range's (rangeRows), `places` runs beside them.
WorkbookFigures workbookFigures(const std::vector<TallyRow> &rows,
                                const std::vector<WorkbookPlace> &places,
                                const std::optional<Standort> &standort, const RangeCounts &counts,
                                QDate today);

// Every table of the evaluation at once, each of the range's entries only.
struct Evaluation
{
    std::vector<PlaceLine> places;
    std::vector<TownLine> towns; // the places by town
    RegionTable regions;
    std::optional<Standort> standort;
    DistanceTable distances; // empty without a Standort
    DayTotals days;
    // The entries per weekday and hour of the range.
    std::array<std::array<std::int64_t, 24>, 7> perWeekdayHour{};
};
Evaluation evaluate(const std::vector<TallyRow> &tableRows, PlaceIndex &places,
                    const std::optional<Standort> &standort, const RangeCounts &counts,
                    QDate today);

// The ranges the Auswertung offers; the chosen one keeps its own days.
enum class RangeChoice { All, ThisMonth, LastMonth, ThisYear, Chosen };
// The days of a choice on `today`: "Dieser Monat" and "Dieses Jahr" up to today.
DayRange rangeOfChoice(RangeChoice choice, QDate today, const DayRange &chosen);
