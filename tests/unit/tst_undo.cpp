// Undo and redo against the table states recorded before each change, over generated sequences
// of every kind of change; a failed save during an undo; the compact steps against whole copies.
#include <algorithm>
#include <numeric>
#include <random>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "io/CsvImport.h"
#include "io/TallyFile.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "support/OpenedRows.h"
#include "support/TestFiles.h"
#include "tally/TallyTable.h"
#include "tally/UndoHistory.h"
#include "util/Errors.h"

namespace {

// Builds one tab-separated line of the country file: six fixed texts around the latitude and
// longitude, then the comma-separated codes. For example, countryLine("50.2", "8.2", "1002") gives
// "id\tST\tascii\tOrt\t50.2\t8.2\tstate\t1002\n".
QByteArray countryLine(const char *lat, const char *lon, const char *codes)
{
    return QByteArray("id\tST\tascii\tOrt\t") + lat + '\t' + lon + "\tstate\t" + codes + '\n';
}

// The pool that randomChange draws codes from. "1009", "1010" and "x y" are in no line of the
// country file written by init, and "1009" appears only in a.plz.
const QStringList codes = {"1000", "1001", "1002", "1003", "1004", "1005", "1009", "1010", "x y"};

// Rows with random texts: tables that the compact steps must bring back exactly.
std::vector<TallyRow> randomRows(std::mt19937 &random, int size)
{
    // uniform_int_distribution(0, n) includes n, so the five texts take 31, 6 and 3 values, "1.0"
    // in three picks of four and otherwise empty, and always "2.0". The small ranges make many
    // rows share texts.
    std::vector<TallyRow> rows;
    for (int i = 0; i < size; ++i) {
        const auto pick = [&random](int n) {
            return std::uniform_int_distribution<>(0, n)(random);
        };
        rows.push_back({QString::number(pick(30)), QString::number(pick(5)),
                        QString::number(pick(2)), pick(3) ? QStringLiteral("1.0") : QString(),
                        QStringLiteral("2.0")});
    }
    return rows;
}

} // namespace

class UndoTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void undoRedoGivesTheRecordedStates();
    void failedSaveDuringUndoKeepsEverything();
    void keepsAtLeastHundredChanges();
    void compactStepsEqualWholeCopies();
    void keptRowsEqualAWholeCopy();
    void unsavedTallyIsKnown();

private:
    std::unique_ptr<TallySession> makeSession();
    // The autosave lies under the fake platform's data folder, which init points into the
    // temporary directory.
    QString autosave() const { return m_dir.filePath("data/Quarnet/Brivola/plzsave2.dat"); }
    // One generated change of any kind, some of which change nothing.
    void randomChange(TallySession &session, std::mt19937 &random);

    // Held by pointer so that init can replace it before each test, which drops the previous
    // directory with all its files.
    std::unique_ptr<QTemporaryDir> m_temporary;
    QDir m_dir;
    FakePlatform m_platform;
};

void UndoTest::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    m_dir.setPath(m_temporary->path());
    // Reset so that no setting made by an earlier test carries over.
    m_platform = FakePlatform();
    m_platform.dataFolder = m_dir.filePath("data");
    QVERIFY(m_dir.mkpath("program"));
    QFile country(m_dir.filePath("program/de.txt"));
    QVERIFY(country.open(QIODevice::WriteOnly));
    // Three places holding codes 1000 to 1005; the remaining codes in the pool have no place.
    country.write(countryLine("50.1", "8.1", "1000,1001") + countryLine("50.2", "8.2", "1002") +
                  countryLine("47.3", "8.3", "1003,1004,1005"));
    country.close();
    // a.plz holds three rows with counts 4 + 2 + 1 = 7, the numbers the open note in
    // unsavedTallyIsKnown reports; row 1009 has no coordinates.
    saveTallyFile(m_dir.filePath("a.plz"), {{"1000", "4", "", "50.1", "8.1"},
                                            {"1003", "2", "", "46.0", "9.0"},
                                            {"1009", "1", "", "", ""}});
    // An empty tally, so opening b.plz gives an empty table.
    saveTallyFile(m_dir.filePath("b.plz"), {});
}

std::unique_ptr<TallySession> UndoTest::makeSession()
{
    auto session = std::make_unique<TallySession>(m_dir.filePath("program/"), m_platform);
    // restore loads the autosave of an earlier session when one exists; the end of
    // unsavedTallyIsKnown depends on this.
    session->restore();
    return session;
}

void UndoTest::randomChange(TallySession &session, std::mt19937 &random)
{
    // pick(9) has ten outcomes, so outcomes 7, 8 and 9 all fall to the default case, and three
    // changes in ten are single entries.
    const auto pick = [&random](int n) { return std::uniform_int_distribution<>(0, n)(random); };
    const auto code = [&] { return codes[pick(int(codes.size()) - 1)]; };
    const int size = session.table().size();
    switch (pick(9)) {
    case 0:
        // On an empty table the index passed is -1.
        session.takeOneCount(size > 0 ? pick(size - 1) : -1);
        break;
    case 1:
        // pick(size) - 1 spans -1 to size - 1, so with three rows the index is one of -1, 0, 1 or
        // 2, and one pick in size + 1 removes nothing.
        session.removeRow(size > 0 ? pick(size) - 1 : -1); // -1 too: nothing removed
        break;
    case 2:
        // Only one time in four, so that tables get the chance to grow.
        if (pick(3) == 0)
            session.clear();
        break;
    case 3:
        // pick(4) is nonzero four times in five, so a.plz is opened four times as often as the
        // empty b.plz.
        session.openFile(m_dir.filePath(pick(4) ? "a.plz" : "b.plz"));
        break;
    case 4: {
        // An import of a few lines "code;count", saved after every line or only at its end.
        QStringList text;
        // Zero to four lines, each with a count from 0 to 3; zero lines imports nothing.
        for (int line = pick(4); line > 0; --line)
            text << code() + u';' + QString::number(pick(3));
        CsvSettings settings;
        // The lines have no header, so the first line is taken as data.
        settings.skipFirstLine = false;
        CsvLines lines(text, settings);
        session.importLines(lines, std::chrono::milliseconds(pick(1) ? 0 : 1000));
        break;
    }
    case 5:
        session.enter(code(), 1 + pick(2));
        break;
    case 6:
        session.updatePercentages();
        break;
    default:
        session.enter(code(), 1);
    }
}

void UndoTest::undoRedoGivesTheRecordedStates()
{
    // A fixed seed repeats the same sequence on every run, and the text in where names the failing
    // run and action.
    std::mt19937 random(41);
    for (int run = 0; run < 12; ++run) {
        // Without removing the autosave, makeSession would restore the previous run's table and
        // done would not match the history.
        QFile::remove(autosave());
        auto session = makeSession();
        // The table before each change that changed it, and the states undone since.
        std::vector<std::vector<TallyRow>> done;
        std::vector<std::vector<TallyRow>> undone;
        for (int action = 0; action < 60; ++action) {
            const auto where = qPrintable(QStringLiteral("run %1, action %2").arg(run).arg(action));
            const std::vector<TallyRow> before = session->table().rows();
            const int kind = std::uniform_int_distribution<>(0, 9)(random);
            // Out of ten kinds, 0 to 5 make a change, 6 to 8 undo and 9 redoes.
            if (kind < 6) {
                randomChange(*session, random);
                // Only changes that altered the rows count as steps; the check of undoSteps
                // against done.size() below requires that a change leaving the rows equal records
                // nothing.
                if (session->table().rows() != before) {
                    done.push_back(before);
                    // A new change discards the states that were undone, so redoSteps must drop to
                    // zero.
                    undone.clear();
                }
            } else if (kind < 9) {
                QCOMPARE(session->history().canUndo(), !done.empty());
                // The undo is made even on an empty history; the step counts compared below must
                // stay unchanged by it.
                session->undo();
                if (!done.empty()) {
                    QVERIFY2(session->table().rows() == done.back(), where);
                    // The state just left is the one a redo must bring back.
                    undone.push_back(before);
                    done.pop_back();
                }
            } else {
                QCOMPARE(session->history().canRedo(), !undone.empty());
                session->redo();
                if (!undone.empty()) {
                    QVERIFY2(session->table().rows() == undone.back(), where);
                    done.push_back(before);
                    undone.pop_back();
                }
            }
            QCOMPARE(session->history().undoSteps(), done.size());
            QCOMPARE(session->history().redoSteps(), undone.size());
            // Every undo and redo that did something was saved: the file holds the table.
            if (kind >= 6 && session->table().rows() != before) {
                QVERIFY2(openedRows(autosave()) == session->table().rows(), where);
            }
        }
    }
}

void UndoTest::failedSaveDuringUndoKeepsEverything()
{
    // The three entries and one undo leave two undo steps and one redo step, which every failed
    // attempt below must keep.
    auto session = makeSession();
    session->enter("1000");
    session->enter("1002");
    session->enter("1000");
    session->undo();
    const std::vector<TallyRow> rows = session->table().rows();
    const QByteArray saved = contentOf(autosave());
    for (const bool isRedo : {false, true}) {
        try {
            // While full lives, the file size limit is 8, so the save that the undo or redo makes
            // fails with FileError.
            FileSizeLimit full(8);
            if (isRedo)
                session->redo();
            else
                session->undo();
            QFAIL("the save did not fail");
        } catch (const FileError &error) {
            QVERIFY2(error.text().contains("nicht übernommen"), qPrintable(error.text()));
        }
        // After the failure the table, the autosave and both step counts are as they were: the
        // step is neither applied nor lost.
        QCOMPARE(session->table().rows(), rows);
        QCOMPARE(contentOf(autosave()), saved);
        QCOMPARE(session->history().undoSteps(), std::size_t(2));
        QCOMPARE(session->history().redoSteps(), std::size_t(1));
    }
    // With room on the disk again, the same steps go through.
    session->undo();
    session->undo();
    QCOMPARE(session->table().size(), 0);
    session->redo();
    QCOMPARE(session->table().rows().front().PLZ, QStringLiteral("1000"));
}

void UndoTest::keepsAtLeastHundredChanges()
{
    auto session = makeSession();
    // Each of the 120 entries is its own step: new codes 2000, 2002 and so on for even i, and the
    // repeated 1002 for odd i. The undos can only empty the table if all 120 steps were kept.
    for (int i = 0; i < 120; ++i)
        session->enter(i % 2 ? QStringLiteral("1002") : QString::number(2000 + i));
    for (int i = 0; i < 120; ++i)
        session->undo();
    QCOMPARE(session->table().size(), 0);
    QVERIFY(!session->history().canUndo());
    // The last step taken back is the first entry, code 2000 from i = 0, leaving a total of 0.
    QCOMPARE(session->lastNote().text, QStringLiteral("Zurückgenommen: Eingabe 2000 – gesamt 0 "
                                                      "Einträge (Strg+Y wiederholt)"));
}

void UndoTest::compactStepsEqualWholeCopies()
{
    std::mt19937 random(7);
    for (int pair = 0; pair < 3000; ++pair) {
        const auto pick = [&random](int n) {
            return std::uniform_int_distribution<>(0, n)(random);
        };
        const std::vector<TallyRow> reference = randomRows(random, pick(40));
        // A target made from the reference as changes make them: rows changed, moved, added,
        // removed; or a table of its own.
        std::vector<TallyRow> target = reference;
        // Zero to four edits; with zero edits the target equals the reference.
        for (int edit = pick(4); edit > 0; --edit) {
            const int size = int(target.size());
            // pick(4) has five outcomes, so outcome 4 reaches the default case and replaces the
            // whole target.
            switch (pick(4)) {
            case 0:
                if (size > 0)
                    target[std::size_t(pick(size - 1))].Anzahl = QString::number(pick(9));
                break;
            case 1:
                if (size > 1) {
                    const int from = pick(size - 1);
                    const TallyRow moved = target[std::size_t(from)];
                    target.erase(target.begin() + from);
                    // After the erase the vector holds size - 1 rows, so a position from 0 to size
                    // - 1 includes the end.
                    target.insert(target.begin() + pick(size - 1), moved);
                }
                break;
            case 2:
                // pick(size) lets the new row go after the last one.
                target.insert(target.begin() + pick(size), randomRows(random, 1).front());
                break;
            case 3:
                if (size > 0)
                    target.erase(target.begin() + pick(size - 1));
                break;
            default:
                target = randomRows(random, pick(10));
            }
        }
        // The delta describes the target against the reference, so decoding it with the same
        // reference must rebuild the target exactly.
        const UndoHistory::Delta delta = UndoHistory::encode(target, reference);
        QVERIFY2(UndoHistory::decode(delta, reference) == target,
                 qPrintable(QString::number(pair)));
    }
}

// A change keeps only the rows it rewrites; the table before, and the undo step made from
// them, must be those a whole copy taken before the change gives.
void UndoTest::keptRowsEqualAWholeCopy()
{
    std::mt19937 random(11);
    int fresh = 100; // texts no row held before, so that no rewrite is taken back by another
    int partlyKept = 0;
    for (int round = 0; round < 3000; ++round) {
        const auto pick = [&random](int n) {
            return std::uniform_int_distribution<>(0, n)(random);
        };
        TallyTable table;
        // Sorted before the copy, so the copy is the table as a change finds it; keepRowsBefore
        // then starts keeping the rows that the edits rewrite.
        table.replaceRows(randomRows(random, pick(40)));
        table.resort();
        const std::vector<TallyRow> copy = table.rows();
        table.keepRowsBefore();
        // One to five edits, so every round changes something.
        for (int edit = 1 + pick(4); edit > 0; --edit) {
            const int size = table.size();
            const int row = size > 0 ? pick(size - 1) : -1;
            // pick(12) has thirteen outcomes; seven of them reach setField, and six of them, cases
            // 0 to 5, go to the other edits.
            switch (pick(12)) {
            case 0:
                if (row >= 0)
                    table.takeOneCount(row); // to 0: the row goes
                break;
            case 1:
                if (row >= 0)
                    table.removeRowAt(row);
                break;
            case 2: {
                // On an empty table the order is empty and counts as sorted, so reorder runs only
                // when the shuffle really moves rows.
                std::vector<int> order(static_cast<std::size_t>(size));
                std::iota(order.begin(), order.end(), 0);
                std::shuffle(order.begin(), order.end(), random);
                if (!std::is_sorted(order.begin(), order.end()))
                    table.reorder(order);
                break;
            }
            case 3:
                table.appendRow(randomRows(random, 1).front());
                break;
            case 4:
            case 5:
                table.recomputePercentages(1 + pick(60));
                break;
            default:
                if (row >= 0)
                    table.setField(row, TallyTable::Column(pick(TallyTable::ColumnCount - 1)),
                                   QString::number(fresh++));
            }
        }
        const RowsBefore kept = table.takeRowsBefore();
        const QByteArray where = QByteArray::number(round);
        // The kept rows together with the current rows must give back the table as it was before
        // the edits.
        QVERIFY2(kept.rows(table.rows()) == copy, where);
        const std::vector<int> newPlace = table.resort();
        // Rounds that yield no delta are skipped; only those with a delta count toward partlyKept.
        std::optional<UndoHistory::Delta> delta = kept.delta(newPlace);
        if (!delta)
            continue;
        ++partlyKept;
        QVERIFY2(UndoHistory::decode(*delta, table.rows()) == copy, where);
        UndoHistory fromKept;
        UndoHistory fromCopy;
        // Recording the delta and recording the whole copy must give equal results, so both kinds
        // of undo step behave alike.
        QCOMPARE(fromKept.record(std::move(*delta), table.rows().size(), "x"),
                 fromCopy.record(copy, table.rows(), "x"));
    }
    // Most rounds only rewrite and add rows, as entries do.
    QVERIFY(partlyKept > 1500);
}

void UndoTest::unsavedTallyIsKnown()
{
    {
        auto session = makeSession();
        QVERIFY(!session->hasUnsavedTally()); // empty
        session->enter("1000");
        QVERIFY(session->hasUnsavedTally());
        session->saveFile(m_dir.filePath("saved.plz"));
        QVERIFY(!session->hasUnsavedTally());
        session->removeRow(-1); // changes nothing
        QVERIFY(!session->hasUnsavedTally());
        // Undo and redo bring back the rows that were saved, yet the tally counts as unsaved
        // afterwards.
        session->undo();
        session->redo();
        QVERIFY(session->hasUnsavedTally());
        // Opening a file leaves the tally held by that file, so it is not unsaved.
        session->openFile(m_dir.filePath("a.plz"));
        QVERIFY(!session->hasUnsavedTally());
        QCOMPARE(session->lastNote().text,
                 QStringLiteral("Geöffnet: a.plz – 3 Zeilen, gesamt 7 Einträge – gesichert, Strg+Z "
                                "macht es rückgängig"));
        // An open is one step.
        session->undo();
        // Undoing the open returns to the one-row table of the single entry of 1000.
        QCOMPARE(session->table().size(), 1);
        QVERIFY(session->hasUnsavedTally());
    }
    // Restored at start: held by no file.
    auto session = makeSession();
    QCOMPARE(session->table().size(), 1);
    QVERIFY(session->hasUnsavedTally());
    QCOMPARE(session->lastNote().text,
             QStringLiteral("Stand der letzten Sitzung: 1 Zeile, gesamt 1 Eintrag"));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(UndoTest)
#include "tst_undo.moc"
