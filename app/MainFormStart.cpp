// The main window at start: the last session's tally brought back, what is said of a damaged or
// unreadable save file, and a start that may not save.
#include <QDir>

#include "app/MainUnit.h"
#include "util/Errors.h"
#include "util/Platform.h"

void TMainForm::restoreTally()
{
    try {
        m_session.restore();
    } catch (const DamagedFileError &error) {
        m_platform.showError(error.text());
        m_platform.showMessage(
            QStringLiteral("Die Datei mit dem Stand der letzten Sitzung ist beschädigt; gelesen "
                           "wurden nur die Zeilen vor der beschädigten Stelle. Die Datei wurde "
                           "unverändert aufbewahrt als:\n%1")
                .arg(QDir::toNativeSeparators(error.keptCopy())),
            QStringLiteral("Brivola"), Platform::Icon::Stop);
    } catch (const UnreadableFileError &error) {
        askAboutUnreadable(error);
    }
}

void TMainForm::askAboutUnreadable(const UnreadableFileError &error)
{
    const auto answer = m_platform.ask(
        error.text() +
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
