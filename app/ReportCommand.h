#pragma once

class QTextStream;
struct ReportRequest;

// `brivola --report FILE.pdf` and `--export FILE`: reads the current tally from the automatic
// save file (read only, so a running copy's lock does not stand in the way), writes the asked
// file on the offscreen platform and returns the exit status (0 when it was written). What was
// written is said on `out`, why a file could not be written on `err`.
int runReportCommand(int &argc, char **argv, const ReportRequest &request, QTextStream &out,
                     QTextStream &err);
