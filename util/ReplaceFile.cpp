#include "util/ReplaceFile.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "util/Errors.h"
#include "util/SystemReason.h"

void replaceFileContent(const QString &path, const QByteArray &bytes,
                        QFile::Permissions newFilePermissions)
{
    // QSaveFile writes a temporary file of a unique name beside the target, opened exclusively;
    // it follows a symbolic link to its target, flushes the data to disk and only then renames
    // it over the file. A failure anywhere leaves the previous file whole, and two writers
    // never share a temporary file.
    const QFileInfo existing(path);
    // The owner, group and other bits; the "user" flags say what we may do, and setting them
    // would set the owner's bits.
    const auto userFlags = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    const auto permissions =
        existing.exists() ? existing.permissions() & ~userFlags : QFile::Permissions();
    const bool isNew = !existing.exists();
    QSaveFile file(path);
    // Unbuffered: a write error that only came up when the buffer was flushed at commit went
    // unnoticed by QSaveFile, which then put the torn file in place.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw NotCreatedError(file.errorString(), errno);
    // A short write is tried again, so that the system names its reason (a full disk).
    qint64 written = 0;
    while (written < bytes.size()) {
        errno = 0;
        const qint64 wrote = file.write(bytes.constData() + written, bytes.size() - written);
        if (wrote <= 0)
            break;
        written += wrote;
    }
    if (written != bytes.size()) {
        const int error = errno;
        const QString reason = file.errorString();
        file.cancelWriting();
        file.commit();
        throw FileError(reason, error);
    }
    errno = 0;
    if (!file.commit())
        throw FileError(file.errorString(), errno);
    if (isNew && newFilePermissions)
        QFile::setPermissions(path, newFilePermissions);
    // QSaveFile makes the file writable for its owner; a write-protected file stays protected.
    if (permissions && (QFile::permissions(path) & ~userFlags) != permissions)
        QFile::setPermissions(path, permissions);
}

bool writeProgramFile(const QString &path, QByteArrayView bytes)
{
    try {
        replaceFileContent(path, QByteArray::fromRawData(bytes.data(), bytes.size()),
                           privateFilePermissions);
    } catch (const NotCreatedError &) {
        return false;
    } catch (const FileError &error) {
        throw FileError(
            QStringLiteral("I/O error %1. Die Datei %2 konnte nicht geschrieben "
                           "werden: %3")
                .arg(error.systemError() != 0 ? error.systemError() : EIO)
                .arg(QDir::toNativeSeparators(path),
                     error.systemError() != 0 ? systemReason(error.systemError()) : error.text()),
            error.systemError());
    }
    return true;
}
