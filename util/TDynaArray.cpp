/*
 * Implements the record array on one block taken from a pluggable allocator, which defaults to
 * calloc, realloc and free. Every change of count goes through grow or AllocLessMem, which size
 * the block with neededBytes: the count rounded up to whole buffersize steps, times size, and the
 * result must fit quint32. Each cursor move ends in deliver, which sets aobj and copies it into
 * the owner's registered variable, so aobj and that variable change together. Memory failures show
 * a numbered message through the Platform when one is given: 1 for a first allocation, 2 for
 * growing and 3 for shrinking.
 */
#include "util/TDynaArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <QString>

#include "util/Platform.h"

namespace {

class CHeapAllocator final : public TDynaArray::BlockAllocator
{
public:
    // calloc supplies the zero fill that the allocate contract requires.
    void *allocate(std::size_t bytes) override { return std::calloc(bytes, 1); }
    void release(void *block) noexcept override { std::free(block); }
    // realloc can often grow in place (or remap a large block) instead of copying it.
    void *resize(void *block, std::size_t oldBytes, std::size_t newBytes) override
    {
        // realloc leaves the block as it was on failure, which matches resize's contract; only a
        // grown tail needs zeroing.
        void *moved = std::realloc(block, newBytes);
        if (moved && newBytes > oldBytes)
            std::memset(static_cast<char *>(moved) + oldBytes, 0, newBytes - oldBytes);
        return moved;
    }
};

// One allocator for the whole process, shared by every array that names none.
TDynaArray::BlockAllocator &cHeap()
{
    static CHeapAllocator allocator;
    return allocator;
}

} // namespace

// Fallback resize: allocate already zeroes, so only the common part is copied. On failure the old
// block stays held and untouched.
void *TDynaArray::BlockAllocator::resize(void *block, std::size_t oldBytes, std::size_t newBytes)
{
    void *moved = allocate(newBytes);
    if (moved) {
        std::memcpy(moved, block, std::min(oldBytes, newBytes));
        release(block);
    }
    return moved;
}

// buffersize starts at 100 records; the owner's variable is not touched until the first delivery.
TDynaArray::TDynaArray(quint32 thesize, void **typpoi, Platform *platform,
                       BlockAllocator *allocator)
    : outeraobj(typpoi), aobj(nullptr), poi(nullptr), count(0), aobjnr(-1), amemsize(0),
      buffersize(100), size(thesize), m_platform(platform),
      m_allocator(allocator ? allocator : &cHeap())
{
}

TDynaArray::~TDynaArray()
{
    // Frees only the records' bytes; anything a record points to stays the owner's.
    releaseBlock();
    aobj = nullptr;
    aobjnr = -1;
}

void *TDynaArray::GetObject(quint32 Index)
{
    // The cursor takes the index even while no block is held, and null is then delivered.
    aobjnr = static_cast<qint32>(Index);
    deliver(record(Index));
    return aobj;
}

void *TDynaArray::Add()
{
    // count is raised before grow because grow sizes for the new count; on failure grow lowers it
    // back.
    if (count == std::numeric_limits<quint32>::max())
        return nullptr;
    ++count;
    const Growth growth = grow();
    if (growth == Growth::Failed)
        return nullptr;
    // Room left behind by a deletion may still hold an old record's bytes.
    if (growth == Growth::HadRoom)
        zeroRecord(count - 1);
    return GetObject(count - 1);
}

void *TDynaArray::Insert(qint32 nr)
{
    // An nr equal to count is accepted and appends.
    if (nr < 0 || static_cast<quint32>(nr) > count || count == std::numeric_limits<quint32>::max())
        return nullptr;
    ++count;
    if (grow() == Growth::Failed)
        return nullptr;
    const quint32 index = static_cast<quint32>(nr);
    // Shifts records up by one. With 3 records and nr 1, count becomes 4 and 2 records move from
    // slot 1 to slot 2; slot 1 is then zeroed.
    moveRecords(index + 1, index, count - index - 1);
    zeroRecord(index);
    aobjnr = nr;
    deliver(record(index));
    return aobj;
}

void TDynaArray::Delete(qint32 nr)
{
    if (nr < 0 || static_cast<quint32>(nr) >= count)
        return;
    const quint32 index = static_cast<quint32>(nr);
    // Later records slide down by one: deleting 1 of 4 moves 2 records from slot 2 to slot 1. The
    // last slot keeps stale bytes, which Add zeroes when it reuses that room.
    moveRecords(index, index + 1, count - index - 1);
    --count;
    // With buffersize 100, dropping from 101 to 100 records shrinks room for 200 records to room
    // for 100.
    AllocLessMem();
    aobjnr = -1;
    deliver(nullptr);
}

void TDynaArray::Change(qint32 nr1, qint32 nr2)
{
    if (nr1 < 0 || nr2 < 0 || static_cast<quint32>(nr1) >= count ||
        static_cast<quint32>(nr2) >= count)
        return;
    // Each GetObject moves the cursor, so the second call leaves it on nr2; the records are then
    // swapped byte for byte.
    char *first = static_cast<char *>(GetObject(static_cast<quint32>(nr1)));
    char *second = static_cast<char *>(GetObject(static_cast<quint32>(nr2)));
    if (first != second)
        std::swap_ranges(first, first + size, second);
}

void TDynaArray::Clear()
{
    // count goes to 0 before the release, so the next Add allocates a fresh block.
    count = 0;
    releaseBlock();
    aobjnr = -1;
    deliver(nullptr);
}

void TDynaArray::First()
{
    if (count > 0)
        GetObject(0);
}

bool TDynaArray::Next()
{
    // Widening to 64 bits keeps count - 1 from wrapping. A cursor of -1 means before the first
    // record, so Next from -1 delivers record 0.
    const qint64 cursor = aobjnr;
    if (count == 0 || cursor >= qint64(count) - 1 || cursor < -1)
        return false;
    GetObject(static_cast<quint32>(cursor + 1));
    return true;
}

bool TDynaArray::WhileNext()
{
    // Here the cursor is the record to deliver. It may stand one past the last: with count 2,
    // cursors 0 and 1 deliver and cursor 2 stops, leaving aobjnr equal to count.
    const qint64 cursor = aobjnr;
    if (count == 0 || cursor > qint64(count) - 1 || cursor < 0)
        return false;
    deliver(record(static_cast<quint32>(cursor)));
    aobjnr = static_cast<qint32>(cursor + 1);
    return true;
}

bool TDynaArray::AllocMoreMem()
{
    // HadRoom also returns false, even though count then fits.
    return grow() == Growth::Replaced;
}

void TDynaArray::AllocLessMem()
{
    // A count beyond quint32, or a block already no bigger than needed, leaves the block as it is.
    quint64 bytes = 0;
    if (!neededBytes(count, bytes) || bytes >= amemsize)
        return;
    // An empty array holds no block at all, as the class rule requires.
    if (count == 0) {
        releaseBlock();
        return;
    }
    void *block = m_allocator->resize(poi, amemsize, bytes);
    if (!block) {
        // The larger block still holds every record; keeping it is harmless.
        reportFailure(3, bytes);
        return;
    }
    poi = block;
    amemsize = static_cast<quint32>(bytes);
}

TDynaArray::Growth TDynaArray::grow()
{
    // bytes is filled even when the need is not representable, so the message can still name a
    // size.
    quint64 bytes = 0;
    const bool representable = neededBytes(count, bytes);
    // A block left larger by a failed shrink has room already.
    if (representable && bytes <= amemsize)
        return Growth::HadRoom;
    void *block = nullptr;
    // When the need exceeds quint32, no allocation is tried and the failure path runs.
    if (representable)
        block = poi ? m_allocator->resize(poi, amemsize, bytes) : m_allocator->allocate(bytes);
    if (!block) {
        // Error 1 means there was no block yet; error 2 means growing an existing one failed.
        reportFailure(poi ? 2 : 1, bytes);
        // The caller raised count beforehand; lowering it here keeps count within what the block
        // holds.
        --count;
        return Growth::Failed;
    }
    poi = block;
    amemsize = static_cast<quint32>(bytes);
    return Growth::Replaced;
}

bool TDynaArray::neededBytes(quint64 records, quint64 &bytes) const
{
    // A buffersize of 0 is treated as 1, which means no rounding.
    const quint64 step = buffersize == 0 ? 1 : buffersize;
    // With a step of 100, 101 records round up to 200 and 0 records stay 0.
    const quint64 rounded = (records + step - 1) / step * step;
    constexpr quint64 limit = std::numeric_limits<quint32>::max();
    // The check divides rather than multiplies so that it cannot overflow; a size of 0 always
    // fits, with 0 bytes.
    if (size != 0 && rounded > limit / size) {
        // Too big for amemsize; still name a byte count (saturated) in the message.
        const quint64 maxRecords = std::numeric_limits<quint64>::max() / size;
        bytes = rounded > maxRecords ? std::numeric_limits<quint64>::max() : rounded * size;
        return false;
    }
    bytes = rounded * size;
    return true;
}

char *TDynaArray::record(quint32 index) const
{
    // Null stays null: no arithmetic on a missing block.
    return poi ? static_cast<char *>(poi) + std::size_t(index) * size : nullptr;
}

void TDynaArray::deliver(void *address)
{
    aobj = address;
    // The owner's variable is a typed pointer of its own; copy the representation into it.
    if (outeraobj)
        std::memcpy(outeraobj, &aobj, sizeof aobj);
}

void TDynaArray::moveRecords(quint32 to, quint32 from, quint32 records)
{
    // memmove is used because source and target overlap when shifting by one record.
    const std::size_t bytes = std::size_t(records) * size;
    if (bytes != 0)
        std::memmove(record(to), record(from), bytes);
}

void TDynaArray::zeroRecord(quint32 index)
{
    // There is nothing to zero without a block or when records have zero size.
    if (poi && size != 0)
        std::memset(record(index), 0, size);
}

void TDynaArray::releaseBlock()
{
    if (poi)
        m_allocator->release(poi);
    // Both fields are reset, so a later grow allocates afresh instead of resizing freed memory.
    poi = nullptr;
    amemsize = 0;
}

void TDynaArray::reportFailure(int errorNumber, quint64 bytes) const
{
    // Without a platform a failure shows nothing; callers still see null or false.
    if (!m_platform)
        return;
    // The message names the error number and the requested bytes, such as "Error 2 while trying to
    // allocate 2400 bytes of RAM. Not enough memory." It has no title and carries the error icon.
    m_platform->showMessage(QStringLiteral("Error ") % QString::number(errorNumber) %
                                QStringLiteral(" while trying to allocate ") %
                                QString::number(bytes) %
                                QStringLiteral(" bytes of RAM. Not enough memory."),
                            QString(), Platform::Icon::Error);
}
