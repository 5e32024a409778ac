#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include <QString>

#include "tally/TallyRow.h"

// The changes of this run, to be taken back and done again. Each step keeps the table as it
// was on the other side of the change, but only as far as it differs from the table on this
// side: runs of rows that both hold are kept as places, and only the rows the change touched
// are kept whole (their texts shared with the table). A table of 10,000 rows copied whole per
// step took about a megabyte; an entry's step takes a few rows.
//
// The caller applies a step's table and saves it; only when that went through does it tell the
// history (undone, redone), so a step whose save failed stays where it was.
class UndoHistory
{
public:
    // Older steps are dropped beyond this many.
    static constexpr std::size_t stepLimit = 1000;

    // Records a change from `before` to `after`, named `what`, and forgets the steps undone
    // before it. A change that left the table as it was is no step: false.
    bool record(const std::vector<TallyRow> &before, const std::vector<TallyRow> &after,
                const QString &what);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // What the next undo or redo takes back or does again.
    QString undoName() const { return canUndo() ? m_undo.back().what : QString(); }
    QString redoName() const { return canRedo() ? m_redo.back().what : QString(); }
    // The table that the last change started from, given the table it left (`current`).
    std::vector<TallyRow> undoTarget(const std::vector<TallyRow> &current) const;
    // The table that the last undone change left, given the table the undo left.
    std::vector<TallyRow> redoTarget(const std::vector<TallyRow> &current) const;
    // The undo target was applied and saved: `before` is the table it replaced.
    void undone(const std::vector<TallyRow> &before, const std::vector<TallyRow> &after);
    // The redo target was applied and saved: `before` is the table it replaced.
    void redone(const std::vector<TallyRow> &before, const std::vector<TallyRow> &after);

    std::size_t undoSteps() const { return m_undo.size(); }
    std::size_t redoSteps() const { return m_redo.size(); }
    void clear();

    // One side of a change, kept against the other: `pieces` say, in order, where its rows
    // come from: `length` rows of the other side from `from`, or, with `from` -1, the next
    // `length` rows of `rows`.
    struct Delta
    {
        struct Piece
        {
            int from;
            int length;
        };
        std::vector<Piece> pieces;
        std::vector<TallyRow> rows;
    };
    // The same for a change whose table before is already kept against the `afterSize` rows
    // it left.
    bool record(Delta before, std::size_t afterSize, const QString &what);

    // `target` kept against `reference`, and back.
    static Delta encode(const std::vector<TallyRow> &target,
                        const std::vector<TallyRow> &reference);
    static std::vector<TallyRow> decode(const Delta &delta, const std::vector<TallyRow> &reference);

private:
    struct Step
    {
        Delta other; // the table on the other side of the change
        QString what;
    };
    static void push(std::deque<Step> &steps, Step step);
    // The step on top of `from`, taken: kept on `to` as the table before it (`before`) against
    // the table it left (`after`).
    static void moveStep(std::deque<Step> &from, std::deque<Step> &to,
                         const std::vector<TallyRow> &before, const std::vector<TallyRow> &after);

    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
};
