#pragma once

#include <cstddef>

#include <QtGlobal>

class Platform;

// Growable array of fixed-size records stored by value in one zero-filled block, with a cursor.
// The owner may register a pointer variable of its own; every record delivered by the cursor is
// stored into it, so the owner works on the current record through its own typed pointer.
// The block always holds a whole multiple of `buffersize` records (none while empty). The array
// only moves bytes: whatever a record points to belongs to the owner.
class TDynaArray
{
public:
    // Source of the block's memory; tests inject one that fails on purpose.
    class BlockAllocator
    {
    public:
        virtual ~BlockAllocator() = default;
        // `bytes` zero-filled bytes, or null when the memory cannot be had.
        virtual void *allocate(std::size_t bytes) = 0;
        virtual void release(void *block) noexcept = 0;
        // `block` (of `oldBytes`) moved to `newBytes`: the common part kept, the rest zero. Null
        // on failure, `block` untouched. By default a new block, a copy and a release.
        virtual void *resize(void *block, std::size_t oldBytes, std::size_t newBytes);
    };

    // Fields in this order are the array's public face; the owner may read them directly.
    void **outeraobj; // the owner's current-record variable, or null
    void *aobj;       // current record, or null
    void *poi;        // the block, or null while none is held
    quint32 count;    // records in use
    qint32 aobjnr;    // cursor: a record's index, or -1
    quint32 amemsize; // block size in bytes
    quint32 buffersize;
    quint32 size; // bytes per record

    // `typpoi` is the owner's variable (may be null); it is not written here. Out-of-memory
    // messages go to `platform` when given; `allocator` (not owned) defaults to the C heap.
    TDynaArray(quint32 thesize, void **typpoi, Platform *platform = nullptr,
               BlockAllocator *allocator = nullptr);
    virtual ~TDynaArray();

    TDynaArray(const TDynaArray &) = delete;
    TDynaArray &operator=(const TDynaArray &) = delete;
    TDynaArray(TDynaArray &&) = delete;
    TDynaArray &operator=(TDynaArray &&) = delete;

    // Moves the cursor to `Index` and delivers that record; no range check.
    void *GetObject(quint32 Index);
    // Read-only element access; moves the cursor like GetObject.
    void *items(quint32 Index) { return GetObject(Index); }

    // Appends a zero record and makes it current; null when no memory could be had.
    void *Add();
    // Inserts a zero record before `nr` (`count` appends) and makes it current; null when `nr`
    // is out of range or no memory could be had.
    void *Insert(qint32 nr);
    // Removes record `nr`; the cursor and the owner's variable are reset.
    void Delete(qint32 nr);
    // Swaps two records; the cursor ends on `nr2`.
    void Change(qint32 nr1, qint32 nr2);
    // Removes every record and releases the block; the owner's variable is reset.
    void Clear();

    // Puts the cursor on record 0 (nothing happens on an empty array).
    void First();
    // Moves the cursor on, then delivers; false at the end.
    bool Next();
    // Delivers the cursor's record, then moves on: First() then `while (WhileNext())` visits all.
    bool WhileNext();

    // After `count` was raised by one: grows the block when it has no room. True when the block
    // was replaced. On failure shows a message, lowers `count` back by one and returns false.
    bool AllocMoreMem();
    // After `count` was lowered by one: shrinks the block to the rule's size. On failure shows a
    // message and keeps the larger block.
    void AllocLessMem();

private:
    enum class Growth { HadRoom, Replaced, Failed };

    Growth grow();
    // Bytes that `records` need under the block rule; false when more than quint32 holds.
    bool neededBytes(quint64 records, quint64 &bytes) const;
    char *record(quint32 index) const;
    void deliver(void *address);
    void moveRecords(quint32 to, quint32 from, quint32 records);
    void zeroRecord(quint32 index);
    void releaseBlock();
    void reportFailure(int errorNumber, quint64 bytes) const;

    Platform *m_platform;
    BlockAllocator *m_allocator;
};
