// Enters codes through a session with its journal as fast as it can, until it is killed. With
// "undo" it first takes back steps of earlier runs and then takes back every third entry, so
// that kills land in undos across restarts too; with "import" it imports a CSV file of 20,000
// codes again and again, saved in parts; with "merge" it merges one new copy of another
// station's journal (made from the template the test left in "merges/") after another.
// Arguments: the user data folder, the mode.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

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
    if (qstrcmp(argv[2], "merge") == 0) {
        const QString merges = platform.dataFolder.value() + QStringLiteral("/merges/");
        for (int number = mergedJournalCount(merges);; ++number) {
            // Made whole under another name first: the test merges every one it finds.
            const QString part = merges + QStringLiteral("part.sqlite");
            QFile::remove(part);
            if (!QFile::copy(merges + QStringLiteral("template.sqlite"), part))
                return 3;
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
                db.setDatabaseName(part);
                if (!db.open() ||
                    !QSqlQuery(db).exec(
                        QStringLiteral("UPDATE changes SET uid = uid || ':%1'").arg(number)))
                    return 4;
            }
            QSqlDatabase::removeDatabase(QStringLiteral("copy"));
            const QString merged = mergedJournalName(merges, number);
            if (!QFile::rename(part, merged))
                return 5;
            session.merge(merged);
        }
    }
    for (int step = 0; undos && step < 5; ++step)
        session.undo();
    for (int entry = 0;; ++entry) {
        session.enter(crashCode(entry));
        if (undos && entry % 3 == 2)
            session.undo();
    }
}
