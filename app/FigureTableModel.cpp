/*
 * Keeps whole rows of cells replaced at once, with the last m_sumRows rows marked as sums. data()
 * answers each role from one cell: the text for display, the value (or the text when there is
 * none) for sorting, right alignment for cells with a value, and a tooltip for non-empty text
 * cells.
 */
#include "app/FigureTableModel.h"

#include <algorithm>

FigureTableModel::FigureTableModel(QStringList headers, QObject *parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers))
{
}

void FigureTableModel::setHeaders(QStringList headers)
{
    if (headers == m_headers)
        return;
    beginResetModel();
    m_headers = std::move(headers);
    endResetModel();
}

void FigureTableModel::setRows(std::vector<Row> rows, std::size_t sumRows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Clamped so that the subtraction in data() cannot wrap: asking for 3 sums with 2 rows keeps
    // 2.
    m_sumRows = std::min(sumRows, m_rows.size());
    endResetModel();
}

int FigureTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FigureTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant FigureTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    // With 5 rows and 2 sums, rows 3 and 4 answer true.
    if (role == SumRole)
        return static_cast<std::size_t>(index.row()) >= m_rows.size() - m_sumRows;
    const Row &row = m_rows[static_cast<std::size_t>(index.row())];
    // A row shorter than the headings shows empty cells in its last columns.
    if (static_cast<std::size_t>(index.column()) >= row.size())
        return {};
    const Cell &cell = row[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::ToolTipRole:
        return cell.value.isValid() || cell.text.isEmpty() ? QVariant() : QVariant(cell.text);
    case Qt::UserRole:
        return cell.value.isValid() ? cell.value : QVariant(cell.text);
    case Qt::TextAlignmentRole:
        return cell.value.isValid() ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant FigureTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers[section];
    return {};
}
