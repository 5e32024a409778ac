// One running copy per user: the lock, the hand-over to the running copy, and two real starts.
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/SingleInstance.h"

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyHandsOverToTheFirst()
    {
        QTemporaryDir folder;
        SingleInstance first(folder.path());
        QVERIFY(first.claim());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        {
            SingleInstance second(folder.path());
            QVERIFY(!second.claim());
            QVERIFY(second.activateRunningCopy());
        }
        QTRY_COMPARE(activations.count(), 1);
    }

    void lockIsFreeAgainAfterTheCopyEnds()
    {
        QTemporaryDir folder;
        {
            SingleInstance first(folder.path());
            QVERIFY(first.claim());
        }
        SingleInstance next(folder.path());
        QVERIFY(next.claim());
    }

    // A copy that crashed left its lock and its socket behind; the next start takes over.
    void lockOfACrashedCopyIsTakenOver()
    {
        QTemporaryDir folder;
        QFile lock(folder.filePath("brivola.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("2147483646\nbrivola\n" + QHostInfo::localHostName().toUtf8() + "\n");
        lock.close();
        SingleInstance next(folder.path());
        QVERIFY(next.claim());
        QSignalSpy activations(&next, &SingleInstance::activationRequested);
        SingleInstance later(folder.path());
        QVERIFY(!later.claim());
        QVERIFY(later.activateRunningCopy());
        QTRY_COMPARE(activations.count(), 1);
    }

    // Two real starts for one user: the second ends at once and writes nothing; the first runs on.
    void secondStartEnds()
    {
        const QString dataFolder =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            "/Quarnet/Brivola";
        // The lock a terminated earlier run left behind would look like the first copy's own.
        QFile::remove(dataFolder + "/brivola.lock");
        QProcess first;
        first.start(BRIVOLA_EXECUTABLE, {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dataFolder + "/brivola.lock"), 10000);
        QProcess second;
        second.start(BRIVOLA_EXECUTABLE, {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(!QFile::exists(dataFolder + "/plzsave2.dat"));
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
