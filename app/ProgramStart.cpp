#include "app/ProgramStart.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/SingleInstance.h"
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
    if (instance->claim())
        return instance;
    if (!instance->activateRunningCopy())
        platform.showMessage(
            QStringLiteral("Brivola läuft bereits. Bitte verwenden Sie das geöffnete Fenster."),
            QStringLiteral("Brivola"), Platform::Icon::Stop);
    return nullptr;
}
