#include "app/FigureSortProxy.h"

#include "app/FigureTableModel.h"

FigureSortProxy::FigureSortProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(Qt::UserRole);
}

bool FigureSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const bool leftSum = left.data(FigureTableModel::SumRole).toBool();
    const bool rightSum = right.data(FigureTableModel::SumRole).toBool();
    // A descending sort asks the other way round: what comes last must then be "less".
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    if (leftSum != rightSum)
        return ascending ? rightSum : leftSum;
    if (leftSum)
        return ascending ? left.row() < right.row() : left.row() > right.row();
    return QSortFilterProxyModel::lessThan(left, right);
}
