#include "io/CsvImport.h"

#include <QStringDecoder>

#include "util/Cp1252.h"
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

QStringList splitCsvLine(QString line, QChar separator, QChar delimiter)
{
    // The steps as the import defines them, positions counted from 1: each field is found by
    // scanning the line from its first character again, and the separator that ends it is
    // deleted, so that the line shrinks as the fields are taken.
    QStringList fields;
    qsizetype start = 1;
    qsizetype pos = 1;
    while (line.size() >= pos) {
        pos = 0;
        bool inside = false;
        for (qsizetype i = 1; i <= line.size(); ++i) {
            if (line[i - 1] == delimiter)
                inside = !inside;
            if (line[i - 1] == separator && !inside) {
                pos = i;
                break;
            }
        }
        if (pos == 0) {
            line += separator;
            pos = line.size();
        }
        fields << line.mid(start - 1, pos - start);
        line.remove(pos - 1, 1);
        start = pos;
    }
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
