#include "app/BoxTyping.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

namespace {

// Whether a key pressed in a box is kept for the field. `typedSince`: a key was kept since the
// box appeared, so Enter, the blank and Backspace belong to that code too.
bool keptForField(const QKeyEvent &key, bool typedSince)
{
    // Alt with a letter is a button's, Strg+C copies the box's text.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
        return typedSince;
    case Qt::Key_Escape:
        return false;
    default:
        break;
    }
    // A letter too: a box would take it for the button it underlines ("n" for "Nein"), but it
    // may be the start of "A-6900" or "CH 8001".
    const QString text = key.text();
    if (text.isEmpty() || !text.front().isPrint())
        return false;
    // The blank presses the focused button; in a code it can only come after something typed.
    return typedSince || !text.front().isSpace();
}

QLineEdit *counterField()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"TMainForm")
            return widget->findChild<QLineEdit *>(QStringLiteral("PlzEd"));
    }
    return nullptr;
}

// Whether `object` belongs to the box `box`: one of its widgets or its window.
bool inBox(const QObject *object, const QWidget &box)
{
    if (object->isWidgetType())
        return static_cast<const QWidget *>(object)->window() == &box;
    return object == box.windowHandle();
}

// Input that a standing box keeps from the other windows, as a modal box would.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

// Presses the button of `box` that Alt with the key's letter stands for; whether there was one.
bool pressMnemonic(QWidget &box, const QKeyEvent &key)
{
    if (!(key.modifiers() & Qt::AltModifier))
        return false;
    const QKeySequence pressed(key.keyCombination());
    for (QAbstractButton *button : box.findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->isEnabled() && button->shortcut() == pressed) {
            button->animateClick();
            return true;
        }
    }
    return false;
}

// What was kept, as the field will get it: "⏎" for Enter, Backspace takes back a letter.
QString keptText(const std::deque<QString> &texts)
{
    QString shown;
    for (const QString &text : texts) {
        if (text == u"\b")
            shown.chop(1);
        else
            shown += text;
    }
    return shown;
}

} // namespace

BoxTyping::BoxTyping()
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(100);
    connect(&m_retry, &QTimer::timeout, this, [this] { scheduleTyping(); });
}

BoxTyping::~BoxTyping()
{
    if (!m_boxes.empty())
        QCoreApplication::instance()->removeEventFilter(this);
}

BoxTyping::Watch::Watch(BoxTyping &typing, QWidget &box) : m_typing(typing)
{
    // On the application: a key reaches the box's focused button before the box itself.
    if (typing.m_boxes.empty())
        QCoreApplication::instance()->installEventFilter(&typing);
    const auto *message = qobject_cast<QMessageBox *>(&box);
    typing.m_boxes.push_back({&box, false, message ? message->informativeText() : QString()});
}

BoxTyping::Watch::~Watch()
{
    m_typing.m_boxes.pop_back();
    if (m_typing.m_boxes.empty())
        QCoreApplication::instance()->removeEventFilter(&m_typing);
    m_typing.scheduleTyping();
}

bool BoxTyping::eventFilter(QObject *watched, QEvent *event)
{
    if (m_boxes.empty() || !m_boxes.back().window)
        return false;
    Box &box = m_boxes.back();
    if (!inBox(watched, *box.window))
        return outsideBox(box, watched, event);
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    return keepKey(box, *static_cast<QKeyEvent *>(event));
}

bool BoxTyping::keepKey(Box &box, const QKeyEvent &key)
{
    if (!keptForField(key, box.typedSince))
        return false;
    box.typedSince = true;
    m_kept.push_back({key.key(), key.modifiers(), key.text()});
    showKept(box);
    return true;
}

bool BoxTyping::outsideBox(Box &box, QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The window system hands the keyboard to the box a moment after it shows, and the
        // operator types on: what reaches another window is the box's.
        if (!watched->isWidgetType())
            return false; // its window gives it to the focused widget, taken here then
        const auto &key = *static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::KeyPress && pressMnemonic(*box.window, key))
            return true;
        QWidget *target = box.window->focusWidget();
        if (!target)
            target = box.window;
        QKeyEvent again(key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat(),
                        key.count());
        QCoreApplication::sendEvent(target, &again);
        return true;
    }
    case QEvent::ShortcutOverride:
        // Taken as a key, which then goes to the box: no shortcut of another window runs.
        event->accept();
        return true;
    case QEvent::Close:
        if (!watched->isWindowType())
            return false; // the program's own closing, never while a box stands
        event->ignore();
        return true;
    case QEvent::WindowActivate:
        // A click elsewhere hands the window system's keyboard back to the box.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            QMetaObject::invokeMethod(
                box.window,
                [window = box.window] {
                    if (!window->isVisible())
                        return; // answered meanwhile: the keyboard stays where it went
                    window->raise();
                    window->activateWindow();
                },
                Qt::QueuedConnection);
        }
        return false;
    default:
        if (!isInput(event->type()))
            return false;
        event->ignore();
        return true;
    }
}

void BoxTyping::showKept(Box &box) const
{
    auto *message = qobject_cast<QMessageBox *>(box.window);
    if (!message)
        return;
    std::deque<QString> texts;
    for (const Key &key : m_kept) {
        if (key.key == Qt::Key_Return || key.key == Qt::Key_Enter)
            texts.push_back(QStringLiteral(" \u23CE "));
        else if (key.key == Qt::Key_Backspace)
            texts.push_back(QStringLiteral("\b"));
        else
            texts.push_back(key.text);
    }
    const QString shown = QStringLiteral("Schon getippt: %1").arg(keptText(texts).trimmed());
    message->setInformativeText(box.informative.isEmpty() ? shown
                                                          : box.informative + u"\n\n" + shown);
}

void BoxTyping::scheduleTyping()
{
    if (m_kept.empty() || m_scheduled)
        return;
    m_scheduled = true;
    // Qt hands a deferred delete over only once control is back in the event loop that ran when
    // it was posted: never inside the handler that raised the box, be it in a processEvents() of
    // its progress or in a box it shows next. event() takes it as the turn to type, and deletes
    // nothing.
    QCoreApplication::postEvent(this, new QDeferredDeleteEvent);
}

bool BoxTyping::event(QEvent *event)
{
    if (event->type() != QEvent::DeferredDelete)
        return QObject::event(event);
    m_scheduled = false;
    typeKept();
    return true;
}

void BoxTyping::typeKept()
{
    if (m_typing)
        return; // the loop below takes what a box it raised kept
    if (!m_boxes.empty() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget()) {
        m_retry.start();
        return;
    }
    const QPointer<QLineEdit> field = counterField();
    m_typing = true;
    while (!m_kept.empty() && field) {
        const Key key = m_kept.front();
        m_kept.pop_front();
        // Enter counts here as typed into the field, and may raise the next box.
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
        QCoreApplication::sendEvent(field, &press);
    }
    m_typing = false;
    m_kept.clear(); // without a field nothing can take them
}
