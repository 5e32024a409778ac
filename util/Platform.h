#pragma once

#include <memory>
#include <optional>

#include <QPoint>
#include <QString>
#include <QStringList>

// What the program asks of the desktop: message boxes, file dialogs, the shell and a few paths.
// Implemented with Qt in app/ and by a scripted fake in the tests; handed to whoever needs it.
class Platform
{
public:
    enum class Icon { None, Question, Stop, Error };
    enum class Answer { Yes, No, Cancel };

    virtual ~Platform() = default;

    // Modal Yes/No/Cancel question; returns the button pressed (closing the box counts as Cancel).
    // An informative text, when given, stands under the question; `preferred` is the button that
    // Enter presses.
    virtual Answer ask(const QString &text, const QString &title, Icon icon,
                       const QString &informative = QString(), Answer preferred = Answer::Yes) = 0;
    // Modal question with one button per choice and "Abbrechen"; the index of the choice, or
    // nothing for "Abbrechen" (closing the box counts as that).
    virtual std::optional<int> choose(const QString &text, const QString &title,
                                      const QStringList &choices) = 0;
    // Modal box with one OK button; an empty title leaves the window system's default caption.
    virtual void showMessage(const QString &text, const QString &title, Icon icon) = 0;
    // The import's box for one line: its text and title, no icon, OK, and a check box labelled
    // `optOut`. True when the user ticked the check box: no more such boxes are wanted.
    virtual bool showLineMessage(const QString &text, const QString &title,
                                 const QString &optOut) = 0;
    // The standard error box: stop icon, OK, caption "Brivola", full stop added where due.
    virtual void showError(const QString &text) = 0;

    // File dialogs: filter in the "Text (*.ext)" form; the default extension without a dot.
    virtual std::optional<QString> chooseOpenFile(const QString &filter,
                                                  const QString &defaultSuffix) = 0;
    virtual std::optional<QString> chooseSaveFile(const QString &filter,
                                                  const QString &defaultSuffix) = 0;
    // A popup menu at a screen position, the entry `checked` marked (-1: none); the index of the
    // entry chosen, or nothing when the menu was closed.
    virtual std::optional<int> chooseFromMenu(const QStringList &entries, int checked,
                                              QPoint at) = 0;
    // A modal dialog asking for one line of text, with OK and Cancel; nothing when cancelled.
    virtual std::optional<QString> askText(const QString &title, const QString &label,
                                           const QString &text) = 0;

    // Opens a file or web address with its default program; false when that could not be
    // started.
    virtual bool openUrl(const QString &address) = 0;

    // A modal progress dialog for long work, with one button "Abbrechen". It appears only
    // when the work itself lasts longer than about half a second, and goes when this object
    // does.
    class Progress
    {
    public:
        virtual ~Progress() = default;
        // Reports how much is done out of the total; false once the user asked to stop.
        virtual bool update(qint64 done) = 0;
        // Time spent waiting for the user (a message box) does not count as the work's, and the
        // progress neither covers the box nor takes its focus meanwhile.
        virtual void setWaitingForUser(bool waiting) = 0;
    };
    virtual std::unique_ptr<Progress> startProgress(const QString &label, qint64 total) = 0;

    // Full path of the running executable.
    virtual QString executablePath() const = 0;
    // The decimal separator of the user's locale settings, as they are now.
    virtual QString decimalSeparator() const = 0;
    // The per-user application data folder, or nothing when it cannot be located.
    virtual std::optional<QString> userDataFolder() const = 0;
};
