#include "geo/KeptBlockAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

KeptBlockAllocator::~KeptBlockAllocator()
{
    std::free(m_block);
}

void *KeptBlockAllocator::allocate(std::size_t bytes)
{
    if (m_lent)
        return std::calloc(bytes, 1);
    if (!reserve(bytes, 0))
        return nullptr;
    std::memset(m_block, 0, bytes);
    m_lent = true;
    return m_block;
}

void KeptBlockAllocator::release(void *block) noexcept
{
    if (block && block == m_block)
        m_lent = false;
    else
        std::free(block);
}

void *KeptBlockAllocator::resize(void *block, std::size_t oldBytes, std::size_t newBytes)
{
    if (block != m_block || !m_lent) {
        void *moved = std::realloc(block, newBytes);
        if (moved && newBytes > oldBytes)
            std::memset(static_cast<char *>(moved) + oldBytes, 0, newBytes - oldBytes);
        return moved;
    }
    if (!reserve(newBytes, oldBytes))
        return nullptr;
    if (newBytes > oldBytes)
        std::memset(static_cast<char *>(m_block) + oldBytes, 0, newBytes - oldBytes);
    return m_block;
}

bool KeptBlockAllocator::reserve(std::size_t bytes, std::size_t keepBytes)
{
    if (bytes <= m_capacity)
        return true;
    // Growing by half keeps the copies of a growing table few and the spare room small; a reload
    // then finds room at once.
    const std::size_t grown = std::max(bytes, m_capacity + m_capacity / 2);
    void *block = take(grown, keepBytes);
    std::size_t capacity = grown;
    // Short of memory, the exact size may still be had.
    if (!block && grown > bytes) {
        block = take(bytes, keepBytes);
        capacity = bytes;
    }
    if (!block)
        return false;
    m_block = block;
    m_capacity = capacity;
    return true;
}

void *KeptBlockAllocator::take(std::size_t bytes, std::size_t keepBytes)
{
    if (keepBytes != 0)
        return std::realloc(m_block, bytes);
    // Nothing to keep: a fresh block spares realloc's copy.
    void *block = std::malloc(bytes);
    if (block) {
        std::free(m_block);
        m_block = nullptr;
    }
    return block;
}
