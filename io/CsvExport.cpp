#include "io/CsvExport.h"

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

// One field, enclosed and passed through encodeenters, written straight as Windows-1252: no
// text is built per field (the export target). A field that looks like a formula gets a leading
// apostrophe, so that a spreadsheet shows it as text instead of running it.
void addField(std::string &bytes, QStringView value, const Dialect &dialect)
{
    bytes.push_back(dialect.quoteByte);
    if (looksLikeFormula(value)) {
        bytes.push_back('\'');
        if (dialect.quote == u'\'')
            bytes.push_back('\''); // doubled like every quote inside the field
    }
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const char16_t unit = c.unicode();
        if (unit == u'\r') {
            bytes.append("\\r", 2);
        } else if (unit == u'\n') {
            bytes.append("\\n", 2);
        } else if (unit == dialect.quote) {
            bytes.push_back(dialect.quoteByte);
            bytes.push_back(dialect.quoteByte);
        } else if (unit < 0x80) {
            bytes.push_back(static_cast<char>(unit));
        } else if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            // One character outside the code page, as the code page's encoder counts it.
            bytes.push_back('?');
            ++i;
        } else {
            const QByteArray encoded = cp1252::encode(QStringView(&c, 1));
            bytes.append(encoded.constData(), static_cast<std::size_t>(encoded.size()));
        }
    }
    bytes.push_back(dialect.quoteByte);
}

void addLine(std::string &bytes, std::initializer_list<QStringView> fields, const Dialect &dialect)
{
    bool first = true;
    for (const QStringView field : fields) {
        if (!first)
            bytes.append(dialect.separatorBytes);
        first = false;
        addField(bytes, field, dialect);
    }
    bytes.append("\r\n", 2);
}

} // namespace

QByteArray csvExport(const std::vector<TallyRow> &rows, const CsvSettings &settings)
{
    Dialect dialect;
    dialect.separator = settings.effectiveSeparator().unicode();
    dialect.quote = settings.effectiveDelimiter().unicode();
    dialect.separatorBytes = cp1252::encode(QStringView(&dialect.separator, 1)).toStdString();
    dialect.quoteByte = cp1252::encode(QStringView(&dialect.quote, 1)).front();
    std::string bytes;
    bytes.reserve(64 + 64 * rows.size());
    if (settings.exportColumns)
        addLine(bytes, {u"PLZ", u"Anzahl", u"Prozent", u"Lat", u"Lon"}, dialect);
    constexpr std::size_t prefetchDistance = 8;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i + prefetchDistance < rows.size())
            prefetchTexts(rows[i + prefetchDistance]);
        const TallyRow &row = rows[i];
        addLine(bytes, {row.PLZ, row.Anzahl, row.Prozent, row.Lat, row.Lon}, dialect);
    }
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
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
