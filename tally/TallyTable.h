#pragma once

#include <limits>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QString>

#include "tally/RowsBefore.h"
#include "tally/TallyRow.h"

// The tally table: the rows in display order, kept in descending order of count by a re-sort at
// the end of every operation that changes it. The list in the main window only shows it.
class TallyTable : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { PlzColumn, AnzahlColumn, ProzentColumn, LatColumn, LonColumn, ColumnCount };
    // Beside the texts, for the view to show them: whether the row is the one the last change
    // counted (it follows its row through re-sorts), and whether the row has coordinates.
    enum Role { MarkedRole = Qt::UserRole + 1, HasPlaceRole };

    explicit TallyTable(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const std::vector<TallyRow> &rows() const { return m_rows; }
    const TallyRow &row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }
    int size() const { return static_cast<int>(m_rows.size()); }
    // A row's count read as a whole number, or nothing when its text is none.
    std::optional<qint32> count(int row) const { return m_counts[static_cast<std::size_t>(row)]; }

    void appendRow(const TallyRow &row);
    void setField(int row, Column column, const QString &text);
    void removeRowAt(int row);
    void removeAllRows();
    // Puts these rows in place of all rows, as they are (no re-sort).
    void replaceRows(std::vector<TallyRow> rows);
    // Takes one count from a row; a row left with 0 or less is removed. Throws ConversionError
    // when the count is no whole number, leaving the row as it was.
    void takeOneCount(int row);

    // Marks the row the last change counted (-1: none); a change of the rows' content does not
    // keep it, a re-sort moves it with its row.
    void setMarkedRow(int row);
    int markedRow() const { return m_marked.isValid() ? m_marked.row() : -1; }

    // The separator that percentage texts are written with (the user's locale).
    void setDecimalSeparator(const QString &separator) { m_decimalSeparator = separator; }

    // Sum of all counts that are whole numbers; 64 bits, so it never wraps.
    qint64 totalCount() const;
    // Rewrites every row's percentage as its count x 100 / divisor. Rows whose count is no
    // whole number keep theirs; a divisor of 0 leaves every row as it is.
    void recomputePercentages(qint64 divisor);
    // Percentages over the sum of all counts.
    void updatePercentages() { recomputePercentages(totalCount()); }

    // Where a row with this count stands in the order: higher keys first, and a count that is
    // no whole number below every real one. The list's comparison and the re-sort share it.
    static qint64 sortKey(std::optional<qint32> count)
    {
        return count ? qint64{*count} : std::numeric_limits<qint64>::min();
    }

    // Stable sort by count, highest first; rows whose count is no whole number go last.
    // Inside a batch it waits for the batch's end. Returns where each row went (row r to
    // place [r]); empty when none moved.
    std::vector<int> resort();
    // Puts row order[i] at place i for every i, in a batch or not; `order` holds every row once.
    std::vector<int> reorder(const std::vector<int> &order);

    // Keeps the rows as they are now until takeRowsBefore(), whatever the table does meanwhile.
    void keepRowsBefore() { m_before.emplace(m_rows.size()); }
    RowsBefore takeRowsBefore();
    // A batch suspends the re-sort (and, in the window, the redraw); its end re-sorts once.
    void beginBatch();
    void endBatch();
    bool isInBatch() const { return m_batchDepth > 0; }

signals:
    void batchStarted();
    void batchFinished();

private:
    // Puts row order[i] at place i for every i. Only the stretch between the first and the last
    // row that moves is rewritten: after one entry that is a few rows out of thousands, and
    // moving them all made an Enter in the window twice as slow (the window Enter target).
    std::vector<int> applyOrderBetweenMoves(const std::vector<int> &order);
    // Persistent indexes follow their rows: row r went to newPlace[r].
    void movePersistentIndexes(const std::vector<int> &newPlace);

    std::vector<TallyRow> m_rows;
    // Each row's Anzahl read once when it is set: every Enter sums, compares and rewrites all
    // of them, and parsing 10,000 texts three times over was most of an entry's time.
    std::vector<std::optional<qint32>> m_counts;
    QString m_decimalSeparator = QStringLiteral(".");
    QPersistentModelIndex m_marked;
    int m_batchDepth = 0;
    std::optional<RowsBefore> m_before;
};
