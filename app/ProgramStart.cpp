#include "app/ProgramStart.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>

#include "app/BuildSettings.h"
#include "app/SingleInstance.h"
#include "geo/CoordinateTable.h"
#include "geo/Countries.h"
#include "geo/KreisFile.h"
#include "util/AppFolders.h"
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
        out << name << ": " << table.plzs.count << " Einträge\n";
        complete = complete && table.plzs.count > 0;
    }
    // Without it the evaluation only lacks its Kreis figures.
    const std::size_t kreise = KreisFile::read(folder + QStringLiteral("kreise.txt"))->size();
    out << "kreise.txt: "
        << (kreise > 0 ? QString::number(kreise) + QStringLiteral(" Einträge")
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

// A date of --from or --to, or nothing when the text is none.
std::optional<QDate> isoDate(const QString &text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// Reads --report, --export, --from and --to; false after saying what is wrong.
bool readReportRequest(const QCommandLineParser &parser, ReportRequest &request, QTextStream &out)
{
    request.reportFile = parser.value(QStringLiteral("report"));
    request.exportFile = parser.value(QStringLiteral("export"));
    const QDate today = QDate::currentDate();
    request.from = QDate(today.year(), today.month(), 1);
    request.to = today;
    for (const auto &[name, date] : {std::pair{QStringLiteral("from"), &request.from},
                                     std::pair{QStringLiteral("to"), &request.to}}) {
        if (!parser.isSet(name))
            continue;
        const auto read = isoDate(parser.value(name));
        if (!read) {
            out << "--" << name << ": kein Datum der Form JJJJ-MM-TT: " << parser.value(name)
                << '\n';
            return false;
        }
        *date = *read;
    }
    if (request.from > request.to) {
        out << "--from liegt nach --to\n";
        return false;
    }
    return true;
}

} // namespace

CommandLineAnswer answerCommandLine(const QStringList &arguments, QTextStream &out,
                                    ReportRequest *request)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Brivola zählt Postleitzahlen aus Deutschland, Österreich und der "
                       "Schweiz, zeigt ihre Anteile und Orte und bringt die Liste auf die Karte. "
                       "Ohne Optionen öffnet es sein Fenster."));
    // "-reverse" and "-platform" are Qt's own words, not bundles of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("Nennt die Länderdateien, das Kartenskript und die Ländergrenzen im "
                       "Programmordner und endet; 0, wenn alles da ist."));
    parser.addOption(check);
    parser.addOption({QStringLiteral("report"),
                      QStringLiteral("Schreibt die Auswertung der aktuellen Zählung als "
                                     "A4-Seite in eine PDF-Datei und endet; ändert nichts."),
                      QStringLiteral("DATEI.pdf")});
    parser.addOption({QStringLiteral("from"),
                      QStringLiteral("Erster Tag des Zeitraums im Bericht (Vorgabe: der "
                                     "Monatserste)."),
                      QStringLiteral("JJJJ-MM-TT")});
    parser.addOption({QStringLiteral("to"),
                      QStringLiteral("Letzter Tag des Zeitraums im Bericht (Vorgabe: heute)."),
                      QStringLiteral("JJJJ-MM-TT")});
    parser.addOption({QStringLiteral("export"),
                      QStringLiteral("Exportiert die aktuelle Zählung als Arbeitsmappe (.xlsx) "
                                     "oder CSV-Datei und endet; ändert nichts."),
                      QStringLiteral("DATEI")});
    // Unknown options are Qt's (-platform, -style, …): the application object takes them.
    static_cast<void>(parser.parse(arguments));
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Without the application object the parser does not know the program's name.
        const QString name =
            arguments.isEmpty() ? QStringLiteral("brivola") : QFileInfo(arguments[0]).fileName();
        out << parser.helpText().replace(QStringLiteral("<executable_name>"), name);
        return CommandLineAnswer::Done;
    }
    if (parser.isSet(version)) {
        out << "Brivola " BRIVOLA_VERSION "\n";
        return CommandLineAnswer::Done;
    }
    if (parser.isSet(QStringLiteral("report")) || parser.isSet(QStringLiteral("export"))) {
        ReportRequest read;
        if (!readReportRequest(parser, read, out))
            return CommandLineAnswer::Failed;
        if (request)
            *request = read;
        return CommandLineAnswer::Report;
    }
    return parser.isSet(check) ? CommandLineAnswer::CheckProgramFolder
                               : CommandLineAnswer::StartWindow;
}
