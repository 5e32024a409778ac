#pragma once

#include <deque>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QKeyEvent;
class QLineEdit;
class QWidget;

// At a counter the next visitor's code comes while a box stands: what is typed then belongs to
// the main window's field "PlzEd", not to the box. A box keeps its own keys only: Esc, a button's
// letter with Alt, Strg keys, and Enter or the blank while nothing was typed since it appeared.
// Every other key that types is kept, shown in the box, and, once the work that raised the box is
// done and no box stands, typed into the field in order, Enter included.
// A box stands without blocking the other windows (see QtPlatform), so that no key typed before
// it has the keyboard is lost; while it stands nothing else takes input: keys typed elsewhere go
// to the box, clicks, shortcuts and closing elsewhere are dropped.
class BoxTyping : public QObject
{
public:
    BoxTyping();
    ~BoxTyping() override;
    BoxTyping(const BoxTyping &) = delete;
    BoxTyping &operator=(const BoxTyping &) = delete;

    // Keeps the typing aimed at `box` while this object lives; boxes may stand over each other.
    class Watch
    {
    public:
        Watch(BoxTyping &typing, QWidget &box);
        ~Watch();
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

    private:
        BoxTyping &m_typing;
    };

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Box
    {
        QPointer<QWidget> window;
        bool typedSince = false;
        // The box's own informative text, which the kept keys are shown under.
        QString informative;
    };
    struct Key
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };

    bool keepKey(Box &box, const QKeyEvent &key);
    bool outsideBox(Box &box, QObject *watched, QEvent *event);
    void showKept(Box &box) const;
    void scheduleTyping();
    void typeKept();

    std::vector<Box> m_boxes;
    std::deque<Key> m_kept;
    // While a window that is not one of these boxes is modal, the kept keys wait for it.
    QTimer m_retry;
    bool m_scheduled = false;
    bool m_typing = false;
};
