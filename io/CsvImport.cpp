#include "io/CsvImport.h"

#include <QFile>
#include <QStringDecoder>

#include "io/SheetReader.h"
#include "util/Cp1252.h"
#include "util/Errors.h"
#include "util/WholeNumber.h"

QString decodeCsvBytes(QByteArrayView bytes)
{
    const auto decodeWith = [](QStringConverter::Encoding encoding, QByteArrayView rest) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        QString text = decoder(rest);
        return decoder.hasError() ? QString() : text;
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringConverter::Utf8, bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringConverter::Utf16LE, bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringConverter::Utf16BE, bytes.sliced(2));
    QString text(bytes.size(), Qt::Uninitialized);
    cp1252::decode(bytes, reinterpret_cast<char16_t *>(text.data()));
    return text;
}

QStringList cutCsvLines(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text = text.first(nul);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines << text.sliced(start, i - start).toString();
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.sliced(start).toString();
    return lines;
}

QString redecodeAsUtf8(QStringView line)
{
    return QString::fromUtf8(cp1252::encode(line));
}

QStringList splitCsvLine(QStringView line, QChar separator, QChar delimiter)
{
    // One pass that gives what the import's steps give (scan the line from its first character
    // for a separator outside delimiters, cut there, delete that separator, scan again), which
    // takes time quadratic in the line and would hang on a long one. A separator cuts when the
    // delimiters kept before it, itself included, are even in number; a deleted separator that
    // is also the delimiter counts no more, so later ones see the parity without it.
    QStringList fields;
    QString field;
    bool inside = false;
    for (const QChar c : line) {
        if (c == delimiter)
            inside = !inside;
        if (c == separator && !inside) {
            fields << field;
            field.clear();
            if (c == delimiter)
                inside = !inside;
            continue;
        }
        field += c;
    }
    if (!field.isEmpty())
        fields << field;
    return fields;
}

CsvRowAction csvRowAction(const QStringList &fields)
{
    CsvRowAction action;
    action.code = fields.value(0);
    if (fields.size() < 2)
        return action;
    action.messageText = fields[0];
    action.messageTitle = fields[1];
    action.count = toWholeNumber(fields[1]).value_or(1);
    return action;
}

QString csvNoticeTitle(qint64 line)
{
    return QStringLiteral("CSV-Import – Zeile %1").arg(line);
}

QString csvNoticeText(const QString &code, const QString &countField)
{
    const auto count = toWholeNumber(countField);
    QString text = QStringLiteral("PLZ: %1\nAnzahl: %2").arg(code, countField);
    if (!count)
        text += QStringLiteral(" – keine ganze Zahl, darum einmal gezählt");
    else if (*count <= 0)
        text += QStringLiteral(" – nichts gezählt");
    return text;
}

CsvLines::CsvLines(QStringList lines, const CsvSettings &settings)
    : m_lines(std::move(lines)), m_separator(settings.effectiveSeparator()),
      m_delimiter(settings.effectiveDelimiter()), m_utf8(settings.utf8)
{
    // The first line goes whatever it holds: a header, data or nothing.
    if (!m_lines.isEmpty() && settings.skipFirstLine)
        m_leftOut = readln0();
}

QString CsvLines::readln0()
{
    if (eof0())
        return QString();
    // Each line is dropped once it is handed out: the list holds the whole file.
    QString line = std::exchange(m_lines[m_next++], QString());
    return m_utf8 ? redecodeAsUtf8(line) : line;
}

std::optional<QStringList> CsvLines::nextFields()
{
    while (!eof0()) {
        const QString line = readln0();
        if (!line.isEmpty())
            return fieldsOf(line);
    }
    return std::nullopt;
}

QStringList CsvLines::fieldsOf(QStringView line) const
{
    QStringList fields = splitCsvLine(line, m_separator, m_delimiter);
    for (QString &field : fields)
        field = decodeenters(field, m_delimiter);
    return fields;
}

CsvLines readCsvImport(const QString &path, const CsvSettings &settings)
{
    QByteArray bytes;
    {
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            throw FileError(file.errorString());
        // An encrypted or old Excel workbook would import as junk codes or none at all.
        if (SheetReader::isOldOrEncryptedWorkbook(path))
            throw FileError(SheetReader::oldOrEncryptedText(path));
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw FileError(file.errorString());
    } // closed before any line is read
    return CsvLines(cutCsvLines(decodeCsvBytes(bytes)), settings);
}
