#pragma once

#include <QSortFilterProxyModel>

// Sorts a FigureTableModel by its cells' values (Qt::UserRole) and keeps its sums last, in their
// own order, whichever way a column is sorted; rows of equal value keep the model's order.
class FigureSortProxy : public QSortFilterProxyModel
{
public:
    explicit FigureSortProxy(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
