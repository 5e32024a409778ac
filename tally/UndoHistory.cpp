/*
 * Stores undo and redo steps as deltas. Each step holds the table from the other side of a change,
 * encoded against the table on this side as pieces that either copy a run of reference rows or
 * take the next rows kept whole. record encodes the table before a change against the table after
 * it. undoTarget and redoTarget decode the top step against the current table. Once the caller has
 * applied that table, undone or redone moves the step to the other stack, encoded again against
 * the table now current, and both stacks drop their oldest steps beyond stepLimit.
 */
#include "tally/UndoHistory.h"

#include <array>

namespace {

// Rows that the change did not touch share their texts with the table: settled by comparing
// where the texts lie before comparing them.
bool sameText(const QString &a, const QString &b)
{
    // Two QStrings that share data are equal without comparing characters; otherwise the
    // characters are compared.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

bool sameRow(const TallyRow &a, const TallyRow &b)
{
    return sameText(a.PLZ, b.PLZ) && sameText(a.Anzahl, b.Anzahl) &&
           sameText(a.Prozent, b.Prozent) && sameText(a.Lat, b.Lat) && sameText(a.Lon, b.Lon);
}

bool isWholeCopy(const UndoHistory::Delta &delta, std::size_t size)
{
    if (size == 0)
        return delta.pieces.empty();
    // A single piece covering every reference row from place 0 means target and reference are the
    // same rows in the same order.
    return delta.pieces.size() == 1 && delta.pieces.front().from == 0 &&
           static_cast<std::size_t>(delta.pieces.front().length) == size;
}

} // namespace

UndoHistory::Delta UndoHistory::encode(const std::vector<TallyRow> &target,
                                       const std::vector<TallyRow> &reference)
{
    // A change touches a few rows and the re-sort moves one row, shifting those between by one
    // place: each row is looked for where the rows before it lead, and a place or two around.
    constexpr std::array<int, 5> nearby = {0, 1, -1, 2, -2};
    const auto targetSize = static_cast<int>(target.size());
    const auto referenceSize = static_cast<int>(reference.size());
    Delta delta;
    int next = 0; // where in `reference` the next target row is expected
    for (int k = 0; k < targetSize;) {
        int found = -1;
        // Only five places are searched, so a row that moved further than two places is kept
        // whole, which costs only space.
        for (int offset : nearby) {
            const int place = next + offset;
            if (place >= 0 && place < referenceSize &&
                sameRow(target[static_cast<std::size_t>(k)],
                        reference[static_cast<std::size_t>(place)])) {
                found = place;
                break;
            }
        }
        // A row that is not found is kept whole and joins the literal piece just before it, if
        // there is one.
        if (found < 0) {
            delta.rows.push_back(target[static_cast<std::size_t>(k)]);
            if (!delta.pieces.empty() && delta.pieces.back().from < 0)
                ++delta.pieces.back().length;
            else
                delta.pieces.push_back({-1, 1});
            ++k;
            // The missing row is assumed to stand in for one reference row, so the search moves on
            // by one.
            ++next;
            continue;
        }
        int length = 0;
        // The run grows while the rows keep matching one after the other. Example: reference
        // [A,B,C,D] and target [A,X,C,D] give the pieces {0,1}, {-1,1}, {2,2} and the rows [X].
        while (k < targetSize && found + length < referenceSize &&
               sameRow(target[static_cast<std::size_t>(k)],
                       reference[static_cast<std::size_t>(found + length)])) {
            ++k;
            ++length;
        }
        delta.pieces.push_back({found, length});
        // The next target row is expected right after the run.
        next = found + length;
    }
    delta.rows.shrink_to_fit();
    return delta;
}

std::vector<TallyRow> UndoHistory::decode(const Delta &delta,
                                          const std::vector<TallyRow> &reference)
{
    std::vector<TallyRow> rows;
    // The pieces' lengths add up to the decoded size, so rows is reserved once.
    std::size_t size = 0;
    for (const Delta::Piece &piece : delta.pieces)
        size += static_cast<std::size_t>(piece.length);
    rows.reserve(size);
    auto literal = delta.rows.begin();
    for (const Delta::Piece &piece : delta.pieces) {
        // Literal pieces take delta.rows in order, so they must be read in the order encode wrote
        // them.
        if (piece.from < 0) {
            rows.insert(rows.end(), literal, literal + piece.length);
            literal += piece.length;
        } else {
            // The reference must be the table the delta was encoded against, or these places fall
            // outside it.
            const auto first = reference.begin() + piece.from;
            rows.insert(rows.end(), first, first + piece.length);
        }
    }
    return rows;
}

void UndoHistory::push(std::deque<Step> &steps, Step step)
{
    steps.push_back(std::move(step));
    // Only the oldest steps are dropped; the newest always stays.
    while (steps.size() > stepLimit)
        steps.pop_front();
}

bool UndoHistory::record(const std::vector<TallyRow> &before, const std::vector<TallyRow> &after,
                         const QString &what)
{
    // The table before the change is kept against the table after it, because undoTarget decodes
    // against the table the change left.
    return record(encode(before, after), after.size(), what);
}

bool UndoHistory::record(Delta before, std::size_t afterSize, const QString &what)
{
    // Kept whole against the table after: the same rows in the same order.
    if (isWholeCopy(before, afterSize))
        return false;
    // A new change makes the undone steps unreachable, so redo is forgotten; a change that made no
    // difference keeps them.
    m_redo.clear();
    push(m_undo, {std::move(before), what});
    return true;
}

std::vector<TallyRow> UndoHistory::undoTarget(const std::vector<TallyRow> &current) const
{
    // With no step, a copy of the current table comes back, so applying it changes nothing.
    return canUndo() ? decode(m_undo.back().other, current) : current;
}

std::vector<TallyRow> UndoHistory::redoTarget(const std::vector<TallyRow> &current) const
{
    return canRedo() ? decode(m_redo.back().other, current) : current;
}

void UndoHistory::undone(const std::vector<TallyRow> &before, const std::vector<TallyRow> &after)
{
    moveStep(m_undo, m_redo, before, after);
}

void UndoHistory::redone(const std::vector<TallyRow> &before, const std::vector<TallyRow> &after)
{
    moveStep(m_redo, m_undo, before, after);
}

void UndoHistory::moveStep(std::deque<Step> &from, std::deque<Step> &to,
                           const std::vector<TallyRow> &before, const std::vector<TallyRow> &after)
{
    if (from.empty())
        return;
    QString what = std::move(from.back().what);
    from.pop_back();
    // The name carries over. The replaced table is encoded against the one now current, which is
    // the table the next redo or undo will decode against.
    push(to, {encode(before, after), std::move(what)});
}

void UndoHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}
