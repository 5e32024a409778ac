// The main window at start: the last session's tally brought back, what is said of a damaged or
// unreadable save file, and a start that may not save.
#include <QDir>

#include "app/MainUnit.h"
#include "tally/ChangeNote.h"
#include "util/Platform.h"

// The session reports at most one of two cases, checked in this order: an unreadable file leads to
// the three-way question; otherwise a kept copy of a damaged file is announced, with the damage,
// the count of readable rows and the copy's native path. With neither set, nothing is shown.
void TMainForm::restoreTally()
{
    const RestoreResult restored = m_session.restore();
    if (!restored.unreadable.isEmpty()) {
        askAboutUnreadable(restored.unreadable);
    } else if (!restored.keptCopy.isEmpty()) {
        m_platform.showMessage(
            QStringLiteral("Die Datei mit dem Stand der letzten Sitzung ist beschädigt: %1. %2. "
                           "Die Datei wurde unverändert aufbewahrt als:\n%3")
                .arg(restored.damage, notes::readableRows(restored.rowsRead),
                     QDir::toNativeSeparators(restored.keptCopy)),
            QStringLiteral("Brivola"), Platform::Icon::Stop);
    }
}

// No only sets the flag that quitRequested returns to the caller. Yes has the session move the
// file aside and shows the new path. Any other answer does nothing here, so the file stays where
// it lies, as the question's text tells the user.
void TMainForm::askAboutUnreadable(const QString &whyNot)
{
    const auto answer = m_platform.ask(
        whyNot +
            QStringLiteral("\n\nSolange sie dort liegt, wird keine Änderung gespeichert.\n\n"
                           "Ja: die Datei unter einem neuen Namen beiseitelegen und eine neue "
                           "Zählung beginnen.\nNein: Brivola beenden.\nAbbrechen: nur ansehen, "
                           "jede Änderung wird abgelehnt."),
        QStringLiteral("Brivola"), Platform::Icon::Stop);
    if (answer == Platform::Answer::No) {
        m_quitRequested = true;
    } else if (answer == Platform::Answer::Yes) {
        const QString aside = m_session.setAsideUnreadable();
        m_platform.showMessage(
            QStringLiteral("Die Datei wurde unverändert beiseitegelegt als:\n%1\nEine neue "
                           "Zählung beginnt.")
                .arg(QDir::toNativeSeparators(aside)),
            QStringLiteral("Brivola"), Platform::Icon::None);
    }
}

// The session keeps the bare refusal sentence; only the box adds what can still be done, so the
// two texts differ after the first sentence.
void TMainForm::refuseChanges(const QString &reason)
{
    const QString refusal =
        QStringLiteral("Änderungen können zurzeit nicht gespeichert werden: %1").arg(reason);
    m_session.refuseChanges(refusal);
    m_platform.showMessage(
        refusal + QStringLiteral(".\n\nDie Zählung wird angezeigt, aber jede Änderung wird "
                                 "abgelehnt. „CSV Export...“ und „Daten speichern...“ an einen "
                                 "anderen Ort sind möglich."),
        QStringLiteral("Brivola"), Platform::Icon::Stop);
}
