/*
 * Tests TDynaArray, a growable array of fixed-size records kept in one block, with a cursor
 * (aobjnr and aobj) and an owner variable through which the array publishes the record it last
 * moved to. Each test builds an array on `current` via owner(), fills it with records holding
 * their own index, then checks block size in steps of 100 records, cursor moves, what the owner
 * variable holds and the record contents. FailingAllocator counts allocations and can make them
 * fail from a chosen call on, and FakePlatform collects the error messages. init() resets all
 * three before every test so counts and messages start from zero.
 */
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <QTest>

#include "support/FakePlatform.h"
#include "util/TDynaArray.h"

namespace {

// The C heap, except that allocations from the one numbered `failing` on (counted from 1) fail.
class FailingAllocator final : public TDynaArray::BlockAllocator
{
public:
    // calls counts every allocate() call, failed ones included; failing 0 lets all succeed. With
    // failing = 2 the first call gets memory and the second and later get nullptr.
    int calls = 0;
    int failing = 0;

    void *allocate(std::size_t bytes) override
    {
        ++calls;
        // calloc zero-fills, so blocks from this allocator start as zero bytes.
        return failing > 0 && calls >= failing ? nullptr : std::calloc(bytes, 1);
    }
    void release(void *block) noexcept override { std::free(block); }
};

struct Record
{
    quint64 value;
};

// One quint64 per record, so a 100-record block is 800 bytes, as the failure messages expect.
constexpr quint32 recordBytes = sizeof(Record);

} // namespace

class TestDynaArray : public QObject
{
    Q_OBJECT

    Record *current = nullptr;
    FailingAllocator allocator;
    FakePlatform platform;

    // The array writes the address of the record it moves to through this pointer, which is how
    // tests watch `current`.
    void **owner() { return reinterpret_cast<void **>(&current); }

    // Appends records whose values are their indexes.
    void fill(TDynaArray &array, int records)
    {
        for (int i = 0; i < records; ++i) {
            auto *record = static_cast<Record *>(array.Add());
            // Read after Add(), so count - 1 is the new record's index: the third record gets 2.
            record->value = array.count - 1;
        }
    }

    std::vector<quint64> values(TDynaArray &array)
    {
        std::vector<quint64> result;
        for (quint32 i = 0; i < array.count; ++i)
            result.push_back(static_cast<Record *>(array.GetObject(i))->value);
        return result;
    }

    static std::vector<quint64> sequence(quint64 from, quint64 to)
    {
        std::vector<quint64> result;
        for (quint64 v = from; v < to; ++v)
            result.push_back(v);
        return result;
    }

private slots:
    // Runs before every test slot; failing returns to 0 so no allocation fails unless a test asks
    // for it.
    void init()
    {
        current = nullptr;
        allocator = FailingAllocator();
        platform.messages.clear();
    }

    // The constructor defaults to a 100-record step and cursor -1; fill() does write `current`,
    // which is why it is put back before the scope ends.
    void createdEmptyWithoutTouchingOwner()
    {
        Record sentinel{};
        current = &sentinel;
        {
            TDynaArray array(recordBytes, owner());
            QCOMPARE(array.outeraobj, owner());
            QCOMPARE(array.count, 0u);
            QCOMPARE(array.aobjnr, -1);
            QVERIFY(!array.poi);
            QVERIFY(!array.aobj);
            QCOMPARE(array.amemsize, 0u);
            QCOMPARE(array.buffersize, 100u);
            QCOMPARE(array.size, recordBytes);
            QCOMPARE(current, &sentinel);
            fill(array, 3);
            current = &sentinel;
        }
        // Destruction leaves the owner's variable alone as well.
        QCOMPARE(current, &sentinel);
    }

    // 100 records fit the first block (one allocation); the 101st forces a 200-record block
    // (second allocation), and records 101 to 200 fit without another.
    void growsAndShrinksInStepsOfHundred()
    {
        TDynaArray array(recordBytes, owner(), &platform, &allocator);
        fill(array, 100);
        QCOMPARE(array.amemsize, 100 * recordBytes);
        QCOMPARE(allocator.calls, 1);

        fill(array, 1);
        QCOMPARE(array.amemsize, 200 * recordBytes);
        QCOMPARE(allocator.calls, 2);
        QCOMPARE(values(array), sequence(0, 101));

        fill(array, 99);
        QCOMPARE(array.count, 200u);
        QCOMPARE(allocator.calls, 2);

        // From 200 records the first Delete(199) leaves 199, so the second Delete(199) is out of
        // range and changes nothing; Delete(198) then leaves 198.
        array.Delete(199);
        array.Delete(199);
        array.Delete(198);
        QCOMPARE(array.count, 198u); // 199 was out of range by then
        QCOMPARE(array.amemsize, 200 * recordBytes);
        for (int i = 0; i < 98; ++i)
            array.Delete(static_cast<qint32>(array.count) - 1);
        QCOMPARE(array.count, 100u);
        QCOMPARE(array.amemsize, 100 * recordBytes);
        QCOMPARE(values(array), sequence(0, 100));

        // Deleting the last record releases the block, so the next Add allocates a fresh
        // 100-record block.
        while (array.count > 0)
            array.Delete(0);
        QVERIFY(!array.poi);
        QCOMPARE(array.amemsize, 0u);

        const int before = allocator.calls;
        fill(array, 1);
        QCOMPARE(allocator.calls, before + 1);
        QCOMPARE(array.amemsize, 100 * recordBytes);
        QVERIFY(platform.messages.empty());
    }

    // 250 records need a 300-record block; shrinking to 50 records goes back to 100, and Delete(0)
    // shifts so values 200..249 remain.
    void defaultHeapKeepsRecordsThroughGrowthAndShrink()
    {
        TDynaArray array(recordBytes, owner());
        fill(array, 250);
        QCOMPARE(array.amemsize, 300 * recordBytes);
        while (array.count > 50)
            array.Delete(0);
        QCOMPARE(array.amemsize, 100 * recordBytes);
        QCOMPARE(values(array), sequence(200, 250));
        fill(array, 60);
        QCOMPARE(values(array)[49], 249u);
        QCOMPARE(values(array)[50], 50u); // zero-filled room, then written by fill()
    }

    // Slots 1 and 2 hold all-ones before the deletes, yet both Add() and Insert(1) must hand out a
    // zero record: [0,~0,~0] becomes [0,~0,0] after Delete(2) and Add, then [0,0,~0] after
    // Delete(2) and Insert(1).
    void newRecordsAreZeroAfterDeletes()
    {
        TDynaArray array(recordBytes, owner());
        fill(array, 3);
        static_cast<Record *>(array.GetObject(2))->value = ~quint64(0);
        static_cast<Record *>(array.GetObject(1))->value = ~quint64(0);
        array.Delete(2);
        QCOMPARE(static_cast<Record *>(array.Add())->value, 0u);
        array.Delete(2);
        QCOMPARE(static_cast<Record *>(array.Insert(1))->value, 0u);
        QCOMPARE(values(array), (std::vector<quint64>{0, 0, ~quint64(0)}));
    }

    // Valid positions run from 0 to count inclusive, where count appends; -1 and count + 1 give
    // nullptr.
    void insertPlacesAndBounds_data()
    {
        QTest::addColumn<int>("nr");
        QTest::addColumn<bool>("inserted");
        QTest::addColumn<std::vector<quint64>>("expected");
        QTest::newRow("minus one") << -1 << false << std::vector<quint64>{0, 1, 2};
        QTest::newRow("front") << 0 << true << std::vector<quint64>{99, 0, 1, 2};
        QTest::newRow("middle") << 2 << true << std::vector<quint64>{0, 1, 99, 2};
        QTest::newRow("at count appends") << 3 << true << std::vector<quint64>{0, 1, 2, 99};
        QTest::newRow("past count") << 4 << false << std::vector<quint64>{0, 1, 2};
    }

    void insertPlacesAndBounds()
    {
        QFETCH(int, nr);
        QFETCH(bool, inserted);
        QFETCH(std::vector<quint64>, expected);
        TDynaArray array(recordBytes, owner());
        fill(array, 3);
        // Parking the cursor on record 1 lets a refused insert be seen to leave the cursor and
        // `current` alone.
        array.GetObject(1);
        auto *record = static_cast<Record *>(array.Insert(nr));
        QCOMPARE(record != nullptr, inserted);
        if (inserted) {
            QCOMPARE(record->value, 0u);
            QCOMPARE(array.aobjnr, nr);
            QCOMPARE(current, record);
            record->value = 99;
        } else {
            QCOMPARE(array.aobjnr, 1);
            QCOMPARE(static_cast<void *>(current), array.aobj);
        }
        QCOMPARE(values(array), expected);
    }

    void insertIntoEmptyTakesBlock()
    {
        TDynaArray array(recordBytes, owner());
        QVERIFY(array.Insert(0));
        QCOMPARE(array.count, 1u);
        QCOMPARE(array.amemsize, 100 * recordBytes);
    }

    // Each row makes the index invalid for Delete and for either argument of Change.
    void deleteAndChangeOutOfRangeChangeNothing_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("index");
        QTest::newRow("empty, zero") << 0 << 0;
        QTest::newRow("index equals count") << 3 << 3;
        QTest::newRow("negative") << 3 << -1;
    }

    void deleteAndChangeOutOfRangeChangeNothing()
    {
        QFETCH(int, records);
        QFETCH(int, index);
        TDynaArray array(recordBytes, owner());
        fill(array, records);
        const auto contents = values(array);
        // With no records there is nothing to park on, so the cursor stays -1 and `current` stays
        // null.
        if (records > 0)
            array.GetObject(1);
        Record *const before = current;
        const qint32 cursor = array.aobjnr;

        array.Delete(index);
        array.Change(index, 0);
        array.Change(0, index);
        QCOMPARE(array.count, quint32(records));
        QCOMPARE(array.aobjnr, cursor);
        QCOMPARE(current, before);
        QCOMPARE(values(array), contents);
    }

    // After the second Delete the cursor, aobj and `current` are all reset, and WhileNext returns
    // false.
    void deleteMovesTheRestDownAndResetsCursor()
    {
        TDynaArray array(recordBytes, owner());
        fill(array, 4);
        array.Delete(1);
        QCOMPARE(values(array), (std::vector<quint64>{0, 2, 3}));
        array.Delete(1);
        QCOMPARE(array.aobjnr, -1);
        QVERIFY(!array.aobj);
        QVERIFY(!current);
        QVERIFY(!array.WhileNext());
    }

    // Change swaps two records and leaves the cursor and `current` on its second argument:
    // Change(1, 2) on [3,1,2,0] gives [3,2,1,0] with record 2 holding 1. Change(3, 3) swaps
    // nothing but still moves the cursor.
    void changeSwapsAndEndsOnSecond()
    {
        TDynaArray array(recordBytes, owner());
        fill(array, 4);
        array.Change(0, 3);
        QCOMPARE(values(array), (std::vector<quint64>{3, 1, 2, 0}));
        array.Change(1, 2);
        QCOMPARE(array.aobjnr, 2);
        QCOMPARE(current->value, 1u);
        QCOMPARE(static_cast<void *>(current), array.aobj);
        array.Change(3, 3);
        QCOMPARE(array.aobjnr, 3);
        QCOMPARE(values(array), (std::vector<quint64>{3, 2, 1, 0}));
    }

    void clearReleasesAndResets()
    {
        TDynaArray array(recordBytes, owner());
        fill(array, 150);
        array.Clear();
        QCOMPARE(array.count, 0u);
        QVERIFY(!array.poi);
        QCOMPARE(array.amemsize, 0u);
        QCOMPARE(array.aobjnr, -1);
        QVERIFY(!array.aobj);
        QVERIFY(!current);
        QVERIFY(!array.WhileNext());
    }

    void getObjectAndItemsMoveCursor()
    {
        TDynaArray array(recordBytes, owner());
        fill(array, 5);
        QCOMPARE(static_cast<Record *>(array.items(3))->value, 3u);
        QCOMPARE(array.aobjnr, 3);
        QCOMPARE(current->value, 3u);
        QCOMPARE(array.GetObject(0), array.poi);
        QCOMPARE(array.aobjnr, 0);
    }

    // A walk is First() then WhileNext(); it delivers record 0 first and ends with aobjnr equal to
    // count (250) while `current` stays on record 249.
    void walkVisitsEveryRecordInOrder()
    {
        TDynaArray array(recordBytes, owner());
        fill(array, 250);
        std::vector<quint64> seen;
        array.First();
        while (array.WhileNext())
            seen.push_back(current->value);
        QCOMPARE(seen, sequence(0, 250));
        QCOMPARE(array.aobjnr, 250);
        QCOMPARE(current->value, 249u);
        QVERIFY(!array.WhileNext());
        QCOMPARE(current->value, 249u);
    }

    void walkOnEmptyNeverWritesOwner()
    {
        Record sentinel{};
        TDynaArray array(recordBytes, owner());
        current = &sentinel;
        int visits = 0;
        array.First();
        while (array.WhileNext())
            ++visits;
        QCOMPARE(visits, 0);
        QCOMPARE(current, &sentinel);
        QCOMPARE(array.aobjnr, -1);
        QVERIFY(!array.Next());
    }

    // Next() advances before delivering: from -1 it gives record 0, while after First() it gives
    // record 1 (WhileNext gives 0 there). At the last record it returns false and stays on record
    // 2; from -2 it fails too.
    void nextMovesThenDelivers()
    {
        TDynaArray array(recordBytes, owner());
        fill(array, 3);
        array.GetObject(0);
        array.aobjnr = -1;
        QVERIFY(array.Next());
        QCOMPARE(current->value, 0u);
        array.First();
        QVERIFY(array.Next());
        QCOMPARE(array.aobjnr, 1);
        QCOMPARE(current->value, 1u);
        QVERIFY(array.Next());
        QVERIFY(!array.Next());
        QCOMPARE(array.aobjnr, 2);
        QCOMPARE(current->value, 2u);
        array.aobjnr = -2;
        QVERIFY(!array.Next());
    }

    // The byte counts are 100 or 200 records of 8 bytes: the first block, the growth from 100
    // records and the shrink back to 100.
    void failedAllocationReportsAndKeepsContents_data()
    {
        QTest::addColumn<int>("filled");
        QTest::addColumn<bool>("shrink");
        QTest::addColumn<QString>("message");
        QTest::newRow("first block")
            << 0 << false
            << QStringLiteral(
                   "Error 1 while trying to allocate 800 bytes of RAM. Not enough memory.");
        QTest::newRow("growing")
            << 100 << false
            << QStringLiteral(
                   "Error 2 while trying to allocate 1600 bytes of RAM. Not enough memory.");
        QTest::newRow("shrinking")
            << 101 << true
            << QStringLiteral(
                   "Error 3 while trying to allocate 800 bytes of RAM. Not enough memory.");
    }

    void failedAllocationReportsAndKeepsContents()
    {
        QFETCH(int, filled);
        QFETCH(bool, shrink);
        QFETCH(QString, message);
        TDynaArray array(recordBytes, owner(), &platform, &allocator);
        fill(array, filled);
        const void *block = array.poi;
        const quint32 memsize = array.amemsize;
        // Only the next allocation fails; earlier successful ones are not counted again.
        allocator.failing = allocator.calls + 1;

        if (shrink) {
            // Going from 101 to 100 records triggers the shrink attempt; the delete itself still
            // happens.
            array.Delete(100);
            QCOMPARE(array.count, 100u);
            QCOMPARE(values(array), sequence(0, 100));
            // The larger block stays and still takes the next record without a new one.
            allocator.failing = 0;
            // The 1600-byte block kept after the failed shrink has room, so this Add allocates
            // nothing.
            QVERIFY(array.Add());
            QCOMPARE(array.amemsize, memsize);
        } else {
            QVERIFY(!array.Add());
            QVERIFY(!array.Insert(0));
            QCOMPARE(array.count, quint32(filled));
            QCOMPARE(values(array), sequence(0, quint64(filled)));
        }
        QCOMPARE(array.poi, block);
        QCOMPARE(array.amemsize, memsize);
        // Without a shrink both Add and Insert fail, so two messages are expected; the shrink
        // fails once.
        QCOMPARE(platform.messages.size(), shrink ? 1u : 2u);
        QCOMPARE(platform.messages.front().text, message);
        QVERIFY(platform.messages.front().title.isEmpty());
        QCOMPARE(platform.messages.front().icon, Platform::Icon::Error);
    }

    // With no platform a failed growth shows no message but still refuses to add; failing = 2 lets
    // only the first block through.
    void failedGrowthWithoutPlatformStillFails()
    {
        allocator.failing = 2;
        TDynaArray array(recordBytes, owner(), nullptr, &allocator);
        fill(array, 100);
        // AllocMoreMem is entered with count already raised, as Add would; on failure count is
        // back at 100.
        ++array.count;
        QVERIFY(!array.AllocMoreMem());
        QCOMPARE(array.count, 100u);
        QVERIFY(!array.Add());
        QCOMPARE(values(array), sequence(0, 100));
        allocator.failing = 0;
        QVERIFY(array.Add());
        // Once allocation works again the same array grows to 200 records.
        QCOMPARE(array.amemsize, 200 * recordBytes);
    }
};

QTEST_GUILESS_MAIN(TestDynaArray)
#include "tst_dynaarray.moc"
