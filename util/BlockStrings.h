#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// One text as stored in tally files:
//
// | offset | size | field                                   |
// |--------|------|-----------------------------------------|
// | 0      | 4    | length L in UTF-16 units, signed, LE    |
// | 4      | 2·L  | the units, UTF-16LE, no terminator      |

// Writes one text at `out`, which has room for storedSize(text) bytes, and moves `out` past it.
// Writers size the whole file's buffer once: a table's save writes 50,000 texts on every Enter.
void blockwriteStrU(char *&out, QStringView text);

// Bytes one text takes in a file.
inline qsizetype storedSize(QStringView text)
{
    return 4 + 2 * text.size();
}

// Writes a signed 32-bit little-endian number at `out` and moves `out` past it.
void writeInt32(char *&out, qint32 value);

// Reads one text from the bytes of a file, read whole, starting at the text; `file` is moved past
// it. Throws FileError "Read beyond end of file" when the bytes end first or the length is
// negative; nothing is reserved for a length that the bytes cannot hold.
QString blockreadStrU(QByteArrayView &file);

// Reads one text as above, but hands back `same` itself, sharing its data, when the stored text
// equals it. Counts and percentages repeat from row to row of a sorted tally, and a fresh
// allocation for each was a fifth of the start-up with 10,000 rows.
QString blockreadStrU(QByteArrayView &file, const QString &same);

// Reads a signed 32-bit little-endian number likewise.
qint32 readInt32(QByteArrayView &file);
