// The journal on its own: count changes between tables, the order of its writes around the save,
// the start's check of the save file, a damaged or read-only journal, per-day counts and the view
// that other tools read.
#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "io/TallyFile.h"
#include "journal/CodeChange.h"
#include "journal/Journal.h"
#include "journal/JournalSchema.h"

namespace {

using Rows = std::vector<TallyRow>;

// Fills the third field with a fixed "1" and leaves the place empty unless lat and lon are given,
// so rows made here differ only in code, count and place.
TallyRow row(const QString &code, int count, const QString &lat = {}, const QString &lon = {})
{
    return {code, QString::number(count), "1", lat, lon};
}

// Counts by row key, for comparing tables whatever their order and percentages.
QMap<QString, qint64> countsOf(const Rows &rows)
{
    // Rows with the same code and place add up under one key "code|lat|lon". A count that is not a
    // number reads as 0 through toLongLong.
    QMap<QString, qint64> counts;
    for (const TallyRow &each : rows)
        counts[each.PLZ + '|' + each.Lat + '|' + each.Lon] += each.Anzahl.toLongLong();
    // Zero totals are dropped, so a row brought to 0 compares equal to a row that is gone. The
    // "count no number" case relies on this: its "x" row counts as absent.
    counts.removeIf([](auto entry) { return entry.value() == 0; });
    return counts;
}

// Sums the journal's changes under the same "code|lat|lon" key as the rows version. Zero totals
// are kept here, so a zero sum still shows in a comparison.
QMap<QString, qint64> countsOf(const std::vector<CodeChange> &sums)
{
    QMap<QString, qint64> counts;
    for (const CodeChange &each : sums)
        counts[each.code + '|' + each.lat + '|' + each.lon] += each.delta;
    return counts;
}

// A clock the test moves by hand.
struct Clock
{
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(9, 30)); // a Monday
    // The lambda captures this, so the Clock must outlive every Journal given the function.
    // Setting now later changes the time of all changes recorded after that.
    Journal::Clock function()
    {
        return [this] { return now; };
    }
};

} // namespace

class JournalTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a table before, a table after and how many changes countChanges must find.
    // "resorted, percentages new" expects 0 because only counts per code and place matter.
    // "cleared" expects 2, one per removed row.
    void changesLeadFromOneTableToTheOther_data()
    {
        QTest::addColumn<Rows>("before");
        QTest::addColumn<Rows>("after");
        QTest::addColumn<int>("changed");
        QTest::newRow("entry in a row")
            << Rows{row("1010", 2), row("8000", 1)} << Rows{row("1010", 3), row("8000", 1)} << 1;
        QTest::newRow("new row") << Rows{row("1010", 2)} << Rows{row("1010", 2), row("8000", 1)}
                                 << 1;
        QTest::newRow("row removed")
            << Rows{row("1010", 2), row("8000", 4)} << Rows{row("1010", 2)} << 1;
        QTest::newRow("cleared") << Rows{row("1010", 2), row("8000", 4)} << Rows{} << 2;
        QTest::newRow("same code, two places")
            << Rows{row("1,2", 1, "47.1", "9.1"), row("1,2", 1, "47.2", "9.2")}
            << Rows{row("1,2", 1, "47.1", "9.1"), row("1,2", 5, "47.2", "9.2")} << 1;
        QTest::newRow("resorted, percentages new")
            << Rows{row("1010", 2), row("8000", 4)}
            << Rows{{"8000", "4", "66.7", "", ""}, {"1010", "2", "33.3", "", ""}} << 0;
        QTest::newRow("count no number")
            << Rows{{"1010", "x", "", "", ""}} << Rows{{"1010", "1", "", "", ""}} << 1;
    }

    void changesLeadFromOneTableToTheOther()
    {
        QFETCH(Rows, before);
        QFETCH(Rows, after);
        QFETCH(int, changed);
        // Applying the changes with factor 1 must lead from before to after, and with -1 from
        // after back to before. countsOf keeps the comparison blind to order and percentages.
        const auto changes = countChanges(before, after);
        QCOMPARE(int(changes.size()), changed);
        QCOMPARE(countsOf(applyChanges(before, changes, 1)), countsOf(after));
        QCOMPARE(countsOf(applyChanges(after, changes, -1)), countsOf(before));
    }

    // A change counts only after begin is followed by saved. The one followed by notSaved leaves
    // no trace in sums.
    void aChangeCountsOnlyOnceItsSaveWentThrough()
    {
        QTemporaryDir folder;
        Journal journal(folder.filePath("j.sqlite"), "Kasse 1");
        QVERIFY(journal.isWriting());
        // A journal created fresh has nothing to tell.
        QCOMPARE(journal.takeNotice(), QString());
        journal.begin(ChangeKind::Entry, {{"1010", "AT", "Wien", "48.2", "16.3", 1}}, "a", "E");
        journal.saved();
        journal.begin(ChangeKind::Entry, {{"8000", "CH", "Zürich", "", "", 1}}, "b", "E");
        journal.notSaved();
        QCOMPARE(countsOf(journal.sums()), (QMap<QString, qint64>{{"1010|48.2|16.3", 1}}));
        // The new file is readable and writable only by its owner, with no group or other bits.
        QCOMPARE(QFile::permissions(folder.filePath("j.sqlite")),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    // A kill between the journal's two writes: the save file decides which side the change is on.
    void startFinishesOrDropsAPendingChange_data()
    {
        // Selects which table the save file holds at the restart: the one the pending change leads
        // to, or the one before it.
        QTest::addColumn<bool>("fileWritten");
        QTest::newRow("killed after the save") << true;
        QTest::newRow("killed before the save") << false;
    }

    void startFinishesOrDropsAPendingChange()
    {
        QFETCH(bool, fileWritten);
        QTemporaryDir folder;
        const QString path = folder.filePath("j.sqlite");
        const Rows first{row("1010", 1)};
        const Rows second{row("1010", 2)};
        // Leaves a saved entry to first and a second entry to second, begun but never told saved
        // or notSaved.
        writeEntries(path, first, second, true);
        const Rows &file = fileWritten ? second : first;
        Journal journal(path, "Kasse");
        journal.checkSaveFile(file, encodeTallyFile(file));
        QCOMPARE(countsOf(journal.sums()), countsOf(file));
        // When the file matches the pending change, that change becomes done and is a second
        // "entry". Otherwise it is dropped, leaving only the first. The leading "from-save-file"
        // comes from writeEntries' check of the empty file.
        const QStringList kinds = fileWritten ? QStringList{"from-save-file", "entry", "entry"}
                                              : QStringList{"from-save-file", "entry"};
        QCOMPARE(kindsIn(path), kinds);
        // The step taken stays one undo can take back after the restart.
        QVERIFY(journal.earlierUndo().has_value());
    }

    void aSaveFileOtherThanExpectedIsTakenAsItIs()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("j.sqlite");
        const Rows saved{row("1010", 3), row("8000", 1)};
        {
            Journal journal(path, "Kasse");
            // An empty table and no bytes: the empty save file of a new journal.
            journal.checkSaveFile({}, {});
            // The third argument is the save file's bytes that this change leads to; the journal
            // keeps a digest of them as what it expects next.
            journal.begin(ChangeKind::Entry, countChanges({}, saved), encodeTallyFile(saved), "E");
            journal.saved();
        }
        // An older copy put back by hand.
        const Rows older{row("1010", 1), row("9999", 2)};
        Journal journal(path, "Kasse");
        // The file matches no expected digest, so the journal records a "from-save-file" step that
        // moves its sums to this file's counts.
        journal.checkSaveFile(older, encodeTallyFile(older));
        QCOMPARE(countsOf(journal.sums()), countsOf(older));
        QCOMPARE(kindsIn(path).last(), "from-save-file");
        // The steps before lead to another table: undo does not reach them.
        QVERIFY(!journal.earlierUndo());
        // The same file at the next start is what the journal expects: nothing new.
        const int changes = kindsIn(path).size();
        Journal again(path, "Kasse");
        again.checkSaveFile(older, encodeTallyFile(older));
        QCOMPARE(kindsIn(path).size(), changes);
    }

    // Journals of earlier versions kept the MD5 of the save file each change leads to: a start
    // still reads them, and takes neither an expected file for another nor the reverse.
    void anEarlierJournalsDigestsAreStillRead_data()
    {
        // killedBeforeDone leaves the second entry pending. expectedFile picks whether the save
        // file is the table the last done change leads to.
        QTest::addColumn<bool>("killedBeforeDone");
        QTest::addColumn<bool>("expectedFile");
        QTest::addColumn<QStringList>("kinds");
        // The first step takes the empty save file of a new journal.
        QTest::newRow("the file it expects")
            << false << true << QStringList{"from-save-file", "entry"};
        QTest::newRow("another file")
            << false << false << QStringList{"from-save-file", "entry", "from-save-file"};
        QTest::newRow("killed after the save")
            << true << true << QStringList{"from-save-file", "entry", "entry"};
    }

    void anEarlierJournalsDigestsAreStillRead()
    {
        QFETCH(bool, killedBeforeDone);
        QFETCH(bool, expectedFile);
        QFETCH(QStringList, kinds);
        QTemporaryDir folder;
        const QString path = folder.filePath("j.sqlite");
        const Rows first{row("1010", 1)};
        const Rows second{row("1010", 2)};
        writeEntries(path, first, second, killedBeforeDone);
        // Rewrites each stored digest as the hex MD5 of the same bytes, so the journal looks as
        // one written with MD5 digests would.
        QVERIFY(execIn(path, "UPDATE changes SET expected = '" + md5Of(first) +
                                 "' WHERE expected = '" +
                                 Journal::saveDigest(encodeTallyFile(first)) + "'"));
        QVERIFY(execIn(path, "UPDATE changes SET expected = '" + md5Of(second) +
                                 "' WHERE expected = '" +
                                 Journal::saveDigest(encodeTallyFile(second)) + "'"));
        // A killed run shows the pending change's table. Otherwise the file is either the one
        // expected or a table no change leads to.
        const Rows file = killedBeforeDone ? second : expectedFile ? first : Rows{row("8000", 4)};
        Journal journal(path, "Kasse");
        journal.checkSaveFile(file, encodeTallyFile(file));
        QCOMPARE(kindsIn(path), kinds);
        QCOMPARE(countsOf(journal.sums()), countsOf(file));
    }

    void aDamagedJournalIsKeptAsideAndANewOneStarted()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("j.sqlite");
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' cannot be read as an SQLite database.
        garbage.write(QByteArray(8192, 'x'));
        garbage.close();
        Journal journal(path, "Kasse");
        QVERIFY(journal.isWriting());
        const QString notice = journal.takeNotice();
        QVERIFY2(notice.contains("beschädigt"), qPrintable(notice));
        QCOMPARE(journal.takeNotice(), QString()); // said once
        // The damaged file is moved aside under a name with a suffix, not deleted. Its size shows
        // all 8192 bytes were kept.
        const QStringList aside =
            QDir(folder.path()).entryList({"j.sqlite.beschädigt-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(QFileInfo(folder.filePath(aside[0])).size(), 8192);
        journal.begin(ChangeKind::Entry, {{"1010", "AT", "", "", "", 1}}, "a", "E");
        journal.saved();
        // The new journal records the change made after it started.
        QCOMPARE(journal.sums().size(), std::size_t(1));
    }

    void aReadOnlyJournalRecordsNothingAndSaysSoOnce()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("j.sqlite");
        {
            Journal journal(path, "Kasse");
            journal.begin(ChangeKind::Entry, {{"1010", "AT", "", "", "", 1}}, "a", "E");
            journal.saved();
        }
        // Leaves only the owner's read bit, so the journal cannot write the file.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        Journal journal(path, "Kasse");
        QVERIFY(!journal.isWriting());
        QVERIFY(journal.takeNotice().contains("schreibgeschützt"));
        QCOMPARE(journal.takeNotice(), QString());
        // This change is not recorded: sums still hold the one change from before, and no second
        // notice follows.
        journal.begin(ChangeKind::Entry, {{"8000", "CH", "", "", "", 1}}, "b", "E");
        journal.saved();
        QCOMPARE(journal.sums().size(), std::size_t(1)); // still readable
        QCOMPARE(journal.takeNotice(), QString());
    }

    void countsPerDayHourAndCountry()
    {
        QTemporaryDir folder;
        Clock clock;
        Journal journal(folder.filePath("j.sqlite"), "Kasse", clock.function());
        // Records one change of the given kind, then tells it saved. The code's bytes stand as the
        // save file.
        const auto record = [&](ChangeKind kind, const QString &code, const QString &country,
                                qint64 delta) {
            journal.begin(kind, {{code, country, "", "", "", delta}}, code.toUtf8(), "x");
            journal.saved();
        };
        // The 7 counted here carry no time, like the 50 opened below. That makes withoutTime 7 +
        // 50 = 57.
        journal.checkSaveFile({row("5000", 7)}, "start"); // counted before the journal: no time
        record(ChangeKind::Entry, "1010", "AT", 1);       // Mon 09:30
        record(ChangeKind::Entry, "8000", "CH", 1);
        clock.now = clock.now.addSecs(3600 * 5); // Mon 14:30
        record(ChangeKind::Import, "1010", "AT", 10);
        record(ChangeKind::Open, "4000", "DE", 50); // an opened file has no time either
        clock.now = clock.now.addDays(2);           // Wed 14:30
        record(ChangeKind::RemoveOne, "1010", "AT", -1);
        clock.now = clock.now.addDays(7); // outside the range
        record(ChangeKind::Entry, "1010", "AT", 1);

        // The range spans the seven days from the clock's Monday, so the last entry, nine days on,
        // is left out.
        const TimeCounts counts = journal.timeCounts(QDate(2026, 12, 14), QDate(2026, 12, 20));
        const QDate monday(2026, 12, 14);
        // Ordered by day, then country. Monday AT is the entry 1 plus the import 10 = 11, and
        // Monday CH is 1. Wednesday AT is the removal, −1.
        const std::vector<DayCount> expected{
            {monday, "AT", 11}, {monday, "CH", 1}, {monday.addDays(2), "AT", -1}};
        QCOMPARE(counts.perDay, expected);
        // Indexes are weekday then hour, Monday being 0. Hour 9 holds the two Monday entries (AT
        // 1, CH 1), and hour 14 holds the import of 10. The open at the same hour adds nothing
        // because it has no time.
        QCOMPARE(counts.perWeekdayHour[0][9], 2);
        QCOMPARE(counts.perWeekdayHour[0][14], 10);
        QCOMPARE(counts.perWeekdayHour[2][14], -1);
        QCOMPARE(counts.withoutTime, 57);
        QCOMPARE(counts.from, monday);
    }

    // A journal written before the per-day counts had their indexes gets them at its next open;
    // its counts read through them are those it gave before.
    void anOlderJournalGetsTheDayIndexesAtOpen()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("j.sqlite");
        Clock clock;
        TimeCounts before;
        {
            Journal journal(path, "Kasse", clock.function());
            journal.checkSaveFile({row("5000", 7)}, "start"); // no time
            // Forty entries 20 hours apart spread over many days. Every third one, day 0, 3, 6 and
            // so on, is for DE and the rest are for AT.
            for (int day = 0; day < 40; ++day) {
                clock.now = clock.now.addSecs(3600 * 20);
                journal.begin(ChangeKind::Entry, {{"1010", day % 3 ? "AT" : "DE", "", "", "", 1}},
                              QByteArray::number(day), "x");
                journal.saved();
            }
            before = journal.timeCounts(QDate(2026, 12, 20), QDate(2027, 1, 3));
        }
        QVERIFY(before.perDay.size() > 10);
        QCOMPARE(before.withoutTime, 7);
        const QStringList dayIndexes{"changes_by_day", "untimed_changes"};
        // An empty answer means both drops ran (no "failed:" entry) and neither index is left.
        QCOMPARE(indexesIn(path, "DROP INDEX changes_by_day; DROP INDEX untimed_changes"),
                 QStringList());
        {
            Journal journal(path, "Kasse", clock.function());
            QVERIFY(journal.isWriting());
            const TimeCounts after = journal.timeCounts(QDate(2026, 12, 20), QDate(2027, 1, 3));
            QCOMPARE(after.perDay, before.perDay);
            QCOMPARE(after.withoutTime, before.withoutTime);
            QCOMPARE(after.perWeekdayHour, before.perWeekdayHour);
        }
        // After the reopen both indexes exist again. They come back in name order, which matches
        // dayIndexes.
        QCOMPARE(indexesIn(path), dayIndexes);
    }

    // A journal of the first version (no version kept) is brought to this one at its open,
    // its changes kept; one of a newer version is read, never written, and that is said.
    void aJournalIsMigratedStepwiseOrLeftWhenNewer_data()
    {
        // The number written as the file's user_version. 0 and the current version must stay
        // writable, and a newer one must not.
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("writing");
        QTest::newRow("first version, none kept") << 0 << true;
        QTest::newRow("this version") << 2 << true;
        QTest::newRow("a newer version") << 3 << false;
    }

    void aJournalIsMigratedStepwiseOrLeftWhenNewer()
    {
        QFETCH(int, version);
        QFETCH(bool, writing);
        QTemporaryDir folder;
        const QString path = folder.filePath("j.sqlite");
        {
            // The journal is built by hand: the base schema, then the first migration only for
            // version 2 or more. After that come one done change, its count row and the version
            // number.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            for (const QString &statement : journalSchema())
                QVERIFY(query.exec(statement));
            const std::vector<QStringList> migrations = journalMigrations();
            if (version >= 2)
                for (const QString &statement : migrations.front())
                    QVERIFY(query.exec(statement));
            QVERIFY(query.exec(
                "INSERT INTO changes (uid, step, kind, at, day, hour, weekday, timed, station, "
                "what, reverts, expected, state) VALUES ('u1', 1, 'entry', "
                "'2026-12-14T09:30:00+01:00', '2026-12-14', 9, 0, 1, 'Kasse', 'x', NULL, "
                "'crc32:0:0', 'done')"));
            QVERIFY(query.exec("INSERT INTO counts VALUES (1, '1010', 'AT', '', '', '', 3)"));
            // For the first version the user_version is set to 0, the value SQLite reports when
            // none was ever set.
            QVERIFY(query.exec(QString("PRAGMA user_version = %1").arg(version)));
        }
        // removeDatabase comes after the block so that no QSqlDatabase object still uses the "old"
        // connection when it is removed.
        QSqlDatabase::removeDatabase("old");
        // The file's bytes before the journal opens it. Used below to show that a newer journal is
        // left byte for byte as it was. It is empty if the file cannot be read.
        const QByteArray bytes = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        {
            Journal journal(path, "Kasse");
            QCOMPARE(journal.isWriting(), writing);
            // The count row written by hand is read back whatever the version, with empty place
            // fields giving the key "1010||".
            QCOMPARE(countsOf(journal.sums()), (QMap<QString, qint64>{{"1010||", 3}}));
            QCOMPARE(journal.takeNotice().contains("neueren Version"), !writing);
        }
        int kept = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "read");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("PRAGMA user_version") && query.next());
            kept = query.value(0).toInt();
            // A merged change's origin has its column now.
            QVERIFY(query.exec("SELECT origin, origin_expected FROM changes"));
        }
        QSqlDatabase::removeDatabase("read");
        // A writable journal ends at journalSchemaVersion. A newer one keeps the number it had.
        QCOMPARE(kept, writing ? journalSchemaVersion : version);
        if (!writing) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes);
        }
    }

    void otherToolsReadTheView()
    {
        QTemporaryDir folder;
        Clock clock;
        {
            Journal journal(folder.filePath("j.sqlite"), "Kasse 2", clock.function());
            journal.begin(ChangeKind::Entry, {{"1010", "AT", "Wien", "48.2", "16.3", 1}}, "a", "E");
            journal.saved();
            // Begun but neither saved nor notSaved before the journal goes out of scope.
            journal.begin(ChangeKind::Entry, {{"8000", "CH", "Zürich", "", "", 1}}, "b", "E");
            // never saved: not in the view
        }
        QStringList lines;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reader");
            db.setDatabaseName(folder.filePath("j.sqlite"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            // journal_lines is read as a plain table through a separate connection. Each row's
            // seven columns are joined with ';' for a single comparison.
            QVERIFY(query.exec("SELECT time, code, place, country, count_change, station, kind "
                               "FROM journal_lines"));
            while (query.next()) {
                QStringList fields;
                for (int i = 0; i < 7; ++i)
                    fields << query.value(i).toString();
                lines << fields.join(';');
            }
        }
        QSqlDatabase::removeDatabase("reader");
        // Everything after the first 19 characters of the ISO date and time is the UTC offset
        // text. The expected time then matches in any time zone the test runs in.
        const QString offset =
            clock.now.toOffsetFromUtc(clock.now.offsetFromUtc()).toString(Qt::ISODate).mid(19);
        QCOMPARE(lines,
                 QStringList{"2026-12-14T09:30:00" + offset + ";1010;Wien;AT;1;Kasse 2;entry"});
    }

private:
    // The indexes of the per-day counts that the journal at `path` has, after `drop` (statements
    // separated by "; ") ran on it.
    static QStringList indexesIn(const QString &path, const QString &drop = QString())
    {
        QStringList names;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "indexes");
            db.setDatabaseName(path);
            db.open();
            QSqlQuery query(db);
            // A statement that fails is listed as "failed: …" in the result, so a failed drop
            // cannot pass as a missing index.
            for (const QString &statement : drop.split("; ", Qt::SkipEmptyParts))
                if (!query.exec(statement))
                    names << "failed: " + statement;
            // Only the two per-day indexes are looked for, sorted by name so the list compares in
            // a fixed order.
            query.exec("SELECT name FROM sqlite_master WHERE type = 'index' AND name IN "
                       "('changes_by_day', 'untimed_changes') ORDER BY name");
            while (query.next())
                names << query.value(0).toString();
        }
        QSqlDatabase::removeDatabase("indexes");
        return names;
    }
    // A new journal at `path` with an entry that leads to `first`, saved; with `killed`, one
    // more that leads to `second`, killed before its save was told.
    static void writeEntries(const QString &path, const Rows &first, const Rows &second,
                             bool killed)
    {
        Journal journal(path, "Kasse");
        // Checking an empty save file first makes the journal's first done change a
        // "from-save-file" step, before the entries.
        journal.checkSaveFile({}, {});
        journal.begin(ChangeKind::Entry, countChanges({}, first), encodeTallyFile(first), "E");
        journal.saved();
        // With killed, the second change is begun and told neither saved nor notSaved, as after a
        // kill between the journal's two writes.
        if (killed)
            journal.begin(ChangeKind::Entry, countChanges(first, second), encodeTallyFile(second),
                          "E");
    }

    static bool execIn(const QString &path, const QString &sql)
    {
        bool done = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "exec");
            db.setDatabaseName(path);
            // False if the file cannot be opened or the statement fails. The connection is removed
            // only after db has left scope.
            done = db.open() && QSqlQuery(db).exec(sql);
        }
        QSqlDatabase::removeDatabase("exec");
        return done;
    }

    // The hex MD5 of the table's encoded file bytes, the digest form that earlier journals kept.
    static QString md5Of(const Rows &rows)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(encodeTallyFile(rows), QCryptographicHash::Md5).toHex());
    }

    static QStringList kindsIn(const QString &path)
    {
        QStringList kinds;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "kinds");
            db.setDatabaseName(path);
            db.open();
            // Only changes in state 'done' are listed, in the order of their id. Pending and
            // unsaved changes never appear here.
            QSqlQuery query("SELECT kind FROM changes WHERE state = 'done' ORDER BY id", db);
            while (query.next())
                kinds << query.value(0).toString();
        }
        QSqlDatabase::removeDatabase("kinds");
        return kinds;
    }
};

QTEST_GUILESS_MAIN(JournalTest)
#include "tst_journal.moc"
