#include "io/WorkbookExport.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "util/Errors.h"
#include "util/ReplaceFile.h"

namespace {

// A spreadsheet cell holds at most this many characters.
constexpr qsizetype maxCellText = 32767;

// Text as the workbook's XML may hold it, in UTF-8: control characters that XML 1.0 forbids
// become "?". Texts that need nothing are not copied (the export target).
QByteArray cellText(const QString &text)
{
    const auto forbidden = [](QChar c) {
        return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
    };
    if (text.size() <= maxCellText && std::none_of(text.begin(), text.end(), forbidden))
        return text.toUtf8();
    QString clean = text.left(maxCellText);
    std::replace_if(clean.begin(), clean.end(), forbidden, QChar(u'?'));
    return clean.toUtf8();
}

// A number as the table spells it: decimal point or comma, no grouping.
std::optional<double> numberOf(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.contains(u',')
                             ? trimmed.toString().replace(u',', u'.').toDouble(&ok)
                             : trimmed.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

class Sheet
{
public:
    explicit Sheet(lxw_worksheet *sheet) : m_sheet(sheet) {}

    void text(lxw_row_t row, lxw_col_t col, const QString &value, lxw_format *format = nullptr)
    {
        if (!value.isEmpty())
            check(worksheet_write_string(m_sheet, row, col, cellText(value).constData(), format));
    }
    // A number when the text is one, else the text itself.
    void number(lxw_row_t row, lxw_col_t col, const QString &value, lxw_format *format)
    {
        if (const auto parsed = numberOf(value))
            check(worksheet_write_number(m_sheet, row, col, *parsed, format));
        else
            text(row, col, value);
    }
    void value(lxw_row_t row, lxw_col_t col, double value, lxw_format *format = nullptr)
    {
        check(worksheet_write_number(m_sheet, row, col, value, format));
    }
    void header(std::initializer_list<const char *> titles, lxw_format *bold,
                std::initializer_list<double> widths)
    {
        lxw_col_t col = 0;
        for (const char *title : titles)
            check(worksheet_write_string(m_sheet, 0, col++, title, bold));
        col = 0;
        for (const double width : widths) {
            check(worksheet_set_column(m_sheet, col, col, width, nullptr));
            ++col;
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
    }
    static void check(lxw_error error)
    {
        if (error != LXW_NO_ERROR)
            throw FileError(QStringLiteral("Die Arbeitsmappe konnte nicht geschrieben werden: %1")
                                .arg(QString::fromUtf8(lxw_strerror(error))));
    }

private:
    lxw_worksheet *m_sheet;
};

// The sum of the counts that are numbers.
double totalCount(const std::vector<TallyRow> &rows)
{
    double total = 0;
    for (const TallyRow &row : rows)
        total += numberOf(row.Anzahl).value_or(0);
    return total;
}

void writeCountSheet(Sheet sheet, const std::vector<TallyRow> &rows,
                     const std::vector<WorkbookPlace> &places, lxw_format *bold,
                     lxw_format *percent, lxw_format *degrees)
{
    // The exact share, not the table's rounded text: the column adds up to 100.
    const double total = totalCount(rows);
    qsizetype widestCode = 8;
    for (const TallyRow &row : rows)
        widestCode = std::max(widestCode, row.PLZ.size());
    sheet.header(
        {"PLZ", "Ort", "Land", "Anzahl", "Prozent", "Lat", "Lon"}, bold,
        {static_cast<double>(std::min<qsizetype>(widestCode, 40)) + 2, 28, 13, 9, 9, 10, 10});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TallyRow &row = rows[i];
        const WorkbookPlace &place = places[i];
        const auto r = static_cast<lxw_row_t>(i + 1);
        sheet.text(r, 0, row.PLZ);
        sheet.text(r, 1, place.name);
        sheet.text(r, 2, place.countryName);
        sheet.number(r, 3, row.Anzahl, nullptr);
        if (const auto count = numberOf(row.Anzahl); count && total > 0)
            sheet.value(r, 4, *count * 100 / total, percent);
        else
            sheet.number(r, 4, row.Prozent, percent);
        sheet.number(r, 5, row.Lat, degrees);
        sheet.number(r, 6, row.Lon, degrees);
    }
}

// Entries per country and region, countries in list order, regions by name, each country
// followed by its sum; then the entries without a place and the total, so that the counts add
// up.
void writeRegionSheet(Sheet sheet, const std::vector<TallyRow> &rows,
                      const std::vector<WorkbookPlace> &places, lxw_format *bold)
{
    std::map<std::pair<int, QString>, std::map<QString, double>> entries;
    double unplaced = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const WorkbookPlace &place = places[i];
        const double count = numberOf(rows[i].Anzahl).value_or(0);
        if (place.country < 0)
            unplaced += count;
        else
            entries[{place.country, place.countryName}][place.region] += count;
    }
    sheet.header({"Land", "Region", "Anzahl"}, bold, {13, 30, 9});
    lxw_row_t r = 1;
    for (const auto &[country, regions] : entries) {
        double sum = 0;
        for (const auto &[region, count] : regions) {
            sheet.text(r, 0, country.second);
            sheet.text(r, 1, region.isEmpty() ? QStringLiteral("ohne Region") : region);
            sheet.value(r++, 2, count);
            sum += count;
        }
        sheet.text(r, 0, country.second, bold);
        sheet.text(r, 1, QStringLiteral("Summe"), bold);
        sheet.value(r++, 2, sum, bold);
    }
    sheet.text(r, 1, QStringLiteral("ohne Zuordnung"));
    sheet.value(r++, 2, unplaced);
    sheet.text(r, 0, QStringLiteral("Gesamt"), bold);
    sheet.value(r, 2, totalCount(rows), bold);
}

} // namespace

QByteArray workbookBytes(const std::vector<TallyRow> &rows,
                         const std::vector<WorkbookPlace> &places)
{
    // libxlsxwriter writes to a named file only: one in a folder of its own, read back whole.
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw FileError(QStringLiteral("Die Arbeitsmappe konnte nicht geschrieben werden: %1")
                            .arg(folder.errorString()));
    const QString path = folder.filePath(QStringLiteral("export.xlsx"));
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        throw FileError(QStringLiteral("Die Arbeitsmappe konnte nicht angelegt werden."));
    try {
        lxw_format *bold = workbook_add_format(book);
        format_set_bold(bold);
        lxw_format *percent = workbook_add_format(book);
        format_set_num_format(percent, "0.00");
        lxw_format *degrees = workbook_add_format(book);
        format_set_num_format(degrees, "0.0000");
        writeCountSheet(Sheet(workbook_add_worksheet(book, "Zählung")), rows, places, bold, percent,
                        degrees);
        writeRegionSheet(Sheet(workbook_add_worksheet(book, "Regionen")), rows, places, bold);
    } catch (...) {
        workbook_close(book);
        throw;
    }
    Sheet::check(workbook_close(book));
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Die Arbeitsmappe konnte nicht gelesen werden: %1")
                            .arg(written.errorString()));
    return written.readAll();
}

void writeWorkbook(const QString &path, const std::vector<TallyRow> &rows,
                   const std::vector<WorkbookPlace> &places)
{
    const QByteArray bytes = workbookBytes(rows, places);
    try {
        replaceFileContent(path, bytes);
    } catch (const FileError &error) {
        throw FileError(QStringLiteral("Die Arbeitsmappe %1 konnte nicht geschrieben werden: %2")
                            .arg(QDir::toNativeSeparators(path), error.text()));
    }
}
