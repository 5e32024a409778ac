#include <QApplication>
#include <QTextStream>
#include <QTranslator>

#include "app/MainUnit.h"
#include "app/ProgramStart.h"
#include "app/QtPlatform.h"
#include "app/SingleInstance.h"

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
    installGermanTexts(qtTranslations);

    QtPlatform platform;
    if (QApplication::arguments().contains(QStringLiteral("--check"))) {
        QTextStream out(stdout);
        return checkProgramFolder(platform.executablePath(), out);
    }
    const auto instance = claimOnlyCopy(platform);
    if (!instance)
        return 0;
    TMainForm mainForm(platform);
    if (mainForm.quitRequested())
        return 0;
    QObject::connect(instance.get(), &SingleInstance::activationRequested, &mainForm,
                     [&mainForm] { bringToFront(mainForm); });
    mainForm.show();
    // Said over the shown tally, which can still be looked at, exported and saved elsewhere.
    if (!instance->lockProblem().isEmpty())
        mainForm.refuseChanges(instance->lockProblem());
    return QApplication::exec();
}
