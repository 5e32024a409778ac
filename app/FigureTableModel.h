#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

// A read-only table of figures for the evaluation's parts: each cell shows its text (numbers in
// German format) and sorts by its value (Qt::UserRole), so "1.234" sorts after "999". A text
// cell's tooltip is its whole text (a town's list of codes is cut at the column's edge).
class FigureTableModel : public QAbstractTableModel
{
public:
    struct Cell
    {
        QString text;
        QVariant value; // what the column sorts by; the text when empty
    };
    using Row = std::vector<Cell>;

    // True for the sums below a table's lines, which a sorted view keeps last.
    static constexpr int SumRole = Qt::UserRole + 1;

    explicit FigureTableModel(QStringList headers, QObject *parent = nullptr);

    // The columns' headings, for a table whose lines change their kind.
    void setHeaders(QStringList headers);
    // Replaces every row at once; the last `sumRows` of them are sums.
    void setRows(std::vector<Row> rows, std::size_t sumRows = 0);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList m_headers;
    std::vector<Row> m_rows;
    std::size_t m_sumRows = 0;
};
