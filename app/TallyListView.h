#pragma once

#include <QTreeView>

// The tally table's report list: flat, whole rows, at most one selected, and the selection
// visible while the list has no focus. The selection is the user's alone: when the selected row
// is removed no other row is selected in its place, so the next "Ja" cannot act on a row the
// user never chose.
class TallyListView : public QTreeView
{
    Q_OBJECT

public:
    explicit TallyListView(QWidget *parent = nullptr);

    // Off: typed characters belong to the input field, not to a jump between rows.
    void keyboardSearch(const QString &) override {}

protected:
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
};
