// One running copy per user: the lock, the hand-over to the running copy, and two real starts.
#include <optional>

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/SingleInstance.h"
#include "support/TestFiles.h"

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyHandsOverToTheFirst()
    {
        QTemporaryDir folder;
        SingleInstance first(folder.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::Claimed);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        {
            SingleInstance second(folder.path());
            QCOMPARE(second.claim(), SingleInstance::Claim::HeldByRunningCopy);
            QVERIFY(second.activateRunningCopy());
        }
        QTRY_COMPARE(activations.count(), 1);
    }

    void lockIsFreeAgainAfterTheCopyEnds()
    {
        QTemporaryDir folder;
        {
            SingleInstance first(folder.path());
            QCOMPARE(first.claim(), SingleInstance::Claim::Claimed);
        }
        SingleInstance next(folder.path());
        QCOMPARE(next.claim(), SingleInstance::Claim::Claimed);
    }

    // The lock names the process and the machine: only its owner may read it, whether it is
    // new or taken over from a crashed copy's lock that others could read.
    void lockIsPrivate_data()
    {
        QTest::addColumn<bool>("crashedCopyLeftOne");
        QTest::newRow("new lock") << false;
        QTest::newRow("lock of a crashed copy") << true;
    }

    void lockIsPrivate()
    {
        QFETCH(bool, crashedCopyLeftOne);
        QTemporaryDir folder;
        const QString path = folder.filePath("brivola.lock");
        if (crashedCopyLeftOne) {
            QFile lock(path);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write("2147483646\nbrivola\n" + QHostInfo::localHostName().toUtf8() + "\n");
            lock.close();
            QVERIFY(lock.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther));
        }
        SingleInstance instance(folder.path());
        QCOMPARE(instance.claim(), SingleInstance::Claim::Claimed);
        const auto ownerGroupOther = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                     QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                     QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(path) & ownerGroupOther,
                 QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));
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
        QCOMPARE(next.claim(), SingleInstance::Claim::Claimed);
        QSignalSpy activations(&next, &SingleInstance::activationRequested);
        SingleInstance later(folder.path());
        QCOMPARE(later.claim(), SingleInstance::Claim::HeldByRunningCopy);
        QVERIFY(later.activateRunningCopy());
        QTRY_COMPARE(activations.count(), 1);
    }

    // Only a lock held by a living copy means that Brivola runs already; a lock that cannot be
    // written lets this copy run and says why it cannot save.
    void lockNotWritable_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<rlim_t>("fileSizeLimit");
        QTest::addColumn<QString>("problem");
        QTest::newRow("disk full") << "data" << rlim_t(0) << "kann nicht geschrieben werden";
        QTest::newRow("folder cannot be made")
            << "file/data" << RLIM_INFINITY << "fehlt und kann nicht angelegt werden";
    }

    void lockNotWritable()
    {
        QFETCH(QString, where);
        QFETCH(rlim_t, fileSizeLimit);
        QFETCH(QString, problem);
        QTemporaryDir folder;
        QFile file(folder.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        std::optional<FileSizeLimit> full;
        if (fileSizeLimit != RLIM_INFINITY)
            full.emplace(fileSizeLimit);
        SingleInstance instance(folder.filePath(where));
        QCOMPARE(instance.claim(), SingleInstance::Claim::NotWritable);
        full.reset();
        QVERIFY2(instance.lockProblem().contains(problem), qPrintable(instance.lockProblem()));
        QVERIFY2(instance.lockProblem().contains(folder.filePath(where)),
                 qPrintable(instance.lockProblem()));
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
