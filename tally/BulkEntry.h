#pragma once

#include <utility>
#include <vector>

#include <QHash>
#include <QString>

#include "tally/Entry.h"
#include "tally/TallyRow.h"

class TallyTable;

// Entries one after another, as an import makes them, each with exactly the effect of countCode
// followed by the re-sort, but without passes over every row: an entry of a table of 10,000
// rows read every caption and rewrote every percentage, and importing 10,000 codes took
// seconds. Codes and places are looked up in indexes; percentages are written only when a
// later entry could no longer write them (settle() or an entry with the divisor 0); rows keep
// their places until settle() puts them in the order the re-sorts would have given.
//
// That order follows from the stable re-sort after every entry: rows stand by count, highest
// first, and rows of one count in the order they reached it (rows whose count is no whole
// number last). So each row carries the step at which it last changed its count.
class BulkEntry
{
public:
    // How rows holding a code, or standing at a place, are found: through indexes of every
    // caption part and place, built once (worth it for many entries), or by a pass over the rows
    // (cheaper for one entry than building the indexes).
    enum class Finding { Indexed, Scan };
    // Whether a row without coordinates takes a code that the lookup places (as typing does: the
    // row is the code's, wherever it lies), or only a code without a place (as a merge does: the
    // other station's count came with its place, which such a row is not known to be).
    enum class Unplaced { TakeEveryCode, TakeUnplacedCodes };
    // The table must be in the order that every change leaves it in.
    BulkEntry(TallyTable &table, PlacesLookup lookup, Finding finding = Finding::Indexed,
              Unplaced unplaced = Unplaced::TakeEveryCode);
    BulkEntry(TallyTable &table, LatLonLookup getlatlon);

    BulkEntry(const BulkEntry &) = delete;
    BulkEntry &operator=(const BulkEntry &) = delete;

    // Enters a trimmed, non-empty code `count` times (nothing for 0 or less), as that many
    // single entries would. The outcome's countedRow is the first row (in table order) that
    // the first of them counted in. A code that holds a comma is never counted in a row and makes a
    // row per entry: more than `commaCodeLimit` of them are refused, entering nothing.
    EntryOutcome enter(const QString &code, qint32 count);
    static constexpr qint32 commaCodeLimit = 10000;
    // Joins a code to the caption of `row` (a code of the same place, counted with it) unless
    // a part of the caption is the code already; counts nothing.
    void joinCode(int row, const QString &code);
    // The lookup now answers otherwise (another country, another choice): forget its last answer.
    void lookupChanged() { m_hasLookedUp = false; }

    // The rows whose counts the entries since the last call (or settle()) changed or added, by
    // their places now, perhaps more than once: who counted where, for the journal's times.
    std::vector<int> takeChangedRows() { return std::exchange(m_changedRows, {}); }
    // Writes the percentages that the entries so far left unwritten; the rows keep their
    // places. After one entry the table is then what that entry saves (a new row last).
    void writePercentages() { writePendingPercentages(); }
    // Writes the percentages and returns the rows as the last single entry would have saved
    // them: its changes made, its re-sort not yet (a new row last).
    std::vector<TallyRow> rowsToSave();
    // Writes the percentages and puts the rows in order: the table is then exactly what the
    // single entries would have left.
    void settle();

private:
    struct RowState
    {
        qint64 key;      // TallyTable::sortKey of the count
        qint64 lastStep; // when the row last changed its count: orders rows of one count
    };

    void buildIndexes();
    void indexCodes(int row, QStringView text);
    void enterOnce(const QString &code, EntryOutcome &outcome);
    // Rows holding the code that take it (rowTakesCode), in table order.
    std::vector<int> rowsHolding(const QString &code);
    // The rows whose captions hold the code, and the rows at a place, in no order.
    std::vector<int> rowsNaming(const QString &code) const;
    std::vector<int> rowsAt(const QString &lat, const QString &lon) const;
    // The files' places of the code, looked up once for a run of entries of the same code.
    const CodePlaces &placesOf(const QString &code);
    // Adds `steps` to the counts of rows whose count can rise by that much, all at one step
    // (they keep their order among themselves); rows at the 32-bit maximum are reported.
    void raise(const std::vector<int> &rows, qint32 steps, EntryOutcome &outcome);
    static bool before(const RowState &first, const RowState &second);
    bool before(int a, int b) const;
    void writePendingPercentages();

    TallyTable &m_table;
    PlacesLookup m_lookup;
    Finding m_finding;
    Unplaced m_unplaced;
    std::vector<RowState> m_rows;
    qint64 m_step = 0;
    qint64 m_total = 0;
    // The divisor of the last entry that recomputed the percentages, while they are unwritten.
    qint64 m_pendingDivisor = 0;
    // The rows that the last entry changed, as they were before it, and the row it added: the
    // order that entry saved in.
    std::vector<std::pair<int, RowState>> m_changedByLastEntry;
    int m_addedByLastEntry = -1;
    std::vector<int> m_changedRows;
    QHash<QString, std::vector<int>> m_rowsByCode;
    QHash<std::pair<QString, QString>, std::vector<int>> m_rowsByPlace;
    // The last code looked up and its place: the file does not change during an import.
    QString m_lookedUpCode;
    CodePlaces m_lookedUpPlaces;
    bool m_hasLookedUp = false;
};
