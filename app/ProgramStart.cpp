#include "app/ProgramStart.h"

#include <algorithm>
#include <array>

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>

#include "app/BuildSettings.h"
#include "app/SingleInstance.h"
#include "geo/CoordinateTable.h"
#include "geo/Countries.h"
#include "geo/KreisFile.h"
#include "util/AppFolders.h"
#include "util/GermanNumbers.h"
#include "util/Platform.h"

void installGermanTexts(QTranslator &translator)
{
    if (translator.load(QStringLiteral("qtbase_de"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
}

std::unique_ptr<SingleInstance> claimOnlyCopy(Platform &platform)
{
    // A second copy would write the same automatic save file: it hands over to the first.
    auto instance = std::make_unique<SingleInstance>(applicationDataFolder(
        platform.userDataFolder(), programFolder(platform.executablePath()), true));
    if (instance->claim() != SingleInstance::Claim::HeldByRunningCopy)
        return instance; // without a lock the window says that nothing can be saved
    if (!instance->activateRunningCopy())
        platform.showMessage(
            QStringLiteral("Brivola läuft bereits. Bitte verwenden Sie das geöffnete Fenster."),
            QStringLiteral("Brivola"), Platform::Icon::Stop);
    return nullptr;
}

int checkProgramFolder(const QString &executablePath, QTextStream &out)
{
    const QString folder = programFolder(executablePath);
    out << "Programmordner: " << folder << '\n';
    bool complete = true;
    for (int country = 0; country < static_cast<int>(countries.size()); ++country) {
        CoordinateTable table(folder);
        table.ReadInFiles(country);
        const QString name = countryFileName(country);
        out << name << ": " << counted(table.plzs.count, u"Eintrag", u"Einträge") << '\n';
        complete = complete && table.plzs.count > 0;
    }
    // Without it the evaluation only lacks its Kreis figures.
    const std::size_t kreise = KreisFile::read(folder + QStringLiteral("kreise.txt"))->size();
    out << "kreise.txt: "
        << (kreise > 0 ? counted(static_cast<std::int64_t>(kreise), u"Eintrag", u"Einträge")
                       : QStringLiteral("fehlt (die Auswertung zeigt keine Kreise)"))
        << '\n';
    const bool script = QFileInfo(folder + QStringLiteral("markerwithlabel.js")).isReadable();
    out << "markerwithlabel.js: " << (script ? "vorhanden" : "fehlt") << '\n';
    // The offline map draws its circles without it, only the countries' outlines are missing.
    const bool borders = QFileInfo(folder + QStringLiteral("borders.txt")).isReadable();
    out << "borders.txt: "
        << (borders ? "vorhanden" : "fehlt (die Offline-Karte zeigt keine Ländergrenzen)") << '\n';
    return complete && script ? 0 : 1;
}

namespace {

// The command line as this program reads it: `--name value`, `--name=value`, or with one dash
// as Qt writes its own options (`-platform xcb`). The last of a repeated option counts.
class CommandLine
{
public:
    bool isSet(const QString &name) const { return m_values.contains(name); }
    QString value(const QString &name) const { return m_values.value(name); }
    // Reads the arguments after the program's name; false after saying on `err` what is wrong.
    bool read(const QStringList &arguments, QTextStream &err);

private:
    QHash<QString, QString> m_values;
};

struct KnownOption
{
    QStringView name;  // as written after the dashes
    QStringView means; // the name it stands for; empty: Qt's, for the application object
    // What its value is, for the message when it is missing; empty: it takes none.
    QStringView value;
};

constexpr QStringView fileValue(u"der Dateiname");
constexpr QStringView dateValue(u"das Datum (JJJJ-MM-TT)");
constexpr QStringView qtValue(u"ein Wert");
// Ours, then the options QGuiApplication and QApplication take from the same command line.
constexpr std::array knownOptions{
    KnownOption{u"help", u"help", {}},
    KnownOption{u"h", u"help", {}},
    KnownOption{u"?", u"help", {}},
    KnownOption{u"version", u"version", {}},
    KnownOption{u"v", u"version", {}},
    KnownOption{u"check", u"check", {}},
    KnownOption{u"report", u"report", fileValue},
    KnownOption{u"export", u"export", fileValue},
    KnownOption{u"from", u"from", dateValue},
    KnownOption{u"to", u"to", dateValue},
    KnownOption{u"platform", {}, qtValue},
    KnownOption{u"platformpluginpath", {}, qtValue},
    KnownOption{u"platformtheme", {}, qtValue},
    KnownOption{u"plugin", {}, qtValue},
    KnownOption{u"display", {}, qtValue},
    KnownOption{u"qwindowgeometry", {}, qtValue},
    KnownOption{u"geometry", {}, qtValue},
    KnownOption{u"qwindowtitle", {}, qtValue},
    KnownOption{u"title", {}, qtValue},
    KnownOption{u"qwindowicon", {}, qtValue},
    KnownOption{u"icon", {}, qtValue},
    KnownOption{u"name", {}, qtValue},
    KnownOption{u"session", {}, qtValue},
    KnownOption{u"style", {}, qtValue},
    KnownOption{u"stylesheet", {}, qtValue},
    KnownOption{u"qmljsdebugger", {}, qtValue},
    KnownOption{u"reverse", {}, {}},
    KnownOption{u"widgetcount", {}, {}},
    KnownOption{u"nograb", {}, {}},
    KnownOption{u"dograb", {}, {}},
    KnownOption{u"sync", {}, {}},
};

// Said after every mistake on the command line.
void sayWrongCall(QTextStream &err, const QString &what)
{
    err << "brivola: " << what << "\n„brivola --help“ nennt alle Optionen.\n";
}

// The value of the option at arguments[i], `--name=value` or the next argument (then i moves on
// to it); an empty text when there is none.
QString takeValue(const QStringList &arguments, qsizetype &i)
{
    const QString &argument = arguments[i];
    if (argument.contains(u'='))
        return argument.section(u'=', 1);
    // A next argument that is an option is not taken for a file name: `--report --from` lacks
    // the file rather than writing one named "--from".
    const bool nextIsOption =
        i + 1 < arguments.size() && arguments[i + 1].startsWith(u'-') && arguments[i + 1] != u"-";
    return i + 1 == arguments.size() || nextIsOption ? QString() : arguments[++i];
}

bool CommandLine::read(const QStringList &arguments, QTextStream &err)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--" && i + 1 == arguments.size())
            break;
        if (!argument.startsWith(u'-') || argument == u"-" || argument == u"--") {
            const QString text = argument == u"--" ? arguments[i + 1] : argument;
            sayWrongCall(err, QStringLiteral("unerwartetes Argument „%1“").arg(text));
            return false;
        }
        const QString written = argument.section(u'=', 0, 0);
        const QString name = written.mid(written.startsWith(u"--") ? 2 : 1);
        const auto option =
            std::find_if(knownOptions.begin(), knownOptions.end(),
                         [&name](const KnownOption &known) { return known.name == name; });
        if (option == knownOptions.end()) {
            sayWrongCall(err, QStringLiteral("unbekannte Option „%1“").arg(written));
            return false;
        }
        QString value;
        if (option->value.isEmpty() && argument.contains(u'=')) {
            sayWrongCall(err, QStringLiteral("%1 nimmt keinen Wert").arg(written));
            return false;
        }
        if (!option->value.isEmpty()) {
            value = takeValue(arguments, i);
            if (value.isEmpty()) {
                sayWrongCall(err, QStringLiteral("nach %1 fehlt %2").arg(written, option->value));
                return false;
            }
        }
        if (!option->means.isEmpty())
            m_values.insert(option->means.toString(), value);
    }
    return true;
}

// A date of --from or --to, or nothing when the text is none.
std::optional<QDate> isoDate(const QString &text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// Refuses a file of a type the option does not write: a report named .html would be a PDF all
// the same.
bool writesThisType(const ReportRequest &request, QTextStream &err)
{
    const auto endsIn = [](const QString &path, const char *suffix) {
        return path.endsWith(QLatin1StringView(suffix), Qt::CaseInsensitive);
    };
    const QString &report = request.reportFile;
    if (!report.isEmpty() && !endsIn(report, ".pdf")) {
        sayWrongCall(
            err,
            QStringLiteral("--report schreibt nur PDF-Dateien (.pdf), nicht „%1“").arg(report));
        return false;
    }
    const QString &exported = request.exportFile;
    if (!exported.isEmpty() && !endsIn(exported, ".xlsx") && !endsIn(exported, ".csv")) {
        sayWrongCall(err, QStringLiteral("--export schreibt nur Arbeitsmappen (.xlsx) und "
                                         "CSV-Dateien (.csv), nicht „%1“")
                              .arg(exported));
        return false;
    }
    return true;
}

// Reads --report, --export, --from and --to; false after saying what is wrong.
bool readReportRequest(const CommandLine &parser, ReportRequest &request, QTextStream &err)
{
    request.reportFile = parser.value(QStringLiteral("report"));
    request.exportFile = parser.value(QStringLiteral("export"));
    if (!writesThisType(request, err))
        return false;
    // Without either: "Alles", the whole tally.
    for (const auto &[name, date] : {std::pair{QStringLiteral("from"), &request.from},
                                     std::pair{QStringLiteral("to"), &request.to}}) {
        if (!parser.isSet(name))
            continue;
        const auto read = isoDate(parser.value(name));
        if (!read) {
            sayWrongCall(err, QStringLiteral("--%1: kein Datum der Form JJJJ-MM-TT: %2")
                                  .arg(name, parser.value(name)));
            return false;
        }
        *date = *read;
    }
    if (request.from.isValid() && request.to.isValid() && request.from > request.to) {
        sayWrongCall(err, QStringLiteral("--from liegt nach --to"));
        return false;
    }
    return true;
}

// Our own text rather than QCommandLineParser's English one; README's "Without the window"
// says the same.
QString helpText(const QString &name)
{
    return QStringLiteral(
               "Aufruf: %1 [OPTION …]\n"
               "\n"
               "Brivola zählt Postleitzahlen aus Deutschland, Österreich und der Schweiz, zeigt\n"
               "ihre Anteile und Orte und bringt die Liste auf die Karte. Ohne Optionen öffnet\n"
               "es sein Fenster.\n"
               "\n"
               "Ohne Fenster und ohne Bildschirm, auch während das Programm läuft (die aktuelle\n"
               "Zählung wird nur gelesen, nichts wird geändert):\n"
               "  --report DATEI.pdf   schreibt die Auswertung als A4-Seite in eine PDF-Datei\n"
               "  --export DATEI.xlsx  exportiert die Zählung als Arbeitsmappe mit Auswertung\n"
               "  --export DATEI.csv   exportiert die Zählung als CSV-Datei (Format wie unter\n"
               "                       „CSV Format…“ eingestellt)\n"
               "  --from JJJJ-MM-TT    erster Tag des Zeitraums für --report und --export\n"
               "  --to JJJJ-MM-TT      letzter Tag des Zeitraums für --report und --export\n"
               "                       Alle Zahlen (Orte, Regionen, Entfernung, Zeit) zählen\n"
               "                       nur die Einträge des Zeitraums; ohne --from ab dem\n"
               "                       ersten Eintrag, ohne --to bis zum letzten. Ohne --from\n"
               "                       und --to gilt die ganze Zählung („Alles“), Einträge\n"
               "                       ohne Zeit eingeschlossen. --report und --export nennen\n"
               "                       für denselben Zeitraum dieselben Zahlen.\n"
               "\n"
               "Weitere Optionen:\n"
               "  --check              nennt die Länderdateien, das Kartenskript und die\n"
               "                       Ländergrenzen im Programmordner; 0, wenn alles da ist\n"
               "  -h, --help           zeigt diese Hilfe\n"
               "  -v, --version        zeigt die Version\n"
               "\n"
               "Ergebnisse stehen auf der Standardausgabe, Fehler auf der Fehlerausgabe.\n"
               "Rückgabewert: 0 erledigt; 1 Datei nicht geschrieben oder (--check) etwas fehlt;\n"
               "2 falscher Aufruf (unbekannte Option, fehlender Wert, anderer Dateityp).\n")
        .arg(name);
}

} // namespace

CommandLineAnswer answerCommandLine(const QStringList &arguments, QTextStream &out,
                                    QTextStream &err, ReportRequest *request)
{
    CommandLine line;
    if (!line.read(arguments, err))
        return CommandLineAnswer::Failed;
    if (line.isSet(QStringLiteral("help"))) {
        const QString name =
            arguments.isEmpty() ? QStringLiteral("brivola") : QFileInfo(arguments[0]).fileName();
        out << helpText(name);
        return CommandLineAnswer::Done;
    }
    if (line.isSet(QStringLiteral("version"))) {
        out << "Brivola " BRIVOLA_VERSION "\n";
        return CommandLineAnswer::Done;
    }
    if (line.isSet(QStringLiteral("report")) || line.isSet(QStringLiteral("export"))) {
        ReportRequest read;
        if (!readReportRequest(line, read, err))
            return CommandLineAnswer::Failed;
        if (request)
            *request = read;
        return CommandLineAnswer::Report;
    }
    for (const char *dated : {"from", "to"}) {
        if (line.isSet(QLatin1StringView(dated))) {
            sayWrongCall(err, QStringLiteral("--%1 gilt nur mit --report oder --export")
                                  .arg(QLatin1StringView(dated)));
            return CommandLineAnswer::Failed;
        }
    }
    return line.isSet(QStringLiteral("check")) ? CommandLineAnswer::CheckProgramFolder
                                               : CommandLineAnswer::StartWindow;
}
