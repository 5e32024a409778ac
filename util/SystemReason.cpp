/*
 * Turns errno values and failed file replacements into German phrases for the user. systemReason
 * maps common errno values to fixed phrases, and any other value to its number with strerror's
 * text. replaceFailureText builds one sentence from the subject, the native path, whether the file
 * could be created, that phrase and whether a file still stands at the path.
 */
#include "util/SystemReason.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFileInfo>

#include "util/Errors.h"

QString systemReason(int error)
{
    // EACCES and EPERM share a phrase, as do EMFILE and ENFILE; the default case reads strerror's
    // text in the local 8-bit encoding.
    switch (error) {
    case ENOSPC:
        return QStringLiteral("auf dem Datenträger ist kein Platz mehr");
    case EDQUOT:
        return QStringLiteral("das Speicherkontingent ist erschöpft");
    case EFBIG:
        return QStringLiteral(
            "die Datei wäre zu groß für die eingestellte Höchstgröße von Dateien");
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case ENOENT:
        return QStringLiteral("der Ordner existiert nicht");
    case ENOTDIR:
        return QStringLiteral("ein Teil des Pfades ist kein Ordner");
    case EISDIR:
        return QStringLiteral("an dieser Stelle liegt ein Ordner");
    case ENAMETOOLONG:
        return QStringLiteral("der Name ist zu lang");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("zu viele offene Dateien");
    case ENOMEM:
        return QStringLiteral("nicht genug Arbeitsspeicher");
    default:
        return QStringLiteral("Systemfehler %1 (%2)")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString replaceFailureText(const QString &subject, const QString &path, const FileError &error)
{
    // Any FileError that is not a NotCreatedError counts as created, so a plain FileError yields
    // "vollständig geschrieben werden".
    const bool created = dynamic_cast<const NotCreatedError *>(&error) == nullptr;
    QString text = QStringLiteral("%1 %2 konnte nicht %3")
                       .arg(subject, QDir::toNativeSeparators(path),
                            created ? QStringLiteral("vollständig geschrieben werden")
                                    : QStringLiteral("angelegt werden"));
    // Without an error number the sentence ends at the verb, with no colon.
    if (error.systemError() != 0)
        text += QStringLiteral(": ") + systemReason(error.systemError());
    // The new bytes went to a file beside it, renamed over it only once all were written.
    if (QFileInfo::exists(path))
        text += QStringLiteral("; eine frühere Datei dieses Namens ist unverändert");
    return text;
}
