// The main window's keyboard beyond the buttons: typing that reaches the input field wherever
// the focus is, the find field, and the line after a file action.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "app/MainUnit.h"
#include "app/PlaceColumns.h"
#include "tally/ChangeNote.h"

namespace {

// A key that types a character into a field: no Strg or Alt, and not the blank, which presses a
// focused button and is no part of a code.
bool typesCharacter(const QKeyEvent &key)
{
    const auto chording =
        key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString text = key.text();
    return chording == Qt::NoModifier && !text.isEmpty() && text.front().isPrint() &&
           !text.front().isSpace();
}

bool isEnter(const QKeyEvent &key)
{
    const auto chording =
        key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return chording == Qt::NoModifier &&
           (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
}

// A text field, a date field, or a part of one: it types its own characters.
bool takesText(const QWidget *widget)
{
    for (; widget && !widget->isWindow(); widget = widget->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(widget) ||
            qobject_cast<const QAbstractSpinBox *>(widget))
            return true;
    }
    return false;
}

} // namespace

void TMainForm::connectTyping()
{
    // The list's own type-ahead would jump to a row instead of counting the code.
    m_typingSources = {ListView1, LandCombo};
    for (QPushButton *button : findChildren<QPushButton *>())
        m_typingSources << button;
    for (QObject *source : std::as_const(m_typingSources))
        source->installEventFilter(this);
    FindEd->installEventFilter(this);
    connect(FindEd, &QLineEdit::textEdited, this,
            [this] { findFrom(std::max(0, ListView1->currentIndex().row())); });
    connect(FindEd, &QLineEdit::returnPressed, this,
            [this] { findFrom(ListView1->currentIndex().row() + 1); });
}

void TMainForm::routeTypingFrom(QWidget &window)
{
    QList<QWidget *> widgets = window.findChildren<QWidget *>();
    widgets.prepend(&window);
    for (QWidget *widget : std::as_const(widgets)) {
        // A popup list is a window of its own and keeps its keys.
        if (widget->window() == &window && !takesText(widget)) {
            widget->installEventFilter(this);
            m_typingSources << widget;
        }
    }
}

bool TMainForm::routeTypingToField(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_typingSources.contains(watched))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // In another window Enter presses nothing: the field may not have the keyboard yet when the
    // code's Enter comes, so it goes there as well.
    const bool elsewhere = static_cast<QWidget *>(watched)->window() != this;
    if (!typesCharacter(*key) && !(elsewhere && isEnter(*key)))
        return false;
    if (elsewhere)
        activateWindow();
    PlzEd->setFocus(Qt::OtherFocusReason);
    QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), key->text(),
                    key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(PlzEd, &typed);
    return true;
}

bool TMainForm::handleFindKey(QEvent *event)
{
    // Esc here closes the find only: it must not reach the window, where it removes a count.
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape)
        return false;
    if (event->type() == QEvent::KeyPress)
        closeFind();
    event->accept();
    return true;
}

void TMainForm::openFind()
{
    FindBar->show();
    FindEd->setFocus(Qt::ShortcutFocusReason);
    FindEd->selectAll();
}

void TMainForm::closeFind()
{
    FindBar->hide();
    FindNote->clear();
    PlzEd->setFocus(Qt::OtherFocusReason);
}

void TMainForm::findFrom(int from)
{
    const int row = m_placeColumns->findRow(FindEd->text(), from);
    const bool searched = !FindEd->text().trimmed().isEmpty();
    FindNote->setText(searched && row < 0 ? QStringLiteral("Nicht gefunden.") : QString());
    if (row < 0)
        return;
    const QModelIndex found = m_placeColumns->index(row, 0);
    ListView1->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    ListView1->scrollTo(found, QAbstractItemView::PositionAtCenter);
}

void TMainForm::sayFileWritten(const QString &done, const QString &path)
{
    const QFileInfo file(path);
    const ChangeNote note =
        notes::written(done, file.fileName(), tally().size(), tally().totalCount());
    StatusLabel->setText(note.text);
    StatusLabel->setPalette(palette());
    StatusLabel->setToolTip(QDir::toNativeSeparators(file.absolutePath()));
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (routeTypingToField(watched, event))
        return true;
    const bool isKey =
        event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (watched == FindEd && isKey)
        return handleFindKey(event);
    if (watched == PlzEd && event->type() == QEvent::ShortcutOverride) {
        // Kept from the field, which claims them for its own undo: the window's actions take
        // them and ask the field first.
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (!isUndoOrRedoKey(*keyEvent))
            return false;
        updateCommands();
        return true;
    }
    if (watched != PlzEd || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    const bool isEnter = keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter;
    if (!isEnter && keyEvent->text().isEmpty())
        return false;
    QChar key = isEnter ? QChar(u'\r') : keyEvent->text().front();
    guarded([&] { PlzEdKeyPress(PlzEd, key); });
    return isEnter;
}

bool TMainForm::event(QEvent *event)
{
    // A change made without a handler of the window (by program) shows in the enabled states
    // before the keys are matched.
    if (event->type() == QEvent::ShortcutOverride)
        updateCommands();
    return QWidget::event(event);
}

void TMainForm::keyPressEvent(QKeyEvent *event)
{
    // Esc that no control took is a click on the first cancel button, wherever the focus is.
    // The open country list is a window of its own: it keeps its Esc and only closes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        DelOneBtn->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
