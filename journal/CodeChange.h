#pragma once

#include <vector>

#include <QString>

#include "tally/TallyRow.h"

// What a change of the tally is, as the journal keeps it.
enum class ChangeKind {
    Entry,
    RemoveOne,
    RemoveRow,
    Clear,
    Open,
    Import,
    Merge,
    Undo,
    Redo,
    // Percentages recomputed: no count changed, but it is an undo step.
    Percentages,
    // The save file at start differed from what the journal expected: taken as it is.
    FromSaveFile,
};

// The journal's word for a kind ("entry", "remove-one", …), as other tools read it.
QString kindName(ChangeKind kind);

// How one row's count changed: the row is known by its code text and its coordinates (the tally
// may hold the same code text at two places).
struct CodeChange
{
    QString code;    // the row's code text, several codes joined by "," for one place
    QString country; // "DE", "AT", "CH", or empty when not known
    QString place;   // the place's name when the change knew it, else empty
    QString lat;
    QString lon;
    qint64 delta = 0;

    friend bool operator==(const CodeChange &, const CodeChange &) = default;
};

// The counts that changed from `before` to `after`, one per row key whose summed count differs.
// Counts that are no whole number count as 0. Country and place stay empty.
std::vector<CodeChange> countChanges(const std::vector<TallyRow> &before,
                                     const std::vector<TallyRow> &after);

// `rows` with each change's delta added (sign +1) or taken away (sign -1): a row left at 0 or
// less goes, a row missing gains a row at the end. Percentages are left for the caller.
std::vector<TallyRow> applyChanges(std::vector<TallyRow> rows,
                                   const std::vector<CodeChange> &changes, int sign);

// The "DE"/"AT"/"CH" of a country list index; empty outside the list.
QString countryCode(int index);
