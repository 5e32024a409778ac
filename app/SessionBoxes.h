#pragma once

#include "session/SessionListener.h"

class Platform;

// The window's side of the session's questions: each shown as a box through the platform, with
// the window's texts.
class SessionBoxes : public SessionListener
{
public:
    explicit SessionBoxes(Platform &platform) : m_platform(platform) {}

    std::optional<int> choosePlace(const QString &text, const QString &title,
                                   const QStringList &choices) override;
    bool lineNotice(const QString &text, const QString &title) override;
    void entryLimits(const QString &code, const EntryOutcome &outcome) override;

private:
    Platform &m_platform;
};
