/*
 * Keeps the tally rows, plus a parallel vector of their counts parsed once, and shows them to Qt
 * views as a flat five-column model. Every edit goes through appendRow, setField, removeRowAt,
 * removeAllRows, replaceRows or takeOneCount. These keep m_counts in step with m_rows and, after
 * keepRowsBefore, hand the rows about to change to m_before first. resort works out a stable
 * descending order from the counts, and reorder applies it inside layout signals, carrying
 * persistent indexes such as the marked row along. Batches nest, and only the outermost end
 * re-sorts.
 */
#include "tally/TallyTable.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "tally/Percentage.h"
#include "util/Errors.h"
#include "util/WholeNumber.h"

namespace {

// The row's fields in column order.
constexpr QString TallyRow::*columnFields[] = {&TallyRow::PLZ, &TallyRow::Anzahl,
                                               &TallyRow::Prozent, &TallyRow::Lat, &TallyRow::Lon};

} // namespace

TallyTable::TallyTable(QObject *parent) : QAbstractTableModel(parent)
{
}

int TallyTable::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, so views never ask for children.
    return parent.isValid() ? 0 : size();
}

int TallyTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TallyTable::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TallyRow &shown = row(index.row());
    // Either coordinate alone is enough for the row to count as placed.
    const bool hasPlace = !shown.Lat.isEmpty() || !shown.Lon.isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        // columnFields maps the column number straight to the row's member, so the Column enum and
        // the pointer array must stay in the same order.
        return shown.*columnFields[index.column()];
    case MarkedRole:
        // m_marked is a persistent index, so after a re-sort it still points at the same row, and
        // it becomes invalid when that row is removed.
        return m_marked.isValid() && m_marked.row() == index.row();
    case HasPlaceRole:
        return hasPlace;
    default:
        return {};
    }
}

void TallyTable::setMarkedRow(int row)
{
    const int before = markedRow();
    if (before == row)
        return;
    // A row out of range, such as -1, clears the mark.
    m_marked =
        row >= 0 && row < size() ? QPersistentModelIndex(index(row, 0)) : QPersistentModelIndex();
    // Both the row losing the mark and the row gaining it are repainted; a -1 on either side is
    // skipped.
    for (int changed : {before, markedRow()}) {
        if (changed >= 0)
            emit dataChanged(index(changed, 0), index(changed, ColumnCount - 1), {MarkedRole});
    }
}

QVariant TallyTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return {};
    static const char16_t *const captions[] = {u"PLZ", u"Anzahl", u"Prozent", u"Lat", u"Lon"};
    return QString::fromUtf16(captions[section]);
}

void TallyTable::appendRow(const TallyRow &row)
{
    beginInsertRows({}, size(), size());
    m_rows.push_back(row);
    // m_counts is parsed here and wherever Anzahl is written, so it always holds one entry per
    // row.
    m_counts.push_back(toWholeNumber(row.Anzahl));
    endInsertRows();
}

void TallyTable::setField(int row, Column column, const QString &text)
{
    QString &target = m_rows[static_cast<std::size_t>(row)].*columnFields[column];
    // An unchanged text sends no signal and records nothing in m_before.
    if (target == text)
        return;
    // The row is kept as it was before the write, so a kept snapshot holds the old text.
    if (m_before)
        m_before->keep(static_cast<std::size_t>(row), m_rows[static_cast<std::size_t>(row)]);
    target = text;
    if (column == AnzahlColumn)
        m_counts[static_cast<std::size_t>(row)] = toWholeNumber(text);
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void TallyTable::removeRowAt(int row)
{
    // Removal shifts every later row's index, so the whole table is kept rather than one row.
    if (m_before)
        m_before->keepAll(m_rows);
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    m_counts.erase(m_counts.begin() + row);
    endRemoveRows();
}

void TallyTable::removeAllRows()
{
    // An empty table sends no reset, so views are not refreshed for nothing.
    if (m_rows.empty())
        return;
    if (m_before)
        m_before->keepAll(m_rows);
    beginResetModel();
    m_rows.clear();
    m_counts.clear();
    endResetModel();
}

void TallyTable::replaceRows(std::vector<TallyRow> rows)
{
    if (m_before)
        m_before->keepAll(m_rows);
    beginResetModel();
    m_rows = std::move(rows);
    // The counts are parsed again because the new rows bring their own Anzahl texts.
    m_counts.resize(m_rows.size());
    std::transform(m_rows.begin(), m_rows.end(), m_counts.begin(),
                   [](const TallyRow &row) { return toWholeNumber(row.Anzahl); });
    endResetModel();
}

void TallyTable::takeOneCount(int row)
{
    const auto count = this->count(row);
    // Throws before any change, so a row with a non-numeric count stays untouched.
    if (!count)
        throw ConversionError(this->row(row).Anzahl);
    // Subtracted in 64 bits so that the lowest qint32 cannot wrap. A count of "1" gives 0 and
    // removes the row; "5" is rewritten as "4".
    const qint64 remaining = qint64{*count} - 1;
    if (remaining <= 0)
        removeRowAt(row);
    else
        setField(row, AnzahlColumn, QString::number(remaining));
}

qint64 TallyTable::totalCount() const
{
    // Rows whose count is no whole number add 0.
    return std::accumulate(
        m_counts.begin(), m_counts.end(), qint64{0},
        [](qint64 sum, const std::optional<qint32> &count) { return sum + count.value_or(0); });
}

void TallyTable::recomputePercentages(qint64 divisor)
{
    // A divisor of 0 would divide by zero, so every row keeps its text.
    if (m_rows.empty() || divisor == 0)
        return;
    // Views repaint only what changed: after one entry that is usually a handful of rows out of
    // thousands, and a signal over the whole column would cost a view a pass over every row.
    constexpr std::size_t signalsPerRowLimit = 64;
    std::vector<int> changed;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        TallyRow &row = m_rows[i];
        const auto count = m_counts[i];
        if (!count)
            continue;
        // The numerator is count x 100: a count of 3 over a divisor of 12 passes 300/12, which is
        // 25 percent.
        auto text =
            changedPercentageText(row.Prozent, qint64{*count} * 100, divisor, m_decimalSeparator);
        if (!text)
            continue;
        // The row is kept before it is rewritten, like any other edit.
        if (m_before)
            m_before->keep(i, row);
        row.Prozent = std::move(*text);
        changed.push_back(static_cast<int>(i));
    }
    // changed is in ascending row order, so a single signal from its first row to its last covers
    // every rewritten cell.
    if (changed.size() > signalsPerRowLimit) {
        emit dataChanged(index(changed.front(), ProzentColumn),
                         index(changed.back(), ProzentColumn), {Qt::DisplayRole});
        return;
    }
    for (int row : changed) {
        const QModelIndex cell = index(row, ProzentColumn);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

std::vector<int> TallyTable::resort()
{
    // Inside a batch nothing moves; endBatch calls this once the outermost batch ends.
    if (isInBatch())
        return {};
    std::vector<qint64> keys(m_counts.size());
    std::transform(m_counts.begin(), m_counts.end(), keys.begin(), sortKey);
    // A table that is already in order sends no layout signals at all.
    if (std::is_sorted(keys.begin(), keys.end(), std::greater<>()))
        return {};

    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort over row numbers, so rows with equal counts keep their current order. For
    // counts [5,3,7] it gives order [2,0,1].
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return keys[static_cast<std::size_t>(a)] > keys[static_cast<std::size_t>(b)];
    });

    return reorder(order);
}

std::vector<int> TallyTable::reorder(const std::vector<int> &order)
{
    // Every row may move, so the whole table is kept first.
    if (m_before)
        m_before->keepAll(m_rows);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Qt expects persistent indexes to be moved between these two signals, which
    // applyOrderBetweenMoves does.
    std::vector<int> newPlace = applyOrderBetweenMoves(order);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return newPlace;
}

RowsBefore TallyTable::takeRowsBefore()
{
    // Without a keepRowsBefore, this returns a RowsBefore built for the current row count.
    RowsBefore before = m_before ? std::move(*m_before) : RowsBefore(m_rows.size());
    // Cleared so that later edits are no longer recorded.
    m_before.reset();
    return before;
}

std::vector<int> TallyTable::applyOrderBetweenMoves(const std::vector<int> &order)
{
    // Needs at least one row out of place; otherwise this scan would run past the end. resort only
    // calls reorder when the keys are out of order.
    std::size_t first = 0;
    while (static_cast<std::size_t>(order[first]) == first)
        ++first;
    // Places before first and after last are fixed, so the rows placed between them also come from
    // between them.
    std::size_t last = order.size() - 1;
    while (static_cast<std::size_t>(order[last]) == last)
        --last;
    // The rows are moved into a buffer first because their sources overlap the places they are
    // written to.
    std::vector<TallyRow> moved;
    std::vector<std::optional<qint32>> movedCounts;
    moved.reserve(last - first + 1);
    movedCounts.reserve(last - first + 1);
    std::vector<int> newPlace(order.size());
    std::iota(newPlace.begin(), newPlace.end(), 0);
    for (std::size_t i = first; i <= last; ++i) {
        const auto from = static_cast<std::size_t>(order[i]);
        moved.push_back(std::move(m_rows[from]));
        movedCounts.push_back(m_counts[from]);
        // For order [0,3,1,2,4], first is 1 and last is 3. Rows 3, 1 and 2 go to places 1, 2 and
        // 3, and rows 0 and 4 keep their places.
        newPlace[from] = static_cast<int>(i);
    }
    std::move(moved.begin(), moved.end(), m_rows.begin() + static_cast<std::ptrdiff_t>(first));
    std::copy(movedCounts.begin(), movedCounts.end(),
              m_counts.begin() + static_cast<std::ptrdiff_t>(first));
    // The marked row and any view selections follow their rows to their new places.
    movePersistentIndexes(newPlace);
    return newPlace;
}

void TallyTable::movePersistentIndexes(const std::vector<int> &newPlace)
{
    // Each persistent index is moved to its row's new place; its column stays the same.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &old : before)
        after.append(index(newPlace[static_cast<std::size_t>(old.row())], old.column()));
    changePersistentIndexList(before, after);
}

void TallyTable::beginBatch()
{
    // Only the outermost begin signals, so nested batches stay silent.
    if (m_batchDepth++ == 0)
        emit batchStarted();
}

void TallyTable::endBatch()
{
    // An end without a begin is ignored, and inner ends only count down.
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    resort();
    emit batchFinished();
}
