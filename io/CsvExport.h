#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "io/CsvSettings.h"
#include "tally/TallyRow.h"

// The export's bytes in Windows-1252 ("?" for what the code page cannot hold): the header line
// when the settings ask for it, then one line per row, every field enclosed in the delimiter
// and passed through encodeenters, fields joined by the separator, CR LF after every line. A
// field that a spreadsheet would take for a formula (one starting with "=", "+", "-", "@", a tab
// or a carriage return that is no plain number) starts with an apostrophe.
QByteArray csvExport(const std::vector<TallyRow> &rows, const CsvSettings &settings);

// Writes the export to a file, replacing it safely (util/ReplaceFile.h): a failure leaves an
// earlier file of that name as it was. Creating is tried twice; false when both failed.
// Throws FileError, in German and naming the file, when writing fails.
bool ExportToFile(const QString &path, const QByteArray &bytes);
