#include "app/BoxTyping.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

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
    typing.m_boxes.push_back({&box, false});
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
    if (event->type() != QEvent::KeyPress || m_boxes.empty() || !watched->isWidgetType())
        return false;
    Box &box = m_boxes.back();
    if (!box.window || static_cast<QWidget *>(watched)->window() != box.window)
        return false;
    const auto &key = *static_cast<QKeyEvent *>(event);
    if (!keptForField(key, box.typedSince))
        return false;
    box.typedSince = true;
    m_kept.push_back({key.key(), key.modifiers(), key.text()});
    return true;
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
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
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
