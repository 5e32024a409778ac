#pragma once

#include <QString>

// What the session's change notes say when a change did not happen; shared by its files.
namespace sessiontexts {

inline const QString notCounted = QStringLiteral("Die Eingabe wurde nicht gezählt");
inline const QString notChanged = QStringLiteral("Die Änderung wurde nicht übernommen");
inline const QString notImported =
    QStringLiteral("Die Einträge seit der letzten Sicherung wurden nicht übernommen");

} // namespace sessiontexts
