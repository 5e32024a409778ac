// Kills a process that keeps entering codes, at random moments after its first save, and checks
// after every kill that the automatic save file holds a whole table: the one before or after one
// of the entries.
#include <chrono>
#include <csignal>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "crash/CrashCodes.h"
#include "io/TallyFile.h"
#include "support/OpenedRows.h"
#include "tally/Entry.h"
#include "tally/TallyTable.h"

namespace {

bool noCoordinates(QString &, QString &, const QString &)
{
    return false;
}

// The table the child starts from: 10,000 codes with counts, as a long day leaves it.
std::vector<TallyRow> startingRows()
{
    TallyTable table;
    for (int i = 0; i < 10000; ++i)
        table.appendRow({QString::number(10000 + i), QString::number(1 + i % 40), "", "", ""});
    table.updatePercentages();
    table.resort();
    return table.rows();
}

// What tells one save from the next: every save writes a new file (new inode) and renames it
// over the old one.
struct FileStamp
{
    ino_t inode = 0;
    timespec modified{};
    off_t size = 0;

    bool operator==(const FileStamp &other) const
    {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && size == other.size;
    }
};

FileStamp stampOf(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_ino, status.st_mtim, status.st_size};
}

// Waits until the child has saved at least once since `before`. How long a start takes depends
// on the machine's load, so the deadline is generous; false when it passed or the child ended.
bool waitForFirstSave(QProcess &child, const QString &save, const FileStamp &before)
{
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    while (stampOf(save) == before) {
        if (deadline.hasExpired() || child.waitForFinished(1))
            return false;
    }
    return true;
}

} // namespace

class CrashTest : public QObject
{
    Q_OBJECT

private slots:
    void killedAtAnyMomentLeavesAWholeTable()
    {
        QTemporaryDir folder;
        const QString save = folder.filePath("Quarnet/Brivola/plzsave2.dat");
        QVERIFY(QDir().mkpath(folder.filePath("Quarnet/Brivola")));
        saveTallyFile(save, startingRows());
        QRandomGenerator random(4711);
        // The table as the child sees it: opening re-sorts, as every entry ends.
        TallyTable expected;
        openInto(expected, save);
        int entriesSeen = 0;
        for (int kill = 0; kill < 50; ++kill) {
            const FileStamp before = stampOf(save);
            QProcess child;
            child.start(CRASH_CHILD, {folder.path()});
            QVERIFY(child.waitForStarted());
            // Killed only once it has read the file and saved an entry, at a random moment of
            // its saving after that: a kill during the start would test nothing.
            const bool saved = waitForFirstSave(child, save, before);
            if (saved)
                QTest::qWait(random.bounded(0, 180));
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
            QVERIFY2(saved,
                     qPrintable(QStringLiteral("kill %1: the child saved nothing; %2")
                                    .arg(kill)
                                    .arg(QString::fromLocal8Bit(child.readAllStandardError()))));

            // The file opens whole (no error) ...
            TallyTable table;
            QCOMPARE(openInto(table, save), QString());
            // ... and is what one or more of the child's entries make of the table it started
            // from (it saved at least once).
            bool found = false;
            for (int entry = 0; !found && entry < 20000; ++entry) {
                countCode(expected, crashCode(entry), noCoordinates);
                expected.resort();
                found = table.rows() == expected.rows();
                entriesSeen += found ? entry + 1 : 0;
            }
            QVERIFY2(found, qPrintable(QStringLiteral("kill %1").arg(kill)));
        }
        // Every start after a kill read the file and went on counting.
        qInfo("%d entries made between 50 kills", entriesSeen);
        QVERIFY(entriesSeen >= 50);
    }
};

QTEST_GUILESS_MAIN(CrashTest)
#include "tst_crash.moc"
