#include <cstring>

#include <QApplication>
#include <QTextStream>
#include <QTranslator>

#include "app/MainUnit.h"
#include "app/ProgramStart.h"
#include "app/QtPlatform.h"
#include "app/SingleInstance.h"
#include "util/ProcessSetup.h"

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
    // The check only prints text: it needs no display, so no GUI application either.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            const QCoreApplication core(argc, argv);
            QTextStream out(stdout);
            return checkProgramFolder(QtPlatform().executablePath(), out);
        }
    }
    QApplication application(argc, argv);
    // QApplication has just set the C library's locale from the environment.
    prepareFileWriting();
    QApplication::setApplicationName(QStringLiteral("Brivola"));
    // The interface is German; so are the standard buttons of message boxes.
    QTranslator qtTranslations;
    installGermanTexts(qtTranslations);

    QtPlatform platform;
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
