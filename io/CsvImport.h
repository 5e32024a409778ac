#pragma once

#include <optional>

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

// The CSV import's steps that need no window: bytes to text, text to lines, a line to fields, and
// fields to what the import does with them.

// A file's bytes as text: a byte-order mark chooses UTF-8 (decoded strictly: any invalid sequence
// gives the empty text), UTF-16 LE or BE and is dropped; without one, Windows-1252.
QString decodeCsvBytes(QByteArrayView bytes);

// The lines of a text: a line ends at CR LF, a lone CR or a lone LF; a break at the very end adds
// no empty line; U+0000 ends the text.
QStringList cutCsvLines(QStringView text);

// A line read again as UTF-8 (the import's UTF-8 option): encoded in Windows-1252, then decoded
// as UTF-8 with U+FFFD for every invalid sequence.
QString redecodeAsUtf8(QStringView line);

// The raw fields of a line, cut by the import's splitter step by step as its rules give them:
// separators inside delimiters do not cut, a separator at the very end gives no empty last field.
QStringList splitCsvLine(QString line, QChar separator, QChar delimiter);

// What one line of fields does: its code entered `count` times, after a message box (text the
// first field, title the second) for lines of two or more fields. A count that is no whole
// number enters the code once.
struct CsvRowAction
{
    QString code;
    qint32 count = 1;
    std::optional<QString> messageText;
    QString messageTitle;
};
CsvRowAction csvRowAction(const QStringList &fields);
