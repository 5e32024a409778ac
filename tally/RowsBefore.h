#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "tally/TallyRow.h"
#include "tally/UndoHistory.h"

// The table's rows as they were before a change, kept while the change runs without copying
// every row: an entry rewrites a few rows of thousands, and copying all of them and freeing the
// copy cost it as much as its save. A row is kept as it was when the change first rewrites it;
// rows the change adds are at the end; a change that removes or reorders rows has all of them
// copied first.
class RowsBefore
{
public:
    explicit RowsBefore(std::size_t size) : m_size(size), m_slot(size, -1) {}

    // `current` (row `row` of the table as it was) is about to be rewritten.
    void keep(std::size_t row, const TallyRow &current);
    // Rows are about to be removed or reordered: `current` is the table now.
    void keepAll(const std::vector<TallyRow> &current);
    bool keepsAll() const { return m_all.has_value(); }

    // The rows before the change, given the rows it left (before any re-sort).
    std::vector<TallyRow> rows(const std::vector<TallyRow> &current) const;
    // The rows before the change kept against the rows it left, after a re-sort that put row r
    // at newPlace[r] (empty: no row moved). None when all rows had to be copied.
    std::optional<UndoHistory::Delta> delta(const std::vector<int> &newPlace) const;

private:
    std::size_t m_size;
    // Per row of the table before: where in m_kept it is, or -1 when it is as it was.
    std::vector<int> m_slot;
    std::vector<TallyRow> m_kept;
    std::optional<std::vector<TallyRow>> m_all;
};
