/*
 * Counts codes into the tally table entry by entry, with the same result as single entries each
 * followed by a stable re-sort, but without touching every row each time. m_rows gives each row a
 * sort key and the step at which its count last changed, and before() orders rows by these.
 * Entries move rows in place and leave the percentage rewrite pending in m_pendingDivisor.
 * rowsToSave(), writePercentages() and settle() then write it out. settle() also reorders the
 * table and rebuilds every index, since row numbers change.
 */
#include "tally/BulkEntry.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "tally/TallyTable.h"

namespace {

// A count that has reached this value rises no further: raise() reports its row instead, and
// enter() caps each batch so that no count passes it.
constexpr qint32 countLimit = std::numeric_limits<qint32>::max();

// A row at the limit is reported by every entry of a run; this keeps each caption in the list only
// once.
void addOnce(QStringList &names, const QString &name)
{
    if (!names.contains(name))
        names.append(name);
}

} // namespace

BulkEntry::BulkEntry(TallyTable &table, PlacesLookup lookup, Finding finding, Unplaced unplaced)
    : m_table(table), m_lookup(std::move(lookup)), m_finding(finding), m_unplaced(unplaced)
{
    buildIndexes();
}

BulkEntry::BulkEntry(TallyTable &table, LatLonLookup getlatlon)
    : BulkEntry(table, oneFileLookup(std::move(getlatlon)))
{
}

// Each row's lastStep starts at its own index, so rows of one count keep their present table
// order. m_step then starts at the size, so every later change sorts after them. With Scan no
// index is built, and rowsNaming and rowsAt pass over the rows instead.
void BulkEntry::buildIndexes()
{
    const int size = m_table.size();
    m_rows.resize(static_cast<std::size_t>(size));
    m_rowsByCode.clear();
    m_rowsByPlace.clear();
    for (int i = 0; i < size; ++i) {
        m_rows[static_cast<std::size_t>(i)] = {TallyTable::sortKey(m_table.count(i)), i};
        if (m_finding == Finding::Scan)
            continue;
        const TallyRow &row = m_table.row(i);
        indexCodes(i, row.PLZ);
        m_rowsByPlace[{row.Lat, row.Lon}].push_back(i);
    }
    m_step = size;
    m_total = m_table.totalCount();
    // The last entry's record holds row numbers from before a reorder, so it is dropped here as
    // well.
    m_changedByLastEntry.clear();
    m_addedByLastEntry = -1;
    m_changedRows.clear();
}

void BulkEntry::indexCodes(int row, QStringView text)
{
    if (m_finding == Finding::Scan)
        return;
    // The parts as the entry compares them: cut at every comma, empty ones included.
    for (QStringView part : text.tokenize(u',')) {
        // A caption such as "12,12" names one part twice, but the row is listed only once.
        std::vector<int> &rows = m_rowsByCode[part.toString()];
        if (std::find(rows.begin(), rows.end(), row) == rows.end())
            rows.push_back(row);
    }
}

// Every lastStep is unique (start indexes, then m_step++), so no two rows compare equal. std::sort
// therefore gives the same order as a stable re-sort would.
bool BulkEntry::before(const RowState &first, const RowState &second)
{
    if (first.key != second.key)
        return first.key > second.key;
    return first.lastStep < second.lastStep;
}

bool BulkEntry::before(int a, int b) const
{
    return before(m_rows[static_cast<std::size_t>(a)], m_rows[static_cast<std::size_t>(b)]);
}

// A run of one code's entries calls the lookup only once. lookupChanged() clears the flag so the
// next call asks again.
const CodePlaces &BulkEntry::placesOf(const QString &code)
{
    if (!m_hasLookedUp || m_lookedUpCode != code) {
        m_lookedUpPlaces = m_lookup(code);
        m_lookedUpCode = code;
        m_hasLookedUp = true;
    }
    return m_lookedUpPlaces;
}

std::vector<int> BulkEntry::rowsNaming(const QString &code) const
{
    // A part never holds a comma, so a code with one is in no row.
    if (code.contains(u','))
        return {};
    if (m_finding == Finding::Indexed) {
        const auto found = m_rowsByCode.constFind(code);
        return found == m_rowsByCode.cend() ? std::vector<int>() : *found;
    }
    std::vector<int> rows;
    for (int row = 0; row < m_table.size(); ++row) {
        if (captionHoldsCode(m_table.row(row).PLZ, code))
            rows.push_back(row);
    }
    return rows;
}

// Coordinates are compared as exact strings, unlike rowTakesCode's distance test. A row that lies
// near the place but is spelled differently is not found here.
std::vector<int> BulkEntry::rowsAt(const QString &lat, const QString &lon) const
{
    if (m_finding == Finding::Indexed) {
        const auto found = m_rowsByPlace.constFind({lat, lon});
        return found == m_rowsByPlace.cend() ? std::vector<int>() : *found;
    }
    std::vector<int> rows;
    for (int row = 0; row < m_table.size(); ++row) {
        if (m_table.row(row).Lat == lat && m_table.row(row).Lon == lon)
            rows.push_back(row);
    }
    return rows;
}

// A row with either coordinate set takes the code if it lies at the code's place. A row with
// neither coordinate takes it under TakeEveryCode, or when the lookup found no place of its own.
// The rows come back in the order the re-sort would give them.
std::vector<int> BulkEntry::rowsHolding(const QString &code)
{
    std::vector<int> rows;
    for (int row : rowsNaming(code)) {
        const TallyRow &held = m_table.row(row);
        const bool placed = !held.Lat.isEmpty() || !held.Lon.isEmpty();
        if (placed ? rowTakesCode(held, placesOf(code))
                   : m_unplaced == Unplaced::TakeEveryCode || !placesOf(code).own)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), [this](int a, int b) { return before(a, b); });
    return rows;
}

// Rows whose count is not a whole number are skipped unchanged.
void BulkEntry::raise(const std::vector<int> &rows, qint32 steps, EntryOutcome &outcome)
{
    for (int row : rows) {
        const auto count = m_table.count(row);
        if (!count)
            continue;
        if (*count == countLimit) {
            addOnce(outcome.rowsAtCountLimit, m_table.row(row).PLZ);
            continue;
        }
        const qint32 raised = *count + steps; // the caller keeps it within the limit
        m_table.setField(row, TallyTable::AnzahlColumn, QString::number(raised));
        m_total += steps;
        RowState &state = m_rows[static_cast<std::size_t>(row)];
        // The state from before this entry is kept so rowsToSave() can restore the order that the
        // entry saved in.
        m_changedByLastEntry.emplace_back(row, state);
        m_changedRows.push_back(row);
        // Each row gets its own step in the order of `rows`, which rowsHolding sorted, so the
        // raised rows keep their order among themselves.
        state = {raised, m_step++};
    }
}

// A row number outside the table, or a code the caption already holds, leaves everything as it
// was.
void BulkEntry::joinCode(int row, const QString &code)
{
    if (row < 0 || row >= m_table.size() || captionHoldsCode(m_table.row(row).PLZ, code))
        return;
    m_table.setField(row, TallyTable::PlzColumn, m_table.row(row).PLZ + u',' + code);
    indexCodes(row, code);
}

// A pending divisor of 0 means nothing is pending. An entry whose divisor is 0 never stores one
// (see enterOnce).
void BulkEntry::writePendingPercentages()
{
    if (m_pendingDivisor == 0)
        return;
    m_table.recomputePercentages(m_pendingDivisor);
    m_pendingDivisor = 0;
}

void BulkEntry::enterOnce(const QString &code, EntryOutcome &outcome)
{
    m_changedByLastEntry.clear();
    m_addedByLastEntry = -1;
    // The divisor is the total after an entry that adds one. For example, a total of 9 gives 10. A
    // total of -1 gives 0, and then the percentages pending from earlier entries are written now,
    // before any count changes.
    const qint64 divisor = m_total + 1;
    // This entry writes no percentage: those of the last one that did must stand as they were.
    if (divisor == 0)
        writePendingPercentages();

    const std::vector<int> holding = rowsHolding(code);
    const auto counted = [&outcome](int row) {
        if (outcome.countedRow < 0)
            outcome.countedRow = row;
    };
    if (!holding.empty()) {
        // The outcome is shared by every entry of a run, so only the first entry sets countedRow,
        // and it takes the lowest row number.
        counted(*std::min_element(holding.begin(), holding.end()));
        raise(holding, 1, outcome);
    } else {
        QString lat;
        QString lon;
        int place = -1;
        if (const std::optional<CodePlace> &filePlace = placesOf(code).own) {
            lat = filePlace->lat;
            lon = filePlace->lon;
            // Among rows spelled at exactly the code's place, the code joins the one the re-sort
            // puts first.
            const std::vector<int> atPlace = rowsAt(lat, lon);
            if (!atPlace.empty())
                place = *std::min_element(atPlace.begin(), atPlace.end(),
                                          [this](int a, int b) { return before(a, b); });
        }
        if (place >= 0) {
            if (outcome.countedRow < 0)
                outcome.joinedCaption = m_table.row(place).PLZ;
            m_table.setField(place, TallyTable::PlzColumn, m_table.row(place).PLZ + u',' + code);
            indexCodes(place, code);
            counted(place);
            raise({place}, 1, outcome);
        } else {
            // With no row to take the code, a new row starts at count 1. It has empty coordinates
            // when the lookup found no place, and in the place index it stands under those empty
            // strings too.
            const int row = m_table.size();
            counted(row);
            m_table.appendRow({code, QStringLiteral("1"), QString(), lat, lon});
            m_rows.push_back({1, m_step++});
            m_addedByLastEntry = row;
            m_changedRows.push_back(row);
            m_total += 1;
            indexCodes(row, code);
            if (m_finding == Finding::Indexed)
                m_rowsByPlace[{lat, lon}].push_back(row);
        }
    }
    if (divisor != 0)
        m_pendingDivisor = divisor;
}

// A count of 0 or less returns an empty outcome. A comma code is entered one entry at a time,
// never in batches.
EntryOutcome BulkEntry::enter(const QString &code, qint32 count)
{
    EntryOutcome outcome;
    if (count <= 0)
        return outcome;
    if (code.contains(u',')) {
        if (count > commaCodeLimit) {
            outcome.refusedEntries = count;
            return outcome;
        }
        for (qint32 i = 0; i < count; ++i)
            enterOnce(code, outcome);
        return outcome;
    }

    // Once the first entry has placed the code, every further one only adds one to each row
    // that holds it and recomputes the percentages. Until the next row reaches the limit, all
    // of those entries but the last are taken as one step, and the last is made alone: if the
    // step ended on the divisor 0 (at most one entry of the run has it, as the total rises
    // with each), that last one writes the percentages.
    enterOnce(code, outcome);
    qint32 left = count - 1;
    while (left > 0) {
        const std::vector<int> holding = rowsHolding(code);
        // room is the smallest headroom below the limit among the rows that still rise. risingRows
        // is how many of them each entry adds to the total.
        qint64 room = countLimit;
        bool rising = false;
        qint64 risingRows = 0;
        for (int row : holding) {
            const auto rowCount = m_table.count(row);
            if (rowCount && *rowCount < countLimit) {
                rising = true;
                ++risingRows;
                room = std::min(room, qint64{countLimit} - *rowCount);
            }
        }
        if (!rising) {
            // Nothing changes any more: every further entry would repeat this one.
            enterOnce(code, outcome);
            break;
        }
        // For example, with 5 entries left, a total of 10 and 2 rising rows: steps is 5 and
        // skipped is 4. lastDivisor is 10 + 2·3 + 1 = 17, and the total becomes 18. The final
        // enterOnce then has divisor 19 and leaves 0 entries.
        const auto steps = static_cast<qint32>(std::min(qint64{left}, room));
        if (steps >= 2) {
            const qint32 skipped = steps - 1;
            const qint64 lastDivisor = m_total + risingRows * (skipped - 1) + 1;
            raise(holding, skipped, outcome);
            if (lastDivisor != 0)
                m_pendingDivisor = lastDivisor;
            left -= skipped;
        }
        enterOnce(code, outcome);
        --left;
    }
    return outcome;
}

// The last entry's changed rows get back their earlier states and its new row is held out. The
// rest are sorted as they stood when that entry was made, and the new row is appended after them.
std::vector<TallyRow> BulkEntry::rowsToSave()
{
    writePendingPercentages();
    std::vector<RowState> states = m_rows;
    for (const auto &[row, state] : m_changedByLastEntry)
        states[static_cast<std::size_t>(row)] = state;
    std::vector<int> order;
    order.reserve(m_rows.size());
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        if (row != m_addedByLastEntry)
            order.push_back(row);
    }
    std::sort(order.begin(), order.end(), [&states](int a, int b) {
        return before(states[static_cast<std::size_t>(a)], states[static_cast<std::size_t>(b)]);
    });
    if (m_addedByLastEntry >= 0)
        order.push_back(m_addedByLastEntry);
    std::vector<TallyRow> rows;
    rows.reserve(order.size());
    for (int row : order)
        rows.push_back(m_table.row(row));
    return rows;
}

// The table is reordered only when it is out of order. buildIndexes always runs afterwards,
// because row numbers, steps and the last-entry record refer to the old order.
void BulkEntry::settle()
{
    writePendingPercentages();
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (!std::is_sorted(order.begin(), order.end(),
                        [this](int a, int b) { return before(a, b); })) {
        std::sort(order.begin(), order.end(), [this](int a, int b) { return before(a, b); });
        m_table.reorder(order);
    }
    buildIndexes();
}
