#pragma once

#include <cstddef>

#include "util/TDynaArray.h"

// Gives the coordinate table's array a block that survives its release: every reload clears the
// array and grows it again a hundred records at a time. Taking that block from the C heap anew
// each time made the heap sweep up the thousands of strings the reload had just freed and copy
// the growing block again and again; kept here, a reload only zeroes what the array takes.
// Handed-out bytes are zero like calloc's. Holds one block; any other request goes to the heap.
class KeptBlockAllocator final : public TDynaArray::BlockAllocator
{
public:
    KeptBlockAllocator() = default;
    ~KeptBlockAllocator() override;

    KeptBlockAllocator(const KeptBlockAllocator &) = delete;
    KeptBlockAllocator &operator=(const KeptBlockAllocator &) = delete;

    void *allocate(std::size_t bytes) override;
    void release(void *block) noexcept override;
    void *resize(void *block, std::size_t oldBytes, std::size_t newBytes) override;

private:
    // Makes the kept block hold at least `bytes`, keeping its first `keepBytes`.
    bool reserve(std::size_t bytes, std::size_t keepBytes);
    // A block of `bytes` in place of the kept one (its first `keepBytes` moved); null on failure,
    // the kept block untouched.
    void *take(std::size_t bytes, std::size_t keepBytes);

    void *m_block = nullptr;
    std::size_t m_capacity = 0;
    bool m_lent = false;
};
