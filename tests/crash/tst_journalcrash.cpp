// Kills a process that keeps counting with its journal, at random moments after its first save,
// and checks at every restart that the journal explains the save file: the start finished or
// dropped the change that the kill cut short, so no entry is counted twice or lost, and it never
// had to take the save file over blindly.
#include <csignal>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "crash/CrashCodes.h"
#include "io/TallyFile.h"
#include "journal/JournalSchema.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "support/JournalFixtures.h"

namespace {

// How many times a start took counts over from the save file, and how many entries or import
// parts were done.
std::pair<int, int> takeoversAndEntries(const QString &journal)
{
    std::pair<int, int> found{-1, -1};
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reader");
        db.setDatabaseName(journal);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec("SELECT (SELECT COUNT(*) FROM changes c WHERE kind = 'from-save-file' AND "
                       "EXISTS (SELECT 1 FROM counts WHERE change_id = c.id)), (SELECT COUNT(*) "
                       "FROM changes WHERE kind IN ('entry', 'import') AND state = 'done')");
            if (query.next())
                found = {query.value(0).toInt(), query.value(1).toInt()};
        }
    }
    QSqlDatabase::removeDatabase("reader");
    return found;
}

} // namespace

class JournalCrashTest : public QObject
{
    Q_OBJECT

private slots:
    void killedAtAnyMomentTheJournalStillExplainsTheSaveFile_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("typing") << "type";
        QTest::newRow("typing and undoing across restarts") << "undo";
        QTest::newRow("importing") << "import";
    }

    void killedAtAnyMomentTheJournalStillExplainsTheSaveFile()
    {
        QFETCH(QString, mode);
        QTemporaryDir folder;
        const QString data = journalfixtures::programFolder(folder.path());
        QVERIFY(QDir().mkpath(data));
        std::vector<TallyRow> start;
        for (int i = 0; i < 10000; ++i)
            start.push_back({QString::number(10000 + i), QString::number(1 + i % 40), "", "", ""});
        saveTallyFile(data + "plzsave2.dat", start);
        QRandomGenerator random(815);
        const int kills = 20;
        for (int kill = 0; kill < kills; ++kill) {
            const QDateTime before = QFileInfo(data + "plzsave2.dat").lastModified();
            QProcess child;
            child.start(JOURNAL_CRASH_CHILD, {folder.path(), mode});
            QVERIFY(child.waitForStarted());
            // After its first save (bounded: a slow start is killed anyway), then at random.
            for (int waited = 0;
                 waited < 3000 && QFileInfo(data + "plzsave2.dat").lastModified() == before;
                 waited += 5)
                QTest::qWait(5);
            // An import saves every quarter second: kills land in its later parts too.
            QTest::qWait(random.bounded(0, mode == "import" ? 1000 : 150));
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));

            // The next start, as the program makes it.
            FakePlatform platform;
            platform.dataFolder = folder.path();
            const auto session = journalfixtures::sessionWithJournal(platform, "Kasse");
            session->restore();
            const QString disagreement =
                journalfixtures::journalDisagreement(*session, data + "plzsave2.dat");
            QVERIFY2(disagreement.isEmpty(),
                     qPrintable(QStringLiteral("kill %1: ").arg(kill) + disagreement));
        }
        const auto [takeovers, entries] = takeoversAndEntries(data + "journal.sqlite");
        // Only the first start took the tally that was there before the journal.
        QCOMPARE(takeovers, 1);
        qInfo("%d entries or import parts journalled between %d kills", entries, kills);
        QVERIFY(entries > 0);
    }

    // A merge is recorded with its change: killed at any moment of a merge of another
    // station's journal (between its save and its "done" too), each of the merged journals
    // counts exactly once after the restart, however often it is merged again.
    void aMergeKilledAtAnyMomentCountsOnce()
    {
        QTemporaryDir folder;
        const QString data = journalfixtures::programFolder(folder.path());
        const QString merges = folder.path() + "/merges/";
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QDir().mkpath(merges));
        // Another station's journal of many one-entry changes: its merge writes as many.
        const int changes = 2000;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "template");
            db.setDatabaseName(merges + "template.sqlite");
            QVERIFY(db.open());
            QSqlQuery query(db);
            for (const QString &statement : journalSchema())
                QVERIFY2(query.exec(statement), qPrintable(statement));
            QVERIFY(db.transaction());
            for (int change = 1; change <= changes; ++change) {
                QVERIFY(query.exec(
                    QString("INSERT INTO changes VALUES (%1, 'u%1', %1, 'entry', "
                            "'2026-11-20T10:00:00+01:00', '2026-11-20', 10, 4, 1, 'Kasse2', "
                            "'Eingabe', NULL, 'crc32:0:0', 'done')")
                        .arg(change)));
                QVERIFY(query.exec(QString("INSERT INTO counts VALUES (%1, '%2', 'DE', '', '', "
                                           "'', 1)")
                                       .arg(change)
                                       .arg(20000 + change % 200)));
            }
            QVERIFY(db.commit());
        }
        QSqlDatabase::removeDatabase("template");
        QRandomGenerator random(4711);
        const int kills = 12;
        for (int kill = 0; kill < kills; ++kill) {
            const int made = mergedJournalCount(merges);
            QProcess child;
            child.start(JOURNAL_CRASH_CHILD, {folder.path(), "merge"});
            QVERIFY(child.waitForStarted());
            // Once its first merge is under way (bounded), then at random.
            for (int waited = 0; waited < 5000 && mergedJournalCount(merges) == made; waited += 5)
                QTest::qWait(5);
            QTest::qWait(random.bounded(0, 400));
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));

            FakePlatform platform;
            platform.dataFolder = folder.path();
            const auto session = journalfixtures::sessionWithJournal(platform, "Kasse");
            session->restore();
            // Every journal made so far merged again: those merged add nothing.
            const int all = mergedJournalCount(merges);
            for (int number = 0; number < all; ++number)
                session->merge(mergedJournalName(merges, number));
            QCOMPARE(session->table().totalCount(), qint64{all} * changes);
            const QString disagreement =
                journalfixtures::journalDisagreement(*session, data + "plzsave2.dat");
            QVERIFY2(disagreement.isEmpty(),
                     qPrintable(QStringLiteral("kill %1: ").arg(kill) + disagreement));
        }
    }
};

QTEST_GUILESS_MAIN(JournalCrashTest)
#include "tst_journalcrash.moc"
