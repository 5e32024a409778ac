#include "io/CsvExport.h"

#include <algorithm>
#include <string>

#include "util/Cp1252.h"
#include "util/Errors.h"
#include "util/ReplaceFile.h"
#include "util/SystemReason.h"

namespace {

// The dialect's two characters as the file holds them.
struct Dialect
{
    char16_t separator;
    char16_t quote;
    std::string separatorBytes;
    char quoteByte;
};

// A sign, digits, and at most one decimal point or comma followed by digits: "-3", "-52,53".
bool isPlainNumber(QStringView value)
{
    qsizetype i = value.startsWith(u'-') || value.startsWith(u'+') ? 1 : 0;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < value.size() && value[i] >= u'0' && value[i] <= u'9')
            ++i;
        return i > from;
    };
    if (!digits())
        return false;
    if (i < value.size() && (value[i] == u'.' || value[i] == u',')) {
        ++i;
        if (!digits())
            return false;
    }
    return i == value.size();
}

// Whether a spreadsheet would run the field as a formula: it starts with a character that
// begins one (OWASP's list against CSV injection) and is no plain number.
bool looksLikeFormula(QStringView value)
{
    if (value.isEmpty())
        return false;
    switch (value.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return !isPlainNumber(value);
    default:
        return false;
    }
}

// The most bytes a field of `units` UTF-16 units takes: two per unit (an escaped line break or
// a doubled quote), the apostrophe, doubled, and the enclosing delimiters.
std::size_t mostBytes(qsizetype units)
{
    return 2 * static_cast<std::size_t>(units) + 4;
}

// One field, enclosed and passed through encodeenters, written straight as Windows-1252 at
// `out`, which has room for mostBytes(value.size()): no text is built and no capacity asked per
// character (the export target). A field that looks like a formula gets a leading apostrophe,
// so that a spreadsheet shows it as text instead of running it. Returns the end of the field.
char *putField(char *out, QStringView value, const Dialect &dialect)
{
    *out++ = dialect.quoteByte;
    if (looksLikeFormula(value)) {
        *out++ = '\'';
        if (dialect.quote == u'\'')
            *out++ = '\''; // doubled like every quote inside the field
    }
    const char16_t *units = value.utf16();
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80 && unit != u'\r' && unit != u'\n' && unit != dialect.quote) {
            *out++ = static_cast<char>(unit);
        } else if (unit == u'\r' || unit == u'\n') {
            *out++ = '\\';
            *out++ = unit == u'\r' ? 'r' : 'n';
        } else if (unit == dialect.quote) {
            *out++ = dialect.quoteByte;
            *out++ = dialect.quoteByte;
        } else {
            // One character, a surrogate pair outside the code page included, as the code
            // page's encoder makes it: one byte.
            const qsizetype length = QChar::isHighSurrogate(unit) && i + 1 < value.size() &&
                                             QChar::isLowSurrogate(units[i + 1])
                                         ? 2
                                         : 1;
            *out++ = cp1252::encode(value.sliced(i, length)).front();
            i += length - 1;
        }
    }
    *out++ = dialect.quoteByte;
    return out;
}

// Made in the export's own array: its room is not filled before it is written, and nothing is
// copied at the end.
void addLine(QByteArray &bytes, std::initializer_list<QStringView> fields, const Dialect &dialect)
{
    qsizetype most = 2;
    for (const QStringView field : fields)
        most += static_cast<qsizetype>(dialect.separatorBytes.size() + mostBytes(field.size()));
    const qsizetype start = bytes.size();
    bytes.resize(start + most);
    char *const begin = bytes.data() + start;
    char *out = begin;
    bool first = true;
    for (const QStringView field : fields) {
        if (!first)
            out = std::copy(dialect.separatorBytes.begin(), dialect.separatorBytes.end(), out);
        first = false;
        out = putField(out, field, dialect);
    }
    *out++ = '\r';
    *out++ = '\n';
    bytes.resize(start + (out - begin));
}

} // namespace

QByteArray csvExport(const std::vector<TallyRow> &rows, const CsvSettings &settings)
{
    Dialect dialect;
    dialect.separator = settings.effectiveSeparator().unicode();
    dialect.quote = settings.effectiveDelimiter().unicode();
    dialect.separatorBytes = cp1252::encode(QStringView(&dialect.separator, 1)).toStdString();
    dialect.quoteByte = cp1252::encode(QStringView(&dialect.quote, 1)).front();
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(64 + 96 * rows.size()));
    if (settings.exportColumns)
        addLine(bytes, {u"PLZ", u"Anzahl", u"Prozent", u"Lat", u"Lon"}, dialect);
    constexpr std::size_t prefetchDistance = 8;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i + prefetchDistance < rows.size())
            prefetchTexts(rows[i + prefetchDistance]);
        const TallyRow &row = rows[i];
        addLine(bytes, {row.PLZ, row.Anzahl, row.Prozent, row.Lat, row.Lon}, dialect);
    }
    return bytes;
}

bool ExportToFile(const QString &path, const QByteArray &bytes)
{
    for (int attempt = 1;; ++attempt) {
        try {
            replaceFileContent(path, bytes);
            return true;
        } catch (const NotCreatedError &) {
            if (attempt == 2)
                return false;
        } catch (const FileError &error) {
            const int system = error.systemError();
            throw FileError(QStringLiteral("Die Datei %1 konnte nicht vollständig geschrieben "
                                           "werden (%2); eine frühere Datei dieses Namens ist "
                                           "unverändert")
                                .arg(path, system != 0 ? systemReason(system) : error.text()),
                            system);
        }
    }
}
