#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

// Replaces a file's whole content with these bytes, safely: they are written to a new file
// beside it, flushed to disk and renamed into place, so a failure or a crash never leaves half a
// file; a symbolic link is followed and the file's permissions are kept. Throws NotCreatedError
// when the new file cannot even be created, FileError when writing or renaming fails; the texts
// are the system's reasons, and systemError() the system's error number where there is one.
// A file that did not exist before gets `newFilePermissions` (none given: as the system makes
// it).
void replaceFileContent(const QString &path, const QByteArray &bytes,
                        QFile::Permissions newFilePermissions = {});

// Only the owner may read and write: files that hold visitors' postal codes.
constexpr QFile::Permissions privateFilePermissions = QFile::ReadOwner | QFile::WriteOwner;

// Writes a file that the program makes for others to read (a map page, the copy of the map
// script) into its data folder: replaced safely as above, a new file private. False when the
// file could not even be created (nothing changed). Throws FileError when writing fails, the
// old file whole: "I/O error <number>." followed by a German sentence naming the file and the
// system's reason.
bool writeProgramFile(const QString &path, QByteArrayView bytes);
