#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "session/SessionListener.h"

// A listener that records what the session asked, in order, and answers from a script: no
// platform, no box.
class RecordingListener : public SessionListener
{
public:
    struct Question
    {
        QString text;
        QString title;
        QStringList choices;
    };
    struct Limits
    {
        QString code;
        qint32 refusedEntries = 0;
        QStringList rowsAtCountLimit;
        friend bool operator==(const Limits &, const Limits &) = default;
    };

    // What a place question answers: an index, or nothing for "Abbrechen".
    std::optional<int> placeChoice;
    // The notice (counted from 0) at which the user asks for no more.
    int optOutAtNotice = -1;

    std::vector<Question> questions;
    // The notices' titles and texts, "title|text".
    QStringList notices;
    std::vector<Limits> limits;
    // Notices and limits in the order they came: "notice: title|text", "limits: code, …".
    QStringList told;
    // Called after each notice or limits is recorded, while the session waits for the answer.
    std::function<void()> onTold;

    std::optional<int> choosePlace(const QString &text, const QString &title,
                                   const QStringList &choices) override
    {
        questions.push_back({text, title, choices});
        return placeChoice;
    }
    bool lineNotice(const QString &text, const QString &title) override
    {
        notices << title + u'|' + text;
        told << QStringLiteral("notice: ") + title + u'|' + text;
        if (onTold)
            onTold();
        return notices.size() - 1 == optOutAtNotice;
    }
    void entryLimits(const QString &code, const EntryOutcome &outcome) override
    {
        limits.push_back({code, outcome.refusedEntries, outcome.rowsAtCountLimit});
        told << QStringLiteral("limits: %1, %2 refused, at the limit: %3")
                    .arg(code)
                    .arg(outcome.refusedEntries)
                    .arg(outcome.rowsAtCountLimit.join(u';'));
        if (onTold)
            onTold();
    }
};
