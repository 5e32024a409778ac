#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/MainUnit.h"
#include "app/QtPlatform.h"
#include "app/SingleInstance.h"
#include "util/AppFolders.h"

namespace {

void bringToFront(QWidget &window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brivola"));
    // The interface is German; so are the standard buttons of message boxes.
    QTranslator qtTranslations;
    if (qtTranslations.load(QStringLiteral("qtbase_de"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslations);

    QtPlatform platform;
    // A second copy would write the same automatic save file: it hands over to the first.
    SingleInstance instance(applicationDataFolder(platform.userDataFolder(),
                                                  programFolder(platform.executablePath()), true));
    if (!instance.claim()) {
        if (!instance.activateRunningCopy())
            platform.showMessage(QStringLiteral("Brivola läuft bereits. Bitte verwenden Sie das "
                                                "geöffnete Fenster."),
                                 QStringLiteral("Brivola"), Platform::Icon::Stop);
        return 0;
    }
    TMainForm mainForm(platform);
    QObject::connect(&instance, &SingleInstance::activationRequested, &mainForm,
                     [&mainForm] { bringToFront(mainForm); });
    mainForm.show();
    return QApplication::exec();
}
