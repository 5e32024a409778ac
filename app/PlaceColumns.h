#pragma once

#include <memory>

#include <QIdentityProxyModel>
#include <QString>

#include "tally/TallyTable.h"

class PlaceIndex;

// The tally list's view of the table: its five columns and after them "Ort" and "Land", the
// place of each row's coordinates in the country files ("–" where there is none). Only the list
// shows them: files, CSV and the map pages read the table itself. The list's tooltips live
// here too: the table holds no text of the window.
class PlaceColumns : public QIdentityProxyModel
{
    Q_OBJECT

public:
    enum Column { OrtColumn = TallyTable::ColumnCount, LandColumn, ColumnCount };

    // `places` is the program's index of the country files, read at the first question.
    PlaceColumns(TallyTable &table, std::shared_ptr<PlaceIndex> places, QObject *parent = nullptr);
    ~PlaceColumns() override;

    int columnCount(const QModelIndex &parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The first row, from `from` on and around past the end, one of whose codes begins with
    // `text` or whose place name holds it (case ignored); -1 when none does.
    int findRow(const QString &text, int from) const;

private:
    struct RowPlace
    {
        QString name;
        QString country;
    };
    RowPlace rowPlace(int row) const;
    // The place texts follow changes of the row they stand in.
    void forwardRowChanges(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles);

    TallyTable &m_table;
    // Reads the files when a place is first asked for: a tally without rows never reads them.
    std::shared_ptr<PlaceIndex> m_places;
};
