#pragma once

#include <optional>
#include <utility>

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "io/CsvSettings.h"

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

// The raw fields of a line: the pieces between separators that stand outside delimiters (after
// an even number of delimiters anywhere before them); a separator at the very end gives no empty
// last field. Where separator and delimiter are one character, each separator flips the count
// before it is tested, and a cut one counts no more.
QStringList splitCsvLine(QStringView line, QChar separator, QChar delimiter);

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

// That box's words: the title names the line (counted from 1 in the file), the text the code
// and the count as the file holds them, and what a count that is no whole number above 0 does.
QString csvNoticeTitle(qint64 line);
QString csvNoticeText(const QString &code, const QString &countField);

// The lines of a file chosen for import, handed out one at a time in file order.
class CsvLines
{
public:
    // Skips the first line when the settings ask for it. Separator, delimiter and the UTF-8
    // option are fixed here for the whole import.
    CsvLines(QStringList lines, const CsvSettings &settings);

    bool eof0() const { return m_next >= m_lines.size(); }
    // The next line (read again as UTF-8 when the option is on); empty when none is left.
    QString readln0();
    // The decoded fields of the next line that is not empty; nothing when no line is left.
    std::optional<QStringList> nextFields();

    qsizetype linesRead() const { return m_next; }
    qsizetype lineCount() const { return m_lines.size(); }
    // The first line when the settings left it out (read as the other lines are read).
    const std::optional<QString> &firstLineLeftOut() const { return m_leftOut; }
    // The decoded fields of a line, as the import cuts and decodes them.
    QStringList fieldsOf(QStringView line) const;

private:
    QStringList m_lines;
    std::optional<QString> m_leftOut;
    qsizetype m_next = 0;
    QChar m_separator;
    QChar m_delimiter;
    bool m_utf8;
};

// Reads a whole file for import and closes it, then decodes it and cuts it into lines. Throws
// FileError when the file does not exist or cannot be opened or read.
CsvLines readCsvImport(const QString &path, const CsvSettings &settings);
