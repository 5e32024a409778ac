#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's whole content with these bytes, safely: they are written to a new file
// beside it, flushed to disk and renamed into place, so a failure or a crash never leaves half a
// file; a symbolic link is followed and the file's permissions are kept. Throws NotCreatedError
// when the new file cannot even be created, FileError when writing or renaming fails; the texts
// are the system's reasons.
void replaceFileContent(const QString &path, const QByteArray &bytes);
