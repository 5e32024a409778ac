// Kills a process that keeps entering codes, at random moments, and checks after every kill that
// the automatic save file holds a whole table: the one before or after one of the entries.
#include <csignal>

#include <QDir>
#include <QElapsedTimer>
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
            QProcess child;
            child.start(CRASH_CHILD, {folder.path()});
            QVERIFY(child.waitForStarted());
            QTest::qWait(random.bounded(20, 200));
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());

            // The file opens whole (no error) ...
            TallyTable saved;
            QCOMPARE(openInto(saved, save), QString());
            // ... and is what the child's entries so far make of the table it started from.
            bool found = saved.rows() == expected.rows();
            for (int entry = 0; !found && entry < 20000; ++entry) {
                countCode(expected, crashCode(entry), noCoordinates);
                expected.resort();
                found = saved.rows() == expected.rows();
                entriesSeen += found ? entry + 1 : 0;
            }
            QVERIFY2(found, qPrintable(QStringLiteral("kill %1").arg(kill)));
        }
        // Every start after a kill read the file and went on counting.
        qInfo("%d entries made between 50 kills", entriesSeen);
        QVERIFY(entriesSeen > 0);
    }
};

QTEST_GUILESS_MAIN(CrashTest)
#include "tst_crash.moc"
