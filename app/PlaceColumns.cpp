/*
 * Proxy over the tally table that adds an Ort and a Land column after the table's own columns,
 * computed per row from the place index. Columns below OrtColumn pass straight through the
 * identity proxy. The added columns get their own indexes, map back to the row's LonColumn, and
 * take their marks, colours and tooltip from the row's code. Changes to codes, coordinates or
 * marks in the table are re-announced for the added columns; findRow searches codes and place
 * names.
 */
#include "app/PlaceColumns.h"

#include "geo/Countries.h"
#include "geo/PlaceIndex.h"

namespace {

// Shown in both place columns when a row has no coordinates or no place is found for them.
const QString none = QStringLiteral("–");

} // namespace

PlaceColumns::PlaceColumns(TallyTable &table, std::shared_ptr<PlaceIndex> places, QObject *parent)
    : QIdentityProxyModel(parent), m_table(table), m_places(std::move(places))
{
    setSourceModel(&table);
    // The identity proxy already forwards changes in the table's columns; this connection covers
    // the place columns, which the table does not have.
    connect(&table, &TallyTable::dataChanged, this, &PlaceColumns::forwardRowChanges);
}

PlaceColumns::~PlaceColumns() = default;

int PlaceColumns::columnCount(const QModelIndex &parent) const
{
    // A flat list: child indexes have no columns.
    return parent.isValid() ? 0 : ColumnCount;
}

QModelIndex PlaceColumns::index(int row, int column, const QModelIndex &parent) const
{
    // Table columns go through the proxy's own mapping.
    if (column < OrtColumn)
        return QIdentityProxyModel::index(row, column, parent);
    // Place column indexes are checked against the table's current row count, since the table
    // cannot validate them.
    if (parent.isValid() || row < 0 || row >= m_table.size() || column >= ColumnCount)
        return {};
    return createIndex(row, column);
}

QModelIndex PlaceColumns::sibling(int row, int column, const QModelIndex &index) const
{
    // The table has no siblings in the place columns: they are asked of this model.
    return this->index(row, column, index.parent());
}

QModelIndex PlaceColumns::mapToSource(const QModelIndex &proxyIndex) const
{
    // The place columns stand for their row's last column of the table.
    if (proxyIndex.isValid() && proxyIndex.column() >= OrtColumn)
        return m_table.index(proxyIndex.row(), TallyTable::LonColumn);
    return QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant PlaceColumns::data(const QModelIndex &index, int role) const
{
    // Applies to every column of a valid row: no tooltip when the code's cell reports a place,
    // otherwise the warning about missing coordinates.
    if (index.isValid() && role == Qt::ToolTipRole) {
        if (m_table.index(index.row(), 0).data(TallyTable::HasPlaceRole).toBool())
            return {};
        return QStringLiteral("Ohne Koordinaten: die PLZ stand nicht in der Datei des gewählten "
                              "Landes. Sie wird gezählt, fehlt aber auf der Karte.");
    }
    if (!index.isValid() || index.column() < OrtColumn)
        return QIdentityProxyModel::data(index, role);
    if (role == Qt::DisplayRole) {
        const RowPlace place = rowPlace(index.row());
        return index.column() == OrtColumn ? place.name : place.country;
    }
    // The row's marks and colours are those of its code.
    return role == Qt::EditRole ? QVariant() : m_table.index(index.row(), 0).data(role);
}

QVariant PlaceColumns::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < OrtColumn)
        return QIdentityProxyModel::headerData(section, orientation, role);
    if (section == OrtColumn)
        return QStringLiteral("Ort");
    // Sections past LandColumn get no title.
    return section == LandColumn ? QVariant(QStringLiteral("Land")) : QVariant();
}

int PlaceColumns::findRow(const QString &text, int from) const
{
    const QString wanted = text.trimmed();
    const int rows = m_table.size();
    if (wanted.isEmpty() || rows == 0)
        return -1;
    // A start outside the table falls back to row 0. The loop wraps around: with 5 rows and a
    // start of 3, it checks rows 3, 4, 0, 1 and 2, each once.
    const int start = from >= 0 && from < rows ? from : 0;
    for (int step = 0; step < rows; ++step) {
        const int row = (start + step) % rows;
        const QString &codes = m_table.row(row).PLZ;
        // A row may hold several codes separated by commas; a match at the start of any of them
        // wins. The place name matches anywhere in it, both ignoring case.
        for (const QStringView code : QStringView(codes).split(u',')) {
            if (code.startsWith(wanted, Qt::CaseInsensitive))
                return row;
        }
        if (rowPlace(row).name.contains(wanted, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

PlaceColumns::RowPlace PlaceColumns::rowPlace(int row) const
{
    const TallyRow &tallyRow = m_table.row(row);
    // An empty latitude or longitude skips the lookup entirely.
    if (tallyRow.Lat.isEmpty() || tallyRow.Lon.isEmpty())
        return {none, none};
    const auto found = m_places->placeOfRow(tallyRow.PLZ, tallyRow.Lat, tallyRow.Lon);
    if (!found)
        return {none, none};
    // The country name is derived from the found country and the row's first code.
    return {found->place.name,
            placeCountryName(found->country, QStringView(tallyRow.PLZ).split(u',').front())};
}

void PlaceColumns::forwardRowChanges(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                     const QList<int> &roles)
{
    // Counts and percentages leave the place as it is; codes, coordinates and the mark do not.
    const bool placeOrMark =
        topLeft.column() == TallyTable::PlzColumn || bottomRight.column() >= TallyTable::LatColumn;
    // The re-emitted range always spans both place columns, over the same rows and roles.
    if (topLeft.isValid() && bottomRight.isValid() && placeOrMark)
        emit dataChanged(index(topLeft.row(), OrtColumn), index(bottomRight.row(), LandColumn),
                         roles);
}
