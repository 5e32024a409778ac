#include <QApplication>
#include <QStringList>
#include <QTextStream>
#include <QTranslator>

#include "app/MainUnit.h"
#include "app/ProgramStart.h"
#include "app/QtPlatform.h"
#include "app/ReportCommand.h"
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
    // Answered before any window object exists, so without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Results on the standard output, mistakes and failures on the error output.
    QTextStream out(stdout);
    QTextStream err(stderr);
    ReportRequest request;
    switch (answerCommandLine(arguments, out, err, &request)) {
    case CommandLineAnswer::Done:
        return 0;
    case CommandLineAnswer::Failed:
        return 2;
    case CommandLineAnswer::Report:
        return runReportCommand(argc, argv, request, out, err);
    case CommandLineAnswer::CheckProgramFolder: {
        const QCoreApplication core(argc, argv);
        return checkProgramFolder(QtPlatform().executablePath(), out);
    }
    case CommandLineAnswer::StartWindow:
        break;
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
