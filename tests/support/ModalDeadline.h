#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

// The message box that stands last shown: modal, or one of the program's boxes that hold the other
// windows off without blocking them.
inline QMessageBox *standingBox()
{
    if (auto *modal = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
        return modal;
    QMessageBox *standing = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            standing = box;
    }
    return standing;
}

// A test's one deadline for the modal windows it drives. When it passes, every popup and modal
// window still open is rejected, the topmost first, one per event-loop turn, so that each exec()
// returns and the test fails with what it was waiting for instead of hanging.
class ModalDeadline
{
public:
    explicit ModalDeadline(int milliseconds = 10000)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
            m_expired = true;
            closeTopmost();
        });
        m_timer.start(milliseconds);
    }

    ModalDeadline(const ModalDeadline &) = delete;
    ModalDeadline &operator=(const ModalDeadline &) = delete;

    // Notes what the test waits for next, for the failure message.
    void waitFor(const QString &what) { m_waitingFor = what; }
    bool expired() const { return m_expired; }
    // Why the test failed: what it had waited for when the deadline passed.
    QByteArray failure() const { return ("Deadline passed waiting for " + m_waitingFor).toUtf8(); }

private:
    void closeTopmost()
    {
        // A nested exec() returns only after this call: close one window per turn, and give up
        // after a bounded number of turns, however the windows behave.
        constexpr int maxTurns = 100;
        QWidget *window = QApplication::activePopupWidget();
        if (!window)
            window = QApplication::activeModalWidget();
        if (!window)
            window = standingBox();
        if (!window || ++m_turns > maxTurns)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->done(QDialog::Rejected);
        else
            window->close();
        QTimer::singleShot(10, &m_context, [this] { closeTopmost(); });
    }

    QObject m_context;
    QTimer m_timer;
    QString m_waitingFor = QStringLiteral("the test's modal windows");
    bool m_expired = false;
    int m_turns = 0;
};
