/*
 * Builds the place details a workbook needs for each tally row, writes workbooks from a session or
 * from bare rows, and imports chosen sheet rows into a session. workbookPlaces looks up each row
 * in the PlaceIndex and fills country, region and, for German rows, the Kreis. exportWorkbook
 * works out the range counts, narrows the rows to those counts, and passes rows, places and
 * figures to writeWorkbook together. importSheetRows wraps the rows in a SheetImportSource and
 * runs the session's ordinary import over it.
 */
#include "session/Workbooks.h"

#include "geo/Countries.h"
#include "geo/PlaceIndex.h"
#include "geo/RegionNames.h"
#include "session/TallySession.h"

namespace {

// Liechtenstein stands after the three countries of the list.
constexpr int liechtenstein = 3;
// Only German places lie in a Kreis.
constexpr int germany = 0;

} // namespace

std::vector<WorkbookPlace> workbookPlaces(const TallySession &session, PlaceIndex &places)
{
    return workbookPlaces(session.table().rows(), places);
}

std::vector<WorkbookPlace> workbookPlaces(const std::vector<TallyRow> &rows, PlaceIndex &places)
{
    // One entry per row at the same index; a row whose place is not found keeps a default entry.
    std::vector<WorkbookPlace> result(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto found = places.placeOfRow(rows[i].PLZ, rows[i].Lat, rows[i].Lon);
        if (!found)
            continue;
        WorkbookPlace &place = result[i];
        place.country = found->country;
        place.name = found->place.name;
        // Liechtenstein's codes are in the Swiss file, but the principality is no canton.
        const QStringView first = QStringView(rows[i].PLZ).split(u',').front();
        // Such a row gets the index after the country list and keeps no region or Kreis from the
        // Swiss lookup.
        if (found->country == 2 && isLiechtensteinCode(first)) {
            place.country = liechtenstein;
            place.countryName = place.region = QStringLiteral("Liechtenstein");
            continue;
        }
        place.countryName =
            QString::fromUtf16(countries[static_cast<std::size_t>(found->country)].caption);
        place.region = germanRegionName(found->place.region);
        // A German row's Kreis (PlaceIndex::kreisOfRow, its place already found).
        if (found->country != germany)
            continue;
        if (const auto kreis = places.kreisOfCodes(rows[i].PLZ)) {
            place.kreisKey = kreis->key;
            place.kreis = kreis->name;
        }
    }
    return result;
}

void exportWorkbook(const TallySession &session, const QString &path,
                    const std::optional<StandortCode> &standort,
                    const std::optional<TimeCounts> &times)
{
    PlaceIndex &places = *session.places();
    places.refresh();
    const QDate today = QDate::currentDate();
    // With times given, that one TimeCounts fills both parts for all days; otherwise each range is
    // read through the session, which uses the journal when it is readable.
    const RangeCounts counts =
        times ? RangeCounts{DayRange::all(), *times, *times}
              : readRangeCounts(
                    [&session](const DayRange &range) { return session.timeCounts(range); },
                    DayRange::all(), today);
    exportWorkbook(session.table().rows(), places, path, findStandort(places, standort), counts);
}

void exportWorkbook(const std::vector<TallyRow> &tableRows, PlaceIndex &places, const QString &path,
                    const std::optional<Standort> &standort, const RangeCounts &counts)
{
    // Places are looked up for these range rows, not for the table rows, so the indexes of rows
    // and rowPlaces match.
    const std::vector<TallyRow> &rows = rangeRows(tableRows, counts);
    const std::vector<WorkbookPlace> rowPlaces = workbookPlaces(rows, places);
    writeWorkbook(path, rows, rowPlaces,
                  workbookFigures(rows, rowPlaces, standort, counts, QDate::currentDate()));
}

ImportResult importSheetRows(TallySession &session, const std::vector<SheetRow> &rows,
                             const SheetImportChoice &choice)
{
    SheetImportSource source(rows, choice, session.country());
    // The session's import sets its note and saves as any import does.
    return session.importFrom(source);
}
