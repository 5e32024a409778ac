#pragma once

#include <xlsxwriter.h>

#include "io/WorkbookExport.h"

// Adds the sheets "Kreise", "Entfernung" and "Tage" to a workbook being written (see
// WorkbookExport.h). Throws FileError with the library's reason when a cell cannot be written.
void writeFigureSheets(lxw_workbook *book, const WorkbookFigures &figures, lxw_format *bold,
                       lxw_format *percent);
