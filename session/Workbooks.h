#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "io/SheetColumns.h"
#include "io/SheetReader.h"
#include "io/WorkbookExport.h"
#include "session/Evaluation.h"
#include "session/TallySession.h"
#include "util/Platform.h"

class PlaceIndex;
class TallySession;

// The tally's rows with their places from the country files (see PlaceIndex::placeOfRow) and,
// for German rows, their Kreise (PlaceIndex::kreisOfRow), beside the rows (an empty place where
// none matched). Every lookup of the evaluation and the workbook goes through here.
std::vector<WorkbookPlace> workbookPlaces(const TallySession &session, PlaceIndex &places);
std::vector<WorkbookPlace> workbookPlaces(const std::vector<TallyRow> &rows, PlaceIndex &places);

// Writes the tally as a workbook with place names, countries and regions (io/WorkbookExport.h),
// and the distances from the Standort and the entries per day, replacing the file safely.
// Throws FileError. The whole tally ("Alles") with its days from `times`, or else from the
// session's journal.
void exportWorkbook(const TallySession &session, const QString &path,
                    const std::optional<StandortCode> &standort = std::nullopt,
                    const std::optional<TimeCounts> &times = std::nullopt);
// The same for the counts of `counts`' range only (`--export` with `--from`/`--to`).
void exportWorkbook(const std::vector<TallyRow> &tableRows, PlaceIndex &places, const QString &path,
                    const std::optional<Standort> &standort, const RangeCounts &counts);

// Enters a sheet's rows through the session's import (TallySession::importFrom), each code with
// its own country's place, as single entries in sheet order with that country chosen would.
// "Abbrechen" on the progress stops it; what was entered stays.
ImportResult importSheetRows(TallySession &session, const std::vector<SheetRow> &rows,
                             const SheetImportChoice &choice);
