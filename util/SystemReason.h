#pragma once

#include <QString>

// The system's reason for a failed file operation (an errno value) as a German phrase to follow
// a colon, such as "auf dem Datenträger ist kein Platz mehr". An error without a phrase of its
// own is named with its number and the system's text.
QString systemReason(int error);

class FileError;
// What failed in replaceFileContent(), in German from its facts, for the user: `subject` names
// the file's kind ("Der Bericht"), then come the file, whether it could not be created or not be
// written whole, the system's reason where one is known, and that an earlier file of that name
// is unchanged.
QString replaceFailureText(const QString &subject, const QString &path, const FileError &error);
