// The record block that the coordinate table keeps across reloads.
#include <cstring>

#include <QTest>

#include "geo/KeptBlockAllocator.h"

class KeptBlockAllocatorTest : public QObject
{
    Q_OBJECT

private slots:
    // A released block asked for again at a smaller size must come back at the same address with
    // all 300 bytes zero, so none of the 0xAB pattern from its earlier use survives.
    void reusedBlockComesBackZeroed()
    {
        KeptBlockAllocator allocator;
        auto *first = static_cast<unsigned char *>(allocator.allocate(400));
        QVERIFY(first);
        std::memset(first, 0xAB, 400);
        allocator.release(first);
        auto *again = static_cast<unsigned char *>(allocator.allocate(300));
        QCOMPARE(static_cast<void *>(again), static_cast<void *>(first));
        for (int i = 0; i < 300; ++i)
            QCOMPARE(again[i], 0);
        allocator.release(again);
    }

    void growingKeepsContentAndZeroesTheRest()
    {
        KeptBlockAllocator allocator;
        auto *block = static_cast<unsigned char *>(allocator.allocate(100));
        std::memset(block, 7, 100);
        // Growing from 100 to 10000 bytes keeps the first 100 bytes; index 100 is the first new
        // byte and 9999 the last, and both must read 0.
        block = static_cast<unsigned char *>(allocator.resize(block, 100, 10000));
        QVERIFY(block);
        QCOMPARE(block[99], 7);
        QCOMPARE(block[100], 0);
        QCOMPARE(block[9999], 0);
        // Shrinking keeps the front.
        block = static_cast<unsigned char *>(allocator.resize(block, 10000, 50));
        QCOMPARE(block[49], 7);
        allocator.release(block);
    }

    void secondBlockWhileLentComesFromTheHeap()
    {
        KeptBlockAllocator allocator;
        // The first block stays out while the second is asked for, so the second must be a
        // different block, still zeroed, and must zero its new bytes when resized to 128.
        void *kept = allocator.allocate(64);
        auto *other = static_cast<unsigned char *>(allocator.allocate(64));
        QVERIFY(other && other != kept);
        QCOMPARE(other[63], 0);
        other = static_cast<unsigned char *>(allocator.resize(other, 64, 128));
        QCOMPARE(other[127], 0);
        allocator.release(other); // freed, not kept: LeakSanitizer would tell
        allocator.release(kept);
    }
};

QTEST_GUILESS_MAIN(KeptBlockAllocatorTest)
#include "tst_keptblockallocator.moc"
