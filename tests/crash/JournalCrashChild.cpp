// Enters codes through a session with its journal as fast as it can, until it is killed. With
// "undo" it first takes back steps of earlier runs and then takes back every third entry, so
// that kills land in undos across restarts too; with "import" it imports a CSV file of 20,000
// codes again and again, saved in parts. Arguments: the user data folder, the mode.
#include <QCoreApplication>
#include <QFile>

#include "crash/CrashCodes.h"
#include "io/CsvSettings.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "support/JournalFixtures.h"

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 3)
        return 2;
    FakePlatform platform;
    platform.dataFolder = QString::fromLocal8Bit(argv[1]);
    const bool undos = qstrcmp(argv[2], "undo") == 0;
    const auto started = journalfixtures::sessionWithJournal(platform, QStringLiteral("Kasse"));
    TallySession &session = *started;
    session.restore();
    if (qstrcmp(argv[2], "import") == 0) {
        const QString csv = platform.dataFolder.value() + QStringLiteral("/codes.csv");
        QFile file(csv);
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            file.write("PLZ\n");
            for (int entry = 0; entry < 20000; ++entry)
                file.write(crashCode(entry).toLatin1() + '\n');
            file.close();
        }
        for (;;)
            session.importCsvFile(csv, CsvSettings());
    }
    for (int step = 0; undos && step < 5; ++step)
        session.undo();
    for (int entry = 0;; ++entry) {
        session.enter(crashCode(entry));
        if (undos && entry % 3 == 2)
            session.undo();
    }
}
