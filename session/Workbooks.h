#pragma once

#include <vector>

#include <QString>

#include "io/SheetColumns.h"
#include "io/SheetReader.h"
#include "io/WorkbookExport.h"
#include "util/Platform.h"

class PlaceIndex;
class TallySession;

// The tally's rows with their places from the country files (see PlaceIndex::placeOfRow).
std::vector<WorkbookPlace> workbookPlaces(const TallySession &session, PlaceIndex &places);

// Writes the tally as a workbook with place names, countries and regions (io/WorkbookExport.h),
// replacing the file safely. Throws FileError.
void exportWorkbook(const TallySession &session, const QString &path);

// Enters a sheet's rows through the session's import, each code with its own country's
// coordinates, as single entries in sheet order with that country chosen would. "Abbrechen" on
// the progress stops it; what was entered stays. Throws FileError when a save fails (the
// session says which entries it took back); the import is ended either way.
SheetImportSummary importSheetRows(TallySession &session, const std::vector<SheetRow> &rows,
                                   const SheetImportChoice &choice,
                                   Platform::Progress *progress = nullptr);
