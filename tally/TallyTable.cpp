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

// Sort key: the count, with rows that hold no whole number below every real count.
qint64 sortKey(const TallyRow &row)
{
    const auto count = toWholeNumber(row.Anzahl);
    return count ? *count : std::numeric_limits<qint64>::min();
}

} // namespace

TallyTable::TallyTable(QObject *parent) : QAbstractTableModel(parent)
{
}

int TallyTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : size();
}

int TallyTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TallyTable::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole)
        return {};
    return row(index.row()).*columnFields[index.column()];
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
    endInsertRows();
}

void TallyTable::setField(int row, Column column, const QString &text)
{
    QString &target = m_rows[static_cast<std::size_t>(row)].*columnFields[column];
    if (target == text)
        return;
    target = text;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void TallyTable::removeRowAt(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void TallyTable::removeAllRows()
{
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void TallyTable::takeOneCount(int row)
{
    const QString &countText = this->row(row).Anzahl;
    const auto count = toWholeNumber(countText);
    if (!count)
        throw ConversionError(countText);
    const qint64 remaining = qint64{*count} - 1;
    if (remaining <= 0)
        removeRowAt(row);
    else
        setField(row, AnzahlColumn, QString::number(remaining));
}

std::optional<QString> TallyTable::percentageOf(qint32 count, qint64 divisor) const
{
    return percentageText(qint64{count} * 100, divisor, m_decimalSeparator);
}

qint64 TallyTable::totalCount() const
{
    return std::accumulate(m_rows.begin(), m_rows.end(), qint64{0},
                           [](qint64 sum, const TallyRow &row) {
                               return sum + toWholeNumber(row.Anzahl).value_or(0);
                           });
}

void TallyTable::recomputePercentages(qint64 divisor)
{
    if (m_rows.empty() || divisor == 0)
        return;
    for (TallyRow &row : m_rows) {
        const auto count = toWholeNumber(row.Anzahl);
        if (count)
            row.Prozent = *percentageOf(*count, divisor);
    }
    emit dataChanged(index(0, ProzentColumn), index(size() - 1, ProzentColumn), {Qt::DisplayRole});
}

void TallyTable::resort()
{
    if (isInBatch())
        return;
    std::vector<qint64> keys(m_rows.size());
    std::transform(m_rows.begin(), m_rows.end(), keys.begin(), sortKey);
    if (std::is_sorted(keys.begin(), keys.end(), std::greater<>()))
        return;

    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return keys[static_cast<std::size_t>(a)] > keys[static_cast<std::size_t>(b)];
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<TallyRow> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newPlace(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(m_rows[static_cast<std::size_t>(order[i])]));
        newPlace[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    }
    m_rows = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &old : before)
        after.append(index(newPlace[static_cast<std::size_t>(old.row())], old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TallyTable::beginBatch()
{
    if (m_batchDepth++ == 0)
        emit batchStarted();
}

void TallyTable::endBatch()
{
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    resort();
    emit batchFinished();
}
