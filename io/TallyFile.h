#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "tally/TallyRow.h"

class TallyTable;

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
// followed and the file's permissions are kept. Throws FileError, with the system's reason,
// when that fails.
void writeTallyBytes(const QString &path, const QByteArray &bytes);

// Replaces the file with these rows, as writeTallyBytes does.
void saveTallyFile(const QString &path, const std::vector<TallyRow> &rows);

// Replaces every row of the table with the file's rows. A file that cannot be opened changes
// nothing. A file that ends early keeps the complete rows read before and throws FileError;
// the table is re-sorted in every case.
void openTallyFile(const QString &path, TallyTable &table);
