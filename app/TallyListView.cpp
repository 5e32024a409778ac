#include "app/TallyListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "tally/TallyTable.h"

namespace {

// Shows the model's word on a row: the row the last change counted in bold on a light
// background, rows without coordinates in grey. Every cell is one line of text: it is drawn
// once, on the style's item background. The style's own item drawing lays each text out three
// times (size, elision, drawing), and the list is drawn anew after every Enter (the window
// Enter target).
class TallyRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool isMarked = index.data(TallyTable::MarkedRole).toBool();
        const bool isSelected = option.state & QStyle::State_Selected;
        const QWidget *view = option.widget;
        const QStyle *style = view ? view->style() : QApplication::style();
        // Most cells have no background of their own: nothing to draw under their text.
        if (isSelected || isMarked) {
            QStyleOptionViewItem panel = option;
            if (isMarked)
                panel.backgroundBrush = markedBackground;
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, view);
        }
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
        const auto group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                           : option.state & QStyle::State_Active   ? QPalette::Active
                                                                   : QPalette::Inactive;
        QFont font = option.font;
        font.setBold(isMarked);
        const QColor text = isSelected ? option.palette.color(group, QPalette::HighlightedText)
                            : index.data(TallyTable::HasPlaceRole).toBool()
                                ? option.palette.color(group, QPalette::Text)
                                : withoutPlace;
        painter->save();
        painter->setFont(font);
        painter->setPen(text);
        painter->drawText(textRect, Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignLeft,
                          fitting(index.data().toString(), QFontMetrics(font), textRect.width(),
                                  option.textElideMode));
        painter->restore();
    }

private:
    // The text, or its elided form when it is wider than the cell. Summing the characters'
    // advances needs no layout of the whole text; only a text that may not fit is measured.
    static QString fitting(const QString &text, const QFontMetrics &metrics, int width,
                           Qt::TextElideMode mode)
    {
        int advance = 0;
        for (const QChar character : text) {
            advance += metrics.horizontalAdvance(character);
            if (advance > width)
                return metrics.elidedText(text, mode, width);
        }
        return text;
    }

protected:
    // For the row height: a marked row is bold.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(TallyTable::MarkedRole).toBool()) {
            option->font.setBold(true);
            option->fontMetrics = QFontMetrics(option->font);
        }
    }

private:
    inline static const QColor markedBackground{255, 236, 160};
    inline static const QColor withoutPlace{128, 128, 128};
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
    // Codes, numbers and place names need no shaping: kerning and ligatures are skipped, which
    // halves the time the list takes to draw after every Enter (the window Enter target).
    QFont cells = font();
    cells.setStyleStrategy(QFont::PreferNoShaping);
    setFont(cells);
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
