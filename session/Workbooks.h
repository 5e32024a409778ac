#pragma once

#include <vector>

#include <QString>

#include "io/SheetColumns.h"
#include "io/SheetReader.h"
#include "io/WorkbookExport.h"
#include "session/TallySession.h"

class Gazetteer;

// The tally's rows with their places from the country files (see Gazetteer::placeOfRow).
std::vector<WorkbookPlace> workbookPlaces(const TallySession &session, const Gazetteer &places);

// Writes the tally as a workbook with place names, countries and regions (io/WorkbookExport.h),
// replacing the file safely. Throws FileError.
void exportWorkbook(const TallySession &session, const QString &path);

// Enters a sheet's rows through the session's import (TallySession::importFrom), each code with
// its own country's place, as single entries in sheet order with that country chosen would.
// "Abbrechen" on the progress stops it; what was entered stays.
ImportResult importSheetRows(TallySession &session, const std::vector<SheetRow> &rows,
                             const SheetImportChoice &choice);
