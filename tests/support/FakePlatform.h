#pragma once

#include <deque>
#include <functional>

#include <QString>
#include <QStringList>

#include "util/Errors.h"
#include "util/Platform.h"

// A scripted platform: queued answers for questions and file dialogs, and a record of every
// box that was shown, as the user would have read it.
class FakePlatform : public Platform
{
public:
    struct Shown
    {
        QString text;
        QString title;
        Icon icon;
        QString informative = QString();
        // The button that Enter presses.
        Answer preferred = Answer::Yes;
    };

    // A platform whose program lies in <folder>/program and whose user data lie in <folder>/data.
    static FakePlatform inFolder(const QString &folder)
    {
        FakePlatform platform;
        platform.executable = folder + QStringLiteral("/program/brivola");
        platform.dataFolder = folder + QStringLiteral("/data");
        return platform;
    }

    std::deque<Answer> answers;
    // What a question with choices answers: an index, or nothing for "Abbrechen".
    std::optional<int> placeChoice;
    // Paths the file dialogs return in turn; an empty one, or none left, is a cancel.
    QStringList chosenFiles;
    std::vector<Shown> questions;
    std::vector<Shown> messages;
    QStringList openedUrls;
    QString executable;
    std::optional<QString> dataFolder;
    QString separator = QStringLiteral(".");

    Answer ask(const QString &text, const QString &title, Icon icon,
               const QString &informative = QString(), Answer preferred = Answer::Yes) override
    {
        questions.push_back({text, title, icon, informative, preferred});
        if (answers.empty())
            return Answer::Cancel;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<int> choose(const QString &text, const QString &title,
                              const QStringList &choices) override
    {
        questions.push_back({text, title, Icon::Question, choices.join(u'|')});
        return placeChoice;
    }
    void showMessage(const QString &text, const QString &title, Icon icon) override
    {
        messages.push_back({text, title, icon});
    }
    // The line boxes shown (their texts also stand in `messages`); the check box is ticked in
    // the box whose number (from 0) is optOutAtLineBox.
    int lineBoxes = 0;
    int optOutAtLineBox = -1;
    bool showLineMessage(const QString &text, const QString &title, const QString &) override
    {
        messages.push_back({text, title, Icon::None});
        return lineBoxes++ == optOutAtLineBox;
    }
    void showError(const QString &text) override
    {
        messages.push_back({standardErrorText(text), QStringLiteral("Brivola"), Icon::Stop});
    }
    std::optional<QString> chooseOpenFile(const QString &, const QString &) override
    {
        return nextFile();
    }
    std::optional<QString> chooseSaveFile(const QString &, const QString &) override
    {
        return nextFile();
    }
    // What opening a page or address answers.
    bool openSucceeds = true;
    bool openUrl(const QString &address) override
    {
        openedUrls << address;
        return openSucceeds;
    }

    // Menus shown (their entries and the checked one), answered in turn from menuChoices
    // (-1 or none left: closed); text questions answered from textAnswers (none left: Cancel).
    std::vector<std::pair<QStringList, int>> menus;
    std::deque<int> menuChoices;
    std::vector<Shown> textQuestions;
    std::deque<QString> textAnswers;
    std::optional<int> chooseFromMenu(const QStringList &entries, int checked, QPoint) override
    {
        menus.emplace_back(entries, checked);
        const int choice = menuChoices.empty() ? -1 : menuChoices.front();
        if (!menuChoices.empty())
            menuChoices.pop_front();
        if (choice < 0)
            return std::nullopt;
        return choice;
    }
    std::optional<QString> askText(const QString &title, const QString &label,
                                   const QString &text) override
    {
        textQuestions.push_back({label + u'|' + text, title, Icon::None});
        if (textAnswers.empty())
            return std::nullopt;
        QString answer = textAnswers.front();
        textAnswers.pop_front();
        return answer;
    }

    // Every progress update as (done, total); "Abbrechen" is pressed at the update whose done
    // reaches cancelAt.
    std::vector<std::pair<qint64, qint64>> progress;
    qint64 cancelAt = -1;
    // Called at every progress update with its done, before the answer: a test looks at the
    // work between two steps.
    std::function<void(qint64)> onProgress;
    // Each time the progress was told that the user is waited for, or no longer.
    std::vector<bool> progressWaiting;
    class FakeProgress : public Progress
    {
    public:
        FakeProgress(FakePlatform &platform, qint64 total) : m_platform(platform), m_total(total) {}
        bool update(qint64 done) override
        {
            m_platform.progress.emplace_back(done, m_total);
            if (m_platform.onProgress)
                m_platform.onProgress(done);
            return m_platform.cancelAt < 0 || done < m_platform.cancelAt;
        }
        void setWaitingForUser(bool waiting) override
        {
            m_platform.progressWaiting.push_back(waiting);
        }

    private:
        FakePlatform &m_platform;
        qint64 m_total;
    };
    std::unique_ptr<Progress> startProgress(const QString &, qint64 total) override
    {
        return std::make_unique<FakeProgress>(*this, total);
    }
    QString executablePath() const override { return executable; }
    QString decimalSeparator() const override { return separator; }
    std::optional<QString> userDataFolder() const override { return dataFolder; }

private:
    std::optional<QString> nextFile()
    {
        const QString file = chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
        if (file.isEmpty())
            return std::nullopt;
        return file;
    }
};
