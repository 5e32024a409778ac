/*
 * Turns the session's listener callbacks into platform boxes. A place choice passes straight
 * through to the platform, a line notice adds a fixed opt-out label, and an entry outcome may show
 * up to two stop boxes.
 */
#include "app/SessionBoxes.h"

#include "tally/BulkEntry.h"
#include "util/GermanNumbers.h"
#include "util/Platform.h"

std::optional<int> SessionBoxes::choosePlace(const QString &text, const QString &title,
                                             const QStringList &choices)
{
    return m_platform.choose(text, title, choices);
}

bool SessionBoxes::lineNotice(const QString &text, const QString &title)
{
    // The platform's answer to the box with its opt-out option is returned unchanged.
    return m_platform.showLineMessage(text, title,
                                      QStringLiteral("Keine weiteren Meldungen für diese Datei"));
}

void SessionBoxes::entryLimits(const QString &code, const EntryOutcome &outcome)
{
    // Two independent checks: refused comma entries first, then rows already at the count limit.
    // Both boxes can appear one after the other.
    if (outcome.refusedEntries > 0)
        m_platform.showMessage(
            QStringLiteral("„%1“ enthält ein Komma und wird darum nie in einer vorhandenen Zeile "
                           "gezählt: jeder Eintrag gäbe eine neue Zeile. Die %2 Einträge wurden "
                           "nicht übernommen; mehr als %3 auf einmal sind nicht möglich.")
                .arg(code, germanNumber(outcome.refusedEntries),
                     germanNumber(BulkEntry::commaCodeLimit)),
            QStringLiteral("Zu viele Einträge"), Platform::Icon::Stop);
    if (outcome.rowsAtCountLimit.isEmpty())
        return;
    // The figure in the text is the largest signed 32-bit integer. The affected rows are listed
    // joined by "; ".
    m_platform.showMessage(QStringLiteral("Die Anzahl von %1 steht bereits bei 2.147.483.647 "
                                          "und kann nicht weiter erhöht werden.")
                               .arg(outcome.rowsAtCountLimit.join(QStringLiteral("; "))),
                           QStringLiteral("Höchstzahl erreicht"), Platform::Icon::Stop);
}
