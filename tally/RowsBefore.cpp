/*
 * Records the table's rows as they stood before one change, copying only the rows the change
 * rewrites. Rows can be recovered in two ways: rows() rebuilds the whole earlier table, and
 * delta() describes it as runs of kept rows and runs of rows found in the table after the change.
 * Once keepAll has copied every row, keep does nothing and delta gives nothing.
 */
#include "tally/RowsBefore.h"

void RowsBefore::keep(std::size_t row, const TallyRow &current)
{
    // The first call for a row wins, because later calls see the row already changed. Rows at or
    // past m_size were added by the change and have no earlier state to keep.
    if (m_all || row >= m_size || m_slot[row] >= 0)
        return;
    m_slot[row] = static_cast<int>(m_kept.size());
    m_kept.push_back(current);
}

void RowsBefore::keepAll(const std::vector<TallyRow> &current)
{
    // Built through rows(), so rows that were already kept go back into the copy in their earlier
    // state.
    if (!m_all)
        m_all = rows(current);
}

std::vector<TallyRow> RowsBefore::rows(const std::vector<TallyRow> &current) const
{
    if (m_all)
        return *m_all;
    // Until rows are removed or reordered, a change only rewrites rows and adds some at the end.
    std::vector<TallyRow> rows(current.begin(),
                               current.begin() + static_cast<std::ptrdiff_t>(m_size));
    for (std::size_t row = 0; row < m_size; ++row)
        if (m_slot[row] >= 0)
            rows[row] = m_kept[static_cast<std::size_t>(m_slot[row])];
    return rows;
}

std::optional<UndoHistory::Delta> RowsBefore::delta(const std::vector<int> &newPlace) const
{
    if (m_all)
        return std::nullopt;
    UndoHistory::Delta delta;
    auto &pieces = delta.pieces;
    for (std::size_t row = 0; row < m_size; ++row) {
        if (m_slot[row] >= 0) {
            delta.rows.push_back(m_kept[static_cast<std::size_t>(m_slot[row])]);
            // A piece whose from is -1 is a run of rows taken in order from delta.rows.
            // Neighbouring kept rows lengthen the same run.
            if (!pieces.empty() && pieces.back().from < 0)
                ++pieces.back().length;
            else
                pieces.push_back({-1, 1});
            continue;
        }
        const int place = newPlace.empty() ? static_cast<int>(row) : newPlace[row];
        // Unchanged rows whose new places follow on from each other join one piece. With 4 rows,
        // only row 1 kept and no move, the pieces are {0,1}, {-1,1}, {2,2}.
        if (!pieces.empty() && pieces.back().from >= 0 &&
            pieces.back().from + pieces.back().length == place)
            ++pieces.back().length;
        else
            pieces.push_back({place, 1});
    }
    return delta;
}
