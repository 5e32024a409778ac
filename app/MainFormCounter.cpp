// The main window at the counter: the line that says what the last change did, undo and redo
// of the tally from the keyboard, and the country keys.
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTreeView>

#include "app/MainUnit.h"
#include "tally/TallyTable.h"

bool TMainForm::isUndoOrRedoKey(const QKeyEvent &key)
{
    const auto modifiers = key.modifiers();
    const bool isUndo = key.key() == Qt::Key_Z && modifiers == Qt::ControlModifier;
    const bool isRedo =
        (key.key() == Qt::Key_Y && modifiers == Qt::ControlModifier) ||
        (key.key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier));
    return isUndo || isRedo;
}

void TMainForm::showNote()
{
    const ChangeNote &note = m_session.lastNote();
    StatusLabel->setText(note.text);
    StatusLabel->setToolTip(QString());
    QPalette colours = palette();
    if (note.isWarning)
        colours.setColor(QPalette::WindowText, QColor(176, 32, 0));
    StatusLabel->setPalette(colours);
    if (const int row = tally().markedRow(); row >= 0)
        ListView1->scrollTo(ListView1->model()->index(row, 0));
}

void TMainForm::undoTally()
{
    guarded([this] { m_session.undo(); }); // saves, re-sorts
    showNote();
    PlzEd->setFocus();
}

void TMainForm::redoTally()
{
    guarded([this] { m_session.redo(); }); // saves, re-sorts
    showNote();
    PlzEd->setFocus();
}

void TMainForm::chooseCountry(int index)
{
    LandCombo->setCurrentIndex(index);
    guarded([this] { LandComboChange(); });
    PlzEd->setFocus();
}

void TMainForm::connectShortcuts()
{
    // In the input field with text in it, the field keeps these keys for its own undo (the
    // event filter lets them through); with the field empty they act on the tally.
    const auto shortcut = [this](QKeySequence keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undoTally(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { redoTally(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { redoTally(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { openFind(); });
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3};
    for (int index = 0; index < LandCombo->count() && index < 3; ++index)
        shortcut(QKeySequence(Qt::CTRL | digits[index]), [this, index] { chooseCountry(index); });
}
