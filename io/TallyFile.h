#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "tally/TallyRow.h"

// The tally file, ".plz" files and the automatic save file alike: no header, little-endian.
//
// | offset | size     | field                                                   |
// |--------|----------|---------------------------------------------------------|
// | 0      | 4        | row count N, signed 32-bit                              |
// | 4      | variable | N rows, each five texts: PLZ, Anzahl, Prozent, Lat, Lon |
//
// Each text is a length-prefixed UTF-16LE string (util/BlockStrings.h). Bytes after the N-th
// row carry no meaning.

// The whole file's bytes for these rows, written into `bytes`; the room it has from earlier
// saves is kept, so a save on every Enter costs no fresh pages.
void encodeTallyFile(const std::vector<TallyRow> &rows, QByteArray &bytes);
QByteArray encodeTallyFile(const std::vector<TallyRow> &rows);

// Replaces the file with these bytes. The new content is written beside it, flushed to disk and
// renamed into place, so a failure or a crash never leaves half a file; a symbolic link is
// followed and the file's permissions are kept; a new file gets `newFilePermissions` (none
// given: as the system makes it). Throws FileError, with the system's reason, when that fails.
void writeTallyBytes(const QString &path, const QByteArray &bytes,
                     QFile::Permissions newFilePermissions = {});

// Replaces the file with these rows, as writeTallyBytes does.
void saveTallyFile(const QString &path, const std::vector<TallyRow> &rows);

// What a tally file held, as far as it could be read.
struct TallyFileContent
{
    // The complete rows read, in file order: a row counts only when all five texts were read.
    std::vector<TallyRow> rows;
    // Why reading stopped before the announced rows were read, as a German phrase about the
    // file to follow "beschädigt:" ("sie endet mitten in Zeile 4 von 10"); empty when the file
    // was read to its last row.
    QString damage;
    // Bytes follow the last row (or a row count below zero) that no reading looks at: a save
    // would drop them.
    bool unreadBytes = false;
};

// Reads a tally file's rows; nothing when the file cannot be opened. It changes no table: the
// caller decides what the rows replace. Only regular files (or links to them) are read. When
// nothing is returned, `whyNot` says why: empty when there is no such file, else the reason
// (the system's, or that something other than a file stands there).
std::optional<TallyFileContent> openTallyFile(const QString &path, QString *whyNot = nullptr);
