#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

// A read-only table of figures for the evaluation's parts: each cell shows its text (numbers in
// German format) and sorts by its value (Qt::UserRole), so "1.234" sorts after "999".
class FigureTableModel : public QAbstractTableModel
{
public:
    struct Cell
    {
        QString text;
        QVariant value; // what the column sorts by; the text when empty
    };
    using Row = std::vector<Cell>;

    explicit FigureTableModel(QStringList headers, QObject *parent = nullptr);

    // Replaces every row at once.
    void setRows(std::vector<Row> rows);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList m_headers;
    std::vector<Row> m_rows;
};
