// The session with its journal: after every kind of change the journal explains the save file,
// undo reaches back into earlier runs, and a journal that cannot be written never stops counting.
#include <limits>

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "io/CsvImport.h"
#include "io/TallyFile.h"
#include "io/WorkbookExport.h"
#include "session/TallySession.h"
#include "support/CountryFixtures.h"
#include "support/FakePlatform.h"
#include "support/JournalFixtures.h"
#include "support/OpenedRows.h"
#include "support/RecordingListener.h"
#include "util/Errors.h"

using journalfixtures::countsOf;

class SessionJournalTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    FakePlatform m_platform;

    // A run of the program: its session, the journal opened and the tally restored.
    std::unique_ptr<TallySession> start()
    {
        auto session = journalfixtures::sessionWithJournal(m_platform, "Kasse");
        try {
            session->restore();
        } catch (const FileError &) {
        }
        return session;
    }

    QString savePath() const { return journalfixtures::savePath(m_platform.dataFolder.value()); }

    // The journal explains the save file: its sums are the file's counts.
    void checkAgrees(const TallySession &session, const char *after)
    {
        const QString disagreement = journalfixtures::journalDisagreement(session, savePath());
        QVERIFY2(disagreement.isEmpty(), qPrintable(after + QStringLiteral(": ") + disagreement));
    }

    // The journal's connection, as other code of this process opened it.
    static QSqlDatabase journalConnection()
    {
        QStringList names = QSqlDatabase::connectionNames().filter("journal-");
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return a.mid(8).toInt() < b.mid(8).toInt();
        });
        return QSqlDatabase::database(names.last(), false);
    }

    // Another station's counts to merge, as a tally file, a workbook or its journal: 1010 four
    // times, 3000 twice.
    QString mergeSource(const QString &kind)
    {
        if (kind == "plz") {
            const QString path = m_dir.filePath("kasse2.plz");
            saveTallyFile(path, {{"1010", "4", "", "", ""}, {"3000", "2", "", "", ""}});
            return path;
        }
        if (kind == "xlsx") {
            const QString path = m_dir.filePath("kasse2.xlsx");
            const WorkbookPlace austria{1, "Österreich", "", "", "", ""};
            writeWorkbook(path, {{"1010", "4", "", "", ""}, {"3000", "2", "", "", ""}},
                          {austria, austria});
            return path;
        }
        QDir(m_dir.filePath("other")).removeRecursively();
        FakePlatform otherPlatform;
        otherPlatform.dataFolder = m_dir.filePath("other");
        auto other = journalfixtures::sessionWithJournal(otherPlatform, "Kasse 2");
        other->restore();
        other->enter("1010", 4);
        other->enter("3000", 2);
        return other->journal()->path();
    }

    // What a kill leaves behind at this moment: the program's folder copied to `folder`'s,
    // the journal's write-ahead log with it (its shared-memory index is rebuilt on open).
    void copyProgramFolder(const QString &folder)
    {
        const QString from = journalfixtures::programFolder(m_platform.dataFolder.value());
        const QString to = journalfixtures::programFolder(folder);
        QVERIFY(QDir().mkpath(to));
        for (const QString &name : QDir(from).entryList(QDir::Files))
            if (!name.endsWith("-shm"))
                QVERIFY(QFile::copy(from + name, to + name));
    }

    // Another station with a clock of its own: its entries happen when `now` says.
    struct Station
    {
        FakePlatform platform;
        QDateTime now = QDateTime::currentDateTime();
        std::unique_ptr<TallySession> session;
    };
    std::unique_ptr<Station> station(const QString &name, const QString &folder)
    {
        auto made = std::make_unique<Station>();
        QDir(m_dir.filePath(folder)).removeRecursively();
        made->platform.dataFolder = m_dir.filePath(folder);
        made->session = std::make_unique<TallySession>("/nonexistent/", made->platform);
        Station *raw = made.get();
        made->session->openJournal(name, [raw] { return raw->now; });
        made->session->restore();
        return made;
    }

    // The journal's timed counts per "station|day", and the sum of those without a time.
    static QMap<QString, qint64> perStationAndDay(const QString &journal, qint64 *untimed)
    {
        QMap<QString, qint64> counts;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "days");
            db.setDatabaseName(journal);
            db.open();
            QSqlQuery query(db);
            query.exec("SELECT c.station, c.day, c.timed, SUM(n.delta) FROM changes c JOIN "
                       "counts n ON n.change_id = c.id WHERE c.state = 'done' GROUP BY "
                       "c.station, c.day, c.timed");
            *untimed = 0;
            while (query.next()) {
                if (query.value(2).toInt() == 0)
                    *untimed += query.value(3).toLongLong();
                else if (query.value(3).toLongLong() != 0)
                    counts[query.value(0).toString() + '|' + query.value(1).toString()] +=
                        query.value(3).toLongLong();
            }
        }
        QSqlDatabase::removeDatabase("days");
        return counts;
    }

    // The per-day counts that "Tage" and "Heute" show add up to the table, none without a time.
    static void checkDaysAddUp(const TallySession &session, const char *after)
    {
        const TimeCounts counts =
            session.timeCounts(QDate(2026, 1, 1), QDate::currentDate().addDays(1));
        qint64 days = 0;
        for (const DayCount &day : counts.perDay)
            days += day.entries;
        QVERIFY2(days == session.table().totalCount() && counts.withoutTime == 0,
                 qPrintable(QStringLiteral("%1: days %2, without time %3, table %4")
                                .arg(QString::fromLatin1(after))
                                .arg(days)
                                .arg(counts.withoutTime)
                                .arg(session.table().totalCount())));
    }

private slots:
    void init()
    {
        QDir(m_dir.filePath("data")).removeRecursively();
        m_platform = FakePlatform();
        m_platform.dataFolder = m_dir.filePath("data");
    }

    void theJournalExplainsTheSaveFileAfterEveryChange()
    {
        auto session = start();
        for (const QString &code : QStringList{"1010", "8000", "1010", "4000"})
            session->enter(code);
        checkAgrees(*session, "entries");
        session->enter("5000", 3); // many entries of one code are saved as an import is
        checkAgrees(*session, "entry of three");
        session->takeOneCount(0);
        checkAgrees(*session, "one taken");
        session->removeRow(1);
        checkAgrees(*session, "row removed");
        session->undo();
        checkAgrees(*session, "undo");
        session->redo();
        checkAgrees(*session, "redo");
        const QString opened = m_dir.filePath("other.plz");
        saveTallyFile(opened, {{"9000", "7", "", "", ""}, {"1010", "2", "", "", ""}});
        session->openFile(opened);
        checkAgrees(*session, "open");
        session->clear();
        checkAgrees(*session, "clear");
        session->undo();
        checkAgrees(*session, "undo of clear");
        session->updatePercentages();
        QCOMPARE(countsOf(openedRows(savePath())),
                 (QMap<QString, qint64>{{"9000||", 7}, {"1010||", 2}}));
        checkAgrees(*session, "percentages");
    }

    void importedAndRemovedCountsKeepTheirCountry()
    {
        const QString program = m_dir.filePath("program/");
        QVERIFY(writeCountryFixtures(program));
        TallySession session(program, m_platform);
        session.openJournal("Kasse");
        CsvSettings settings;
        settings.skipFirstLine = false;
        CsvLines lines({"80331", "6020", "10115", "80331", "99999"}, settings);
        QCOMPARE(session.importLines(lines).failure, ImportResult::Failure::None);
        // The row of 6020 is Innsbruck's, placed through the Austrian file.
        const std::vector<TallyRow> &rows = session.table().rows();
        const auto innsbruck = std::find_if(rows.begin(), rows.end(),
                                            [](const TallyRow &row) { return row.PLZ == "6020"; });
        QVERIFY(innsbruck != rows.end());
        session.removeRow(static_cast<int>(innsbruck - rows.begin()));
        const QDate today = QDate::currentDate();
        QMap<QString, qint64> perCountry;
        for (const DayCount &day : session.journal()->timeCounts(today, today).perDay)
            perCountry[day.country] += day.entries;
        QCOMPARE(perCountry, (QMap<QString, qint64>{{"DE", 3}, {"", 1}}));
        QSqlQuery lines2(journalConnection());
        QVERIFY(lines2.exec("SELECT code, country, place, count_change FROM journal_lines "
                            "WHERE code = '6020' ORDER BY change_id"));
        QStringList seen;
        while (lines2.next())
            seen << QStringList{lines2.value(0).toString(), lines2.value(1).toString(),
                                lines2.value(2).toString(), lines2.value(3).toString()}
                        .join(';');
        QCOMPARE(seen, (QStringList{"6020;AT;Innsbruck;1", "6020;AT;Innsbruck;-1"}));
    }

    void undoTakesBackTheStepsOfEarlierRuns_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("undos");
        QTest::addColumn<QStringList>("left"); // "code|lat|lon|count" after the undos
        QTest::newRow("entries") << QStringList{"1010", "8000", "1010"} << 2
                                 << QStringList{"1010|||1"};
        QTest::newRow("clear") << QStringList{"1010", "8000", "clear"} << 1
                               << QStringList{"1010|||1", "8000|||1"};
        QTest::newRow("entry of three")
            << QStringList{"1010", "8000*3"} << 1 << QStringList{"1010|||1"};
        QTest::newRow("removal") << QStringList{"1010", "1010", "remove"} << 1
                                 << QStringList{"1010|||2"};
        QTest::newRow("everything") << QStringList{"1010", "8000"} << 5 << QStringList{};
    }

    void undoTakesBackTheStepsOfEarlierRuns()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, undos);
        QFETCH(QStringList, left);
        {
            auto session = start();
            for (const QString &step : steps) {
                if (step == "clear")
                    session->clear();
                else if (step == "remove")
                    session->removeRow(0);
                else if (step.contains('*'))
                    session->enter(step.section('*', 0, 0), step.section('*', 1).toInt());
                else
                    session->enter(step);
            }
        }
        // Each undo in a run of its own: a restart between undos takes the next step back.
        for (int undo = 0; undo < undos; ++undo) {
            auto session = start();
            QCOMPARE(session->canUndo(), undo < steps.size());
            session->undo();
            checkAgrees(*session, "undo after restart");
        }
        QStringList counts;
        const auto saved = countsOf(openedRows(savePath()));
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            counts << it.key() + '|' + QString::number(it.value());
        QCOMPARE(counts, left);
        // Redo in the same run does the last one again.
        auto session = start();
        session->undo();
        QVERIFY(session->canRedo() || undos >= steps.size());
        session->redo();
        checkAgrees(*session, "redo");
        if (undos < steps.size())
            QCOMPARE(countsOf(session->table().rows()), saved);
    }

    void anUndoWhoseSaveFailsIsNotDone()
    {
        {
            auto session = start();
            session->enter("1010");
            session->enter("8000");
        }
        auto session = start();
        session->refuseChanges("gesperrt");
        QVERIFY_THROWS_EXCEPTION(FileError, session->undo());
        QCOMPARE(session->table().size(), 2);
        QVERIFY(session->canUndo());
        auto again = start();
        again->undo();
        QCOMPARE(again->table().size(), 1);
        checkAgrees(*again, "undo after the failed one");
    }

    void aFullJournalNeverStopsCountingAndSaysSoOnce()
    {
        auto session = start();
        session->enter("1010");
        // The disk fills up: the journal may not grow by another page.
        QSqlQuery full(journalConnection());
        QVERIFY(full.exec("PRAGMA page_count"));
        QVERIFY(full.next());
        const int pages = full.value(0).toInt();
        QVERIFY(full.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
        int told = 0;
        for (int i = 0; i < 300; ++i) {
            session->enter(QString::number(20000 + i));
            told += session->lastNote().text.contains("Journal") ? 1 : 0;
        }
        QCOMPARE(told, 1);
        QCOMPARE(session->table().size(), 301);
        QCOMPARE(int(openedRows(savePath()).size()), 301);
        QVERIFY(!session->journal()->isWriting());
        // The next start records what the journal missed, taken from the save file.
        QSqlQuery(journalConnection()).exec("PRAGMA max_page_count = 1000000");
        session.reset();
        auto next = start();
        checkAgrees(*next, "restart after a full journal");
    }

    void aTallyFileIsMergedOnceAtEachCodesPlace()
    {
        auto session = start();
        session->enter("1010");
        session->enter("8000");
        const QString other = m_dir.filePath("kasse2.plz");
        // 1010 at the same place counts on; 8000 elsewhere is a row of its own.
        saveTallyFile(other, {{"1010", "4", "", "", ""},
                              {"8000", "2", "", "47.3", "8.5"},
                              {"3000", "1", "", "", ""}});
        session->merge(other);
        const QMap<QString, qint64> merged{
            {"1010||", 5}, {"8000||", 1}, {"8000|47.3|8.5", 2}, {"3000||", 1}};
        QCOMPARE(countsOf(session->table().rows()), merged);
        QVERIFY(session->lastNote().text.contains("7 hinzugefügt"));
        checkAgrees(*session, "merge");
        session->merge(other);
        QCOMPARE(countsOf(session->table().rows()), merged);
        QVERIFY(session->lastNote().text.contains("bereits zusammengeführt"));
        // One step: one undo takes it all back, and after a restart too.
        session->undo();
        QCOMPARE(countsOf(session->table().rows()),
                 (QMap<QString, qint64>{{"1010||", 1}, {"8000||", 1}}));
        session->redo();
        session.reset();
        auto next = start();
        next->undo();
        QCOMPARE(next->table().size(), 2);
        checkAgrees(*next, "undo of a merge after a restart");
    }

    // Another station's workbook export: its code, count and country columns read as the sheet
    // import reads them, one merge step, and the same file a second time adds nothing.
    void aWorkbookIsMergedOnceAsOneStep()
    {
        auto session = start();
        session->enter("1010");
        session->enter("8000");
        const QString other = m_dir.filePath("kasse2.xlsx");
        const WorkbookPlace austria{1, "Österreich", "", "", "", ""};
        writeWorkbook(
            other,
            {{"1010", "4", "", "", ""}, {"3000", "2", "", "", ""}, {"4000", "0", "", "", ""}},
            {austria, austria, austria});
        session->merge(other);
        const QMap<QString, qint64> merged{{"1010||", 5}, {"8000||", 1}, {"3000||", 2}};
        QCOMPARE(countsOf(session->table().rows()), merged);
        QVERIFY2(session->lastNote().text.startsWith("kasse2.xlsx zusammengeführt – 6 hinzugefügt"),
                 qPrintable(session->lastNote().text));
        checkAgrees(*session, "merge of a workbook");
        QSqlQuery kinds(journalConnection());
        QVERIFY(kinds.exec("SELECT kind, COUNT(*) FROM changes WHERE kind IN ('entry', 'import', "
                           "'merge') GROUP BY kind ORDER BY kind"));
        QStringList seen;
        while (kinds.next())
            seen << kinds.value(0).toString() + '=' + kinds.value(1).toString();
        QCOMPARE(seen, QStringList({"entry=2", "merge=1"}));

        session->merge(other);
        QCOMPARE(countsOf(session->table().rows()), merged);
        QVERIFY2(session->lastNote().text.contains("bereits zusammengeführt"),
                 qPrintable(session->lastNote().text));
        QVERIFY(session->wasMerged(other));
        session->undo();
        QCOMPARE(countsOf(session->table().rows()),
                 (QMap<QString, qint64>{{"1010||", 1}, {"8000||", 1}}));
        checkAgrees(*session, "undo of a workbook's merge");
        // Another file is no merged one.
        QVERIFY(!session->wasMerged(savePath()));
    }

    void anotherStationsJournalAddsOnlyWhatWasNotMerged()
    {
        FakePlatform otherPlatform;
        QTemporaryDir otherFolder;
        otherPlatform.dataFolder = otherFolder.path();
        TallySession other("/nonexistent/", otherPlatform);
        other.openJournal("Kasse 2");
        other.restore();
        other.enter("1010");
        other.enter("1010");
        other.enter("9000");
        other.takeOneCount(1); // 9000 goes again
        const QString otherJournal = other.journal()->path();

        auto session = start();
        session->enter("1010");
        session->merge(otherJournal);
        QCOMPARE(countsOf(session->table().rows()), (QMap<QString, qint64>{{"1010||", 3}}));
        session->merge(otherJournal);
        QVERIFY(session->lastNote().text.contains("bereits zusammengeführt"));
        other.enter("4000");
        session->merge(otherJournal);
        QCOMPARE(countsOf(session->table().rows()),
                 (QMap<QString, qint64>{{"1010||", 3}, {"4000||", 1}}));
        checkAgrees(*session, "merges");
        // Its own journal adds nothing.
        session->merge(session->journal()->path());
        QVERIFY(session->lastNote().text.contains("bereits zusammengeführt"));
        // The other station gets only what was counted here, not its own entries back.
        other.merge(session->journal()->path());
        QCOMPARE(countsOf(other.table().rows()),
                 (QMap<QString, qint64>{{"1010||", 3}, {"4000||", 1}}));
    }

    void anUndoneMergeIsMergedAgainUntilItIsRedone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("restart"); // before each undo and before the merge anew
        for (const char *kind : {"plz", "xlsx", "journal"}) {
            QTest::addRow("%s, same run", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s, across restarts", kind) << QString::fromLatin1(kind) << true;
        }
    }

    void anUndoneMergeIsMergedAgainUntilItIsRedone()
    {
        QFETCH(QString, kind);
        QFETCH(bool, restart);
        const QString path = mergeSource(kind);
        auto session = start();
        const auto restartIf = [&] {
            if (restart) {
                session.reset();
                session = start();
            }
        };
        session->enter("1010");
        const QMap<QString, qint64> before{{"1010||", 1}};
        const QMap<QString, qint64> merged{{"1010||", 5}, {"3000||", 2}};
        session->merge(path);
        QCOMPARE(countsOf(session->table().rows()), merged);

        restartIf();
        session->undo();
        QCOMPARE(countsOf(session->table().rows()), before);
        if (kind != "journal")
            QVERIFY(!session->wasMerged(path));
        // Redone, its counts are back: the same source adds nothing.
        session->redo();
        QCOMPARE(countsOf(session->table().rows()), merged);
        session->merge(path);
        QVERIFY2(session->lastNote().text.contains("bereits zusammengeführt"),
                 qPrintable(session->lastNote().text));
        QCOMPARE(countsOf(session->table().rows()), merged);

        // Undone for good, it merges anew, and that merge stays merged.
        session->undo();
        restartIf();
        session->merge(path);
        QVERIFY2(!session->lastNote().text.contains("bereits"),
                 qPrintable(session->lastNote().text));
        QCOMPARE(countsOf(session->table().rows()), merged);
        checkAgrees(*session, "merged anew");
        restartIf();
        session->merge(path);
        QVERIFY2(session->lastNote().text.contains("bereits zusammengeführt"),
                 qPrintable(session->lastNote().text));
        QCOMPARE(countsOf(session->table().rows()), merged);
    }

    // A workbook merge that stops for a box saves its part before it; a kill while the box is
    // shown leaves that part, not the file merged: undone, the file merges whole.
    void aMergeKilledAtABoxIsNotMergedYet()
    {
        QVERIFY(QDir().mkpath(journalfixtures::programFolder(m_platform.dataFolder.value())));
        saveTallyFile(savePath(), {{"1010", "2147483645", "", "", ""}});
        const QString path = m_dir.filePath("kasse2.xlsx");
        const WorkbookPlace austria{1, "Österreich", "", "", "", ""};
        // 1010 reaches the count limit: its box comes after 3000 and before 4000.
        writeWorkbook(
            path, {{"3000", "2", "", "", ""}, {"1010", "5", "", "", ""}, {"4000", "1", "", "", ""}},
            {austria, austria, austria});
        const QString killed = m_dir.filePath("killed");
        QDir(killed).removeRecursively();
        RecordingListener listener;
        listener.onTold = [&] { copyProgramFolder(killed); };
        auto session = start();
        session->setListener(listener);
        session->merge(path);
        QCOMPARE(listener.limits.size(), std::size_t{1});
        QVERIFY(session->wasMerged(path));
        const auto whole = countsOf(session->table().rows());
        QCOMPARE(whole.value("4000||"), 1);
        session.reset();

        m_platform.dataFolder = killed;
        session = start();
        checkAgrees(*session, "start after the kill");
        const auto part = countsOf(session->table().rows());
        QCOMPARE(part.value("3000||"), 2);
        QVERIFY(!part.contains("4000||"));
        QVERIFY(!session->wasMerged(path));
        session->undo();
        QCOMPARE(countsOf(session->table().rows()),
                 (QMap<QString, qint64>{{"1010||", 2147483645}}));
        session->merge(path);
        QCOMPARE(countsOf(session->table().rows()), whole);
        QVERIFY(session->wasMerged(path));
    }

    // Another station's entries on other days keep their days, times and station here: per
    // day and per station the journal says what each counted, after undo and redo too.
    void aMergedJournalKeepsItsStationsDaysAndTimes_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("same run") << false;
        QTest::newRow("undone after a restart") << true;
    }

    void aMergedJournalKeepsItsStationsDaysAndTimes()
    {
        QFETCH(bool, restart);
        const auto other = station("Kasse2", "kasse2");
        other->now = QDateTime(QDate(2026, 11, 20), QTime(10, 0));
        other->session->enter("1010", 10);
        other->now = QDateTime(QDate(2026, 11, 21), QTime(15, 30));
        other->session->enter("3000", 3);
        other->session->takeOneCount(1); // 3000 → 2 on the 21st
        other->now = QDateTime::currentDateTime();
        other->session->enter("4000");

        auto session = start();
        session->enter("1010");
        session->enter("1010");
        session->merge(other->session->journal()->path());
        QCOMPARE(countsOf(session->table().rows()),
                 (QMap<QString, qint64>{{"1010||", 12}, {"3000||", 2}, {"4000||", 1}}));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QMap<QString, qint64> merged{{"Kasse|" + today, 2},
                                           {"Kasse2|2026-11-20", 10},
                                           {"Kasse2|2026-11-21", 2},
                                           {"Kasse2|" + today, 1}};
        qint64 untimed = -1;
        QCOMPARE(perStationAndDay(session->journal()->path(), &untimed), merged);
        QCOMPARE(untimed, 0);
        checkDaysAddUp(*session, "merge");
        checkAgrees(*session, "merge");
        // The time of day comes along: Friday 20 November, 10 o'clock.
        const TimeCounts counts = session->timeCounts(QDate(2026, 11, 20), QDate(2026, 11, 20));
        QCOMPARE(counts.perWeekdayHour[4][10], 10);

        if (restart) {
            session.reset();
            session = start();
        }
        session->undo();
        QCOMPARE(perStationAndDay(session->journal()->path(), &untimed),
                 (QMap<QString, qint64>{{"Kasse|" + today, 2}}));
        checkDaysAddUp(*session, "undo of the merge");
        session->redo();
        QCOMPARE(perStationAndDay(session->journal()->path(), &untimed), merged);
        checkDaysAddUp(*session, "redo of the merge");
        checkAgrees(*session, "redo of the merge");
    }

    // A tally file saved at a station is its save file at one of its changes: merged with that
    // station's journal, before or after it, each visitor counts once.
    void aStationsTallyFileAndJournalCountOnce_data()
    {
        QTest::addColumn<bool>("fileFirst");
        QTest::newRow("tally file, then journal") << true;
        QTest::newRow("journal, then tally file") << false;
    }

    void aStationsTallyFileAndJournalCountOnce()
    {
        QFETCH(bool, fileFirst);
        const auto other = station("Kasse2", "kasse2");
        other->session->enter("1010", 4);
        other->session->enter("3000");
        other->session->enter("3000");
        const QString file = m_dir.filePath("kasse2.plz");
        QFile::remove(file);
        QVERIFY(QFile::copy(other->session->autosavePath(false), file));
        other->session->enter("4000"); // after the file was saved

        auto session = start();
        session->enter("8000");
        const QString journal = other->session->journal()->path();
        session->merge(fileFirst ? file : journal);
        session->merge(fileFirst ? journal : file);
        QVERIFY2(session->lastNote().text.contains(fileFirst ? QString("zusammengeführte PLZ-Datei")
                                                             : "bereits zusammengeführt"),
                 qPrintable(session->lastNote().text));
        const QMap<QString, qint64> once{
            {"8000||", 1}, {"1010||", 4}, {"3000||", 2}, {"4000||", 1}};
        QCOMPARE(countsOf(session->table().rows()), once);
        checkAgrees(*session, "both merged");
        // Neither counts again, after a restart too.
        session.reset();
        session = start();
        session->merge(file);
        session->merge(journal);
        QCOMPARE(countsOf(session->table().rows()), once);
    }

    // A merge undone (or undone and redone) at one station takes nothing from the station it
    // came from when that one merges back.
    void aStationThatUndidAMergeTakesNothingAway_data()
    {
        QTest::addColumn<QStringList>("atB"); // what B does after merging A's journal
        QTest::newRow("undo") << QStringList{"undo"};
        QTest::newRow("undo after a restart") << QStringList{"restart", "undo"};
        QTest::newRow("undo and redo") << QStringList{"undo", "redo"};
        QTest::newRow("undo, redo, undo") << QStringList{"undo", "redo", "restart", "undo"};
    }

    void aStationThatUndidAMergeTakesNothingAway()
    {
        QFETCH(QStringList, atB);
        auto a = start();
        for (int entry = 0; entry < 5; ++entry)
            a->enter("10115");
        auto b = station("Kasse B", "kasseb");
        b->session->enter("8000");
        b->session->merge(a->journal()->path());
        QCOMPARE(b->session->table().totalCount(), 6);
        for (const QString &step : atB) {
            if (step == "restart") {
                b->session.reset();
                b->session = journalfixtures::sessionWithJournal(b->platform, "Kasse B");
                b->session->restore();
            } else if (step == "undo") {
                b->session->undo();
            } else {
                b->session->redo();
            }
        }
        a->merge(b->session->journal()->path());
        QCOMPARE(countsOf(a->table().rows()),
                 (QMap<QString, qint64>{{"10115||", 5}, {"8000||", 1}}));
        checkAgrees(*a, "merged back");
    }

    // Counts of another station's journal are checked as an import's are: what no import
    // would take is skipped and said, what the table cannot hold is not recorded as held,
    // and an undo after a restart takes back exactly what the merge did.
    void aMergedJournalsCountsAreChecked_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<QStringList>("merged"); // "code|lat|lon|count" after the merge
        QTest::addColumn<bool>("skipped");
        QTest::newRow("more taken away than held")
            << "1010" << qint64(-1000) << QStringList{} << false;
        QTest::newRow("up to the 32-bit limit")
            << "1010" << qint64(2147483647) << QStringList{"1010|||2147483647"} << false;
        QTest::newRow("beyond the 32-bit range")
            << "1010" << qint64(2147483648) << QStringList{"1010|||5"} << true;
        QTest::newRow("near the 64-bit limit")
            << "1010" << qint64(9223372036854775807) << QStringList{"1010|||5"} << true;
        QTest::newRow("the lowest 64-bit number")
            << "1010" << std::numeric_limits<qint64>::min() << QStringList{"1010|||5"} << true;
        QTest::newRow("a code of 21 characters")
            << "123456789012345678901" << qint64(3) << QStringList{"1010|||5"} << true;
        QTest::newRow("a code of a megabyte")
            << QString(1 << 20, '7') << qint64(1) << QStringList{"1010|||5"} << true;
        QTest::newRow("a joined code with a part too long")
            << "1010,123456789012345678901" << qint64(1) << QStringList{"1010|||5"} << true;
        QTest::newRow("codes of one place")
            << "1010,1020" << qint64(2) << QStringList{"1010,1020|||7"} << false;
    }

    void aMergedJournalsCountsAreChecked()
    {
        QFETCH(QString, code);
        QFETCH(qint64, delta);
        QFETCH(QStringList, merged);
        QFETCH(bool, skipped);
        QString journal;
        {
            auto other = station("Kasse2", "kasse2");
            other->session->enter("4000");
            journal = other->session->journal()->path();
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "edit");
            db.setDatabaseName(journal);
            QVERIFY(db.open());
            QSqlQuery query(db);
            query.prepare("UPDATE counts SET code = ?, delta = ?");
            query.addBindValue(code);
            query.addBindValue(delta);
            QVERIFY(query.exec());
        }
        QSqlDatabase::removeDatabase("edit");

        auto session = start();
        session->enter("1010", 5);
        session->merge(journal);
        QStringList counts;
        const auto held = countsOf(session->table().rows());
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            counts << it.key() + '|' + QString::number(it.value());
        QCOMPARE(counts, merged);
        QCOMPARE(session->lastNote().text.contains("ungültige Zählungen übersprungen"), skipped);
        checkAgrees(*session, "merge");
        if (skipped)
            return; // nothing merged: no step to take back
        session.reset();
        session = start();
        session->undo();
        QCOMPARE(countsOf(session->table().rows()), (QMap<QString, qint64>{{"1010||", 5}}));
        checkAgrees(*session, "undo after a restart");
    }

    // A merged code counts in the row of its place, as an entry of it would: the place's row
    // never splits, and the next Enter counts once.
    void aMergedCodeJoinsItsPlacesRow_data()
    {
        QTest::addColumn<QString>("merged");
        QTest::newRow("a code the row holds") << "10115";
        QTest::newRow("another code of the row's place") << "10117";
    }

    void aMergedCodeJoinsItsPlacesRow()
    {
        QFETCH(QString, merged);
        const QString program = m_dir.filePath("program/");
        QVERIFY(writeCountryFixtures(program));
        TallySession session(program, m_platform);
        session.openJournal("Kasse");
        session.restore();
        session.enter("10115");
        if (merged == "10115")
            session.enter("10117");
        QCOMPARE(session.table().size(), 1);
        const TallyRow place = session.table().row(0);
        const QString file = m_dir.filePath("kasse2.plz");
        saveTallyFile(file, {{merged, "2", "", place.Lat, place.Lon}});
        session.merge(file);
        QCOMPARE(session.table().size(), 1);
        QCOMPARE(session.table().row(0).PLZ, QString("10115,10117"));
        const qint64 before = session.table().totalCount();
        session.enter("10115");
        QCOMPARE(session.table().size(), 1);
        QCOMPARE(session.table().totalCount(), before + 1);
        checkAgrees(session, "merge and entry");
    }

    // An open taken back, after a restart too, leaves the per-day counts the table's.
    void anUndoneOpenLeavesTheDaysTheTables_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("same run") << false;
        QTest::newRow("after a restart") << true;
    }

    void anUndoneOpenLeavesTheDaysTheTables()
    {
        QFETCH(bool, restart);
        const QString file = m_dir.filePath("trunc.plz");
        saveTallyFile(file, {{"3000", "15", "", "", ""}});
        auto session = start();
        session->enter("1010", 40);
        session->openFile(file);
        session->enter("20095");
        if (restart) {
            session.reset();
            session = start();
        }
        session->undo();
        session->undo();
        QCOMPARE(countsOf(session->table().rows()), (QMap<QString, qint64>{{"1010||", 40}}));
        checkDaysAddUp(*session, "open undone");
        // Other tools' per-day query of the view says the same.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "view");
            db.setDatabaseName(session->journal()->path());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("SELECT SUM(count_change) FROM journal_lines WHERE timed = 1"));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toLongLong(), 40);
        }
        QSqlDatabase::removeDatabase("view");
        // Done again, the days and the counts without a time add up to the opened table.
        session->redo();
        QCOMPARE(session->table().totalCount(), 15);
        const TimeCounts counts = session->timeCounts(QDate(2026, 1, 1), QDate::currentDate());
        qint64 all = counts.withoutTime;
        for (const DayCount &day : counts.perDay)
            all += day.entries;
        QCOMPARE(all, 15);
    }

    // A running station's journal keeps its latest changes in its write-ahead log: copied with
    // it, it merges; copied without it, the merge says why not.
    void aRunningStationsJournalIsReadWithItsLog()
    {
        const auto other = station("Kasse2", "kasse2");
        other->session->enter("1010", 4);
        other->session->enter("3000");
        const QString journal = other->session->journal()->path();
        QVERIFY(QFileInfo::exists(journal + "-wal"));
        const QString copied = m_dir.filePath("copy");
        QDir(copied).removeRecursively();
        QVERIFY(QDir().mkpath(copied + "/alone"));
        QVERIFY(QFile::copy(journal, copied + "/journal.sqlite"));
        QVERIFY(QFile::copy(journal + "-wal", copied + "/journal.sqlite-wal"));
        QVERIFY(QFile::copy(journal, copied + "/alone/journal.sqlite"));

        auto session = start();
        try {
            session->merge(copied + "/alone/journal.sqlite");
            QFAIL("a journal without its log merged");
        } catch (const FileError &error) {
            QVERIFY2(error.text().contains("journal.sqlite-wal") &&
                         error.text().contains("nichts wurde zusammengeführt"),
                     qPrintable(error.text()));
        }
        QCOMPARE(session->table().totalCount(), 0);
        session->merge(copied + "/journal.sqlite");
        QCOMPARE(countsOf(session->table().rows()),
                 (QMap<QString, qint64>{{"1010||", 4}, {"3000||", 1}}));
        // The copy was read, not changed.
        QVERIFY(QFileInfo::exists(copied + "/journal.sqlite-wal"));
        checkAgrees(*session, "merge of a running journal");
    }

    // Without a journal that records, the same file merged twice in one run counts once, and
    // the line says that this holds only for the run.
    void withoutARecordingJournalAMergeCountsOnceInTheRun_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("tally file") << "plz";
        QTest::newRow("workbook") << "xlsx";
        QTest::newRow("journal") << "journal";
    }

    void withoutARecordingJournalAMergeCountsOnceInTheRun()
    {
        QFETCH(QString, kind);
        const QString path = mergeSource(kind);
        {
            auto session = start();
            session->enter("1010");
        }
        const QString journal =
            journalfixtures::programFolder(m_platform.dataFolder.value()) + "journal.sqlite";
        QVERIFY(QFile::setPermissions(journal, QFile::ReadOwner));
        auto session = start();
        QVERIFY(!session->journal()->isWriting());
        session->merge(path);
        QVERIFY2(session->lastNote().text.contains("bis zum Programmende"),
                 qPrintable(session->lastNote().text));
        const QMap<QString, qint64> merged{{"1010||", 5}, {"3000||", 2}};
        QCOMPARE(countsOf(session->table().rows()), merged);
        session->merge(path);
        QVERIFY2(session->lastNote().text.contains("bereits zusammengeführt"),
                 qPrintable(session->lastNote().text));
        QCOMPARE(countsOf(session->table().rows()), merged);
        QVERIFY(QFile::setPermissions(journal, QFile::ReadOwner | QFile::WriteOwner));
    }

    // A journal that another program holds keeps the counter waiting a moment only: counting
    // goes on, the line says why in German, and once the journal is free again the next
    // change records what was missed.
    void aJournalHeldByAnotherProgramIsWrittenLater()
    {
        auto session = start();
        session->enter("1010");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "holder");
            db.setDatabaseName(session->journal()->path());
            QVERIFY(db.open());
            QSqlQuery hold(db);
            QVERIFY(hold.exec("BEGIN EXCLUSIVE"));
            QVERIFY(hold.exec("INSERT INTO undo_steps (step) VALUES (0)"));
            session->enter("8000");
            const QString said = session->lastNote().text;
            QVERIFY2(said.contains("von einem anderen Programm benutzt") &&
                         !said.contains("locked"),
                     qPrintable(said));
            session->enter("1010");
            QVERIFY(session->journal()->isWriting());
            QVERIFY(hold.exec("ROLLBACK"));
        }
        QSqlDatabase::removeDatabase("holder");
        QCOMPARE(countsOf(session->table().rows()),
                 (QMap<QString, qint64>{{"1010||", 2}, {"8000||", 1}}));
        // Tried again after a pause, not at every Enter.
        QTest::qWait(2100);
        session->enter("3000");
        checkAgrees(*session, "once the journal is free again");
        session.reset();
        auto next = start();
        checkAgrees(*next, "restart");
    }

    // A merge whose save went through but whose "done" was never written (a kill at that
    // moment, made here by a journal that refuses it) is finished by the next start, and what
    // it merged is known with it: merged again, it adds nothing.
    void aMergeCutShortAfterItsSaveIsNotMergedAgain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("tally file") << "plz";
        QTest::newRow("workbook") << "xlsx";
        QTest::newRow("journal") << "journal";
    }

    void aMergeCutShortAfterItsSaveIsNotMergedAgain()
    {
        QFETCH(QString, kind);
        const QString path = mergeSource(kind);
        auto session = start();
        session->enter("1010");
        QVERIFY(QSqlQuery(journalConnection())
                    .exec("CREATE TRIGGER cut BEFORE UPDATE OF state ON changes "
                          "BEGIN SELECT RAISE(ABORT, 'cut'); END"));
        session->merge(path);
        const QMap<QString, qint64> merged{{"1010||", 5}, {"3000||", 2}};
        QCOMPARE(countsOf(session->table().rows()), merged);
        QVERIFY(!session->journal()->isWriting());
        session.reset();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "uncut");
            db.setDatabaseName(journalfixtures::programFolder(m_platform.dataFolder.value()) +
                               "journal.sqlite");
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("DROP TRIGGER cut"));
        }
        QSqlDatabase::removeDatabase("uncut");

        session = start();
        checkAgrees(*session, "start after the cut");
        QCOMPARE(countsOf(session->table().rows()), merged);
        session->merge(path);
        QVERIFY2(session->lastNote().text.contains("bereits zusammengeführt"),
                 qPrintable(session->lastNote().text));
        QCOMPARE(countsOf(session->table().rows()), merged);
    }

    void aSaveFileSetAsideStartsTheJournalAnew()
    {
        {
            auto session = start();
            session->enter("1010");
        }
        // Something else than a file stands where the save file was.
        QVERIFY(QFile::remove(savePath()));
        QVERIFY(QDir().mkpath(savePath()));
        auto session = start();
        QVERIFY(!session->setAsideUnreadable().isEmpty());
        session->enter("8000");
        checkAgrees(*session, "after setting the save file aside");
    }

    void aDamagedJournalIsToldOnTheLineOnce()
    {
        QVERIFY(QDir().mkpath(m_dir.filePath("data/Quarnet/Brivola")));
        QFile journal(m_dir.filePath("data/Quarnet/Brivola/journal.sqlite"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write("SQLite format 3\0 but nothing after it");
        journal.close();
        auto session = start();
        QVERIFY(session->lastNote().text.contains("beschädigt"));
        QVERIFY(session->lastNote().isWarning);
        session->enter("1010");
        QVERIFY(!session->lastNote().text.contains("beschädigt"));
        checkAgrees(*session, "new journal");
    }
};

QTEST_GUILESS_MAIN(SessionJournalTest)
#include "tst_sessionjournal.moc"
