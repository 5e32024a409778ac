#pragma once

#include <memory>
#include <optional>

#include <QDate>
#include <QString>
#include <QStringList>

class Platform;
class QString;
class QTextStream;
class QTranslator;
class SingleInstance;

// The steps of the program's start before the main window, shared by main() and the start-up
// benchmark so that the benchmark measures what the program does.

// Loads Qt's German texts, so that the standard buttons of message boxes read "Ja", "Nein", ….
void installGermanTexts(QTranslator &translator);

// Claims the one running copy per user. When another living copy holds the lock, it is asked to
// come to the front (or the user is told that Brivola runs already) and nothing is returned:
// this copy ends. A lock that cannot be written (a full or read-only disk) lets this copy run;
// the instance's lockProblem() then says why it cannot save.
std::unique_ptr<SingleInstance> claimOnlyCopy(Platform &platform);

// `brivola --check`: tells what the program finds in its folder (each country file with its
// number of codes, the map script, the offline map's borders.txt) without opening a window or
// touching the user's data; 0 when everything is there. Packagers and the installation tests ask
// it.
int checkProgramFolder(const QString &executablePath, QTextStream &out);

// What the command line asks before any window exists (so the same with a display or without):
// `--help` and `--version` print their text to `out` and give the exit code 0, `--check` says
// that the folder is to be checked (it needs the application object for the executable's path).
// Qt's own options (-platform, -style, …) are let through to the application object.
// Failed: the command line was wrong (an unknown option, a missing value, a file type that
// cannot be written), and what is wrong was said on `err`; the exit code is 2.
enum class CommandLineAnswer { StartWindow, Done, Failed, CheckProgramFolder, Report };
// What --report and --export ask for; filled when the answer is Report.
struct ReportRequest
{
    QString reportFile; // --report FILE.pdf
    QString exportFile; // --export FILE.xlsx or FILE.csv
    QDate from;         // --from; null without it
    QDate to;           // --to; null without it (neither: "Alles", the whole tally)
};
CommandLineAnswer answerCommandLine(const QStringList &arguments, QTextStream &out,
                                    QTextStream &err, ReportRequest *request = nullptr);
