#include "app/TallyListView.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

#include "tally/TallyTable.h"

namespace {

// Shows the model's word on a row: the row the last change counted in bold on a light
// background, rows without coordinates in grey.
class TallyRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(TallyTable::MarkedRole).toBool()) {
            option->font.setBold(true);
            option->backgroundBrush = QColor(255, 236, 160);
        }
        if (!index.data(TallyTable::HasPlaceRole).toBool())
            option->palette.setColor(QPalette::Text, QColor(128, 128, 128));
    }
};

} // namespace

TallyListView::TallyListView(QWidget *parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsMovable(false);
    setItemDelegate(new TallyRowDelegate(this));
    // The marked row stays visible while the list does not have the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
}

void TallyListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // In single selection the view would make the next row current and select it; dropping the
    // current row first leaves nothing for it to move on from.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.parent() == parent && current.row() >= start &&
        current.row() <= end)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}
