#include "app/ProgramStart.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>

#include "app/SingleInstance.h"
#include "geo/CoordinateTable.h"
#include "geo/Countries.h"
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
    const bool script = QFileInfo(folder + QStringLiteral("markerwithlabel.js")).isReadable();
    out << "markerwithlabel.js: " << (script ? "vorhanden" : "fehlt") << '\n';
    // The offline map draws its circles without it, only the countries' outlines are missing.
    const bool borders = QFileInfo(folder + QStringLiteral("borders.txt")).isReadable();
    out << "borders.txt: "
        << (borders ? "vorhanden" : "fehlt (die Offline-Karte zeigt keine Ländergrenzen)") << '\n';
    return complete && script ? 0 : 1;
}
