// Enters codes through the session as fast as it can, until it is killed. The codes follow
// crashCode(), so the test can replay the entries and recognise every state the save file may
// be in. The first argument is the user data folder.
#include <QCoreApplication>

#include "crash/CrashCodes.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    FakePlatform platform;
    platform.dataFolder = QString::fromLocal8Bit(argv[1]);
    TallySession session(QStringLiteral("/nonexistent/"), platform);
    session.restore();
    for (int entry = 0;; ++entry)
        session.enter(crashCode(entry));
}
