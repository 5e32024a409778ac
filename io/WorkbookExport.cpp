#include "io/WorkbookExport.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <tuple>
#include <unzip.h>
#include <utility>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "io/WorkbookFigureSheets.h"
#include "util/Errors.h"
#include "util/ReplaceFile.h"
#include "util/SystemReason.h"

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

// The folder where the workbook is put together before it replaces the target.
QString assemblyFolder()
{
    return QDir::toNativeSeparators(QDir::tempPath());
}

// Why the workbook library failed, in German; `error` is the system's reason where known.
QString libraryReason(lxw_error failure, int error)
{
    const QString system =
        error != 0 ? QStringLiteral(" (%1)").arg(systemReason(error)) : QString();
    switch (failure) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return systemReason(ENOMEM);
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
        return QStringLiteral("im temporären Ordner %1 kann keine Datei angelegt werden%2")
            .arg(assemblyFolder(), system);
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("eine Hilfsdatei im temporären Ordner %1 kann nicht gelesen "
                              "werden%2")
            .arg(assemblyFolder(), system);
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("im temporären Ordner %1 kann nicht geschrieben werden%2")
            .arg(assemblyFolder(), system);
    default:
        return QStringLiteral("interner Fehler %1 der Arbeitsmappen-Bibliothek")
            .arg(static_cast<int>(failure));
    }
}

// A part of the finished container that is not whole, with the length it was cut at.
struct BrokenPart
{
    QString name;
    quint64 size = 0;
};

// Whether an XML part ends as a whole one does: with the end tag of its root element, or with
// the root's own "/>". The library writes each part front to back, so a part cut short by a
// failed write ends anywhere else (the export target: far cheaper than parsing it).
bool endsWhole(const QByteArray &part)
{
    const QByteArray xml = part.trimmed();
    qsizetype root = xml.indexOf('<');
    while (root >= 0 && root + 1 < xml.size() && (xml[root + 1] == '?' || xml[root + 1] == '!'))
        root = xml.indexOf('<', root + 1);
    if (root < 0)
        return false;
    qsizetype nameEnd = root + 1;
    while (nameEnd < xml.size() && !QChar::isSpace(uchar(xml[nameEnd])) && xml[nameEnd] != '>' &&
           xml[nameEnd] != '/')
        ++nameEnd;
    const QByteArray endTag = "</" + xml.mid(root + 1, nameEnd - root - 1) + '>';
    return xml.endsWith(endTag) || (xml.endsWith("/>") && xml.indexOf('<', root + 1) < 0);
}

// The current part inflated whole, its checksum tested; nothing when that fails.
std::optional<QByteArray> inflatedPart(unzFile zip, quint64 size)
{
    if (size > quint64(std::numeric_limits<int>::max()) || unzOpenCurrentFile(zip) != UNZ_OK)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int got = unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(size));
    char more = 0;
    const bool atEnd = unzReadCurrentFile(zip, &more, 1) == 0;
    if (unzCloseCurrentFile(zip) != UNZ_OK || !atEnd || got != static_cast<int>(size))
        return std::nullopt;
    return bytes;
}

// Reads every part of the finished container back and checks that every XML part ends whole:
// the library does not check its own writes to its helper files, so a part cut short by a full
// disk or a file size limit would otherwise be zipped as it stands. Nothing when the workbook
// is whole.
std::optional<BrokenPart> brokenPart(const QString &path)
{
    const unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return BrokenPart{QStringLiteral("Inhaltsverzeichnis"), 0};
    std::optional<BrokenPart> broken;
    int more = unzGoToFirstFile(zip);
    for (; more == UNZ_OK && !broken; more = unzGoToNextFile(zip)) {
        char name[256] = {};
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        const auto bytes = inflatedPart(zip, info.uncompressed_size);
        const QByteArray partName(name);
        const bool isXml = partName.endsWith(".xml") || partName.endsWith(".rels");
        if (!bytes || (isXml && !endsWhole(*bytes)))
            broken = BrokenPart{QString::fromUtf8(name), info.uncompressed_size};
    }
    // The directory itself was cut short.
    if (!broken && more != UNZ_END_OF_LIST_OF_FILE)
        broken = BrokenPart{QStringLiteral("Inhaltsverzeichnis"), 0};
    unzClose(zip);
    return broken;
}

// The system's reason why a helper file of `size` bytes ended there, where it can still be
// told: the library has lost the error number by the time the workbook is closed.
int cutReason(quint64 size, int error)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size >= limit.rlim_cur)
        return EFBIG;
    struct statvfs disk
    {
    };
    if (statvfs(QFile::encodeName(QDir::tempPath()).constData(), &disk) == 0 &&
        disk.f_bavail * disk.f_frsize < (quint64(1) << 20))
        return ENOSPC;
    // An error number left from a failed write; any other would name an unrelated reason.
    return error == EFBIG || error == ENOSPC || error == EDQUOT || error == EIO ? error : 0;
}

// The reason a finished workbook cannot be used: a size that differs from what was read, or a
// broken part. Empty when it is whole.
QString unfinishedReason(const QString &path, qint64 bytesRead, int &error)
{
    const auto system = [&error] {
        return error != 0 ? QStringLiteral(" (%1)").arg(systemReason(error)) : QString();
    };
    if (bytesRead != QFileInfo(path).size())
        return QStringLiteral("im temporären Ordner %1 wurde sie nicht vollständig "
                              "geschrieben%2")
            .arg(assemblyFolder(), system());
    const auto part = brokenPart(path);
    if (!part)
        return QString();
    error = cutReason(part->size, error);
    return QStringLiteral("im temporären Ordner %1 wurde ihr Teil %2 nicht vollständig "
                          "geschrieben%3")
        .arg(assemblyFolder(), part->name, system());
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
            throw FileError(libraryReason(error, 0));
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
                         const std::vector<WorkbookPlace> &places, const WorkbookFigures &figures)
{
    // libxlsxwriter writes to a named file only: one in a folder of its own, with the library's
    // helper files beside it, read back whole.
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw FileError(QStringLiteral("im temporären Ordner %1 kann kein Ordner angelegt "
                                       "werden (%2)")
                            .arg(assemblyFolder(), folder.errorString()));
    const QString path = folder.filePath(QStringLiteral("export.xlsx"));
    QByteArray helperFolder = QFile::encodeName(folder.path());
    lxw_workbook_options options = {};
    options.tmpdir = helperFolder.data();
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        throw FileError(libraryReason(LXW_ERROR_MEMORY_MALLOC_FAILED, 0));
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
        writeFigureSheets(book, figures, bold, percent);
    } catch (...) {
        workbook_close(book);
        throw;
    }
    // The library keeps the system's reason in errno; a failed write to a helper file leaves
    // it there too, though the library goes on.
    errno = 0;
    const lxw_error closed = workbook_close(book);
    int error = errno;
    if (closed != LXW_NO_ERROR)
        throw FileError(libraryReason(closed, error), error);
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("im temporären Ordner %1 kann sie nicht gelesen werden "
                                       "(%2)")
                            .arg(assemblyFolder(), written.errorString()));
    const QByteArray bytes = written.readAll();
    const QString unfinished = unfinishedReason(path, bytes.size(), error);
    if (!unfinished.isEmpty())
        throw FileError(unfinished, error);
    return bytes;
}

void writeWorkbook(const QString &path, const std::vector<TallyRow> &rows,
                   const std::vector<WorkbookPlace> &places, const WorkbookFigures &figures)
{
    const auto failed = [&path](const QString &reason, int error) {
        return FileError(QStringLiteral("Die Arbeitsmappe %1 konnte nicht geschrieben werden: "
                                        "%2; eine frühere Datei dieses Namens ist unverändert")
                             .arg(QDir::toNativeSeparators(path), reason),
                         error);
    };
    QByteArray bytes;
    try {
        bytes = workbookBytes(rows, places, figures);
    } catch (const FileError &error) {
        throw failed(error.text(), error.systemError());
    }
    try {
        replaceFileContent(path, bytes);
    } catch (const FileError &error) {
        const int system = error.systemError();
        throw failed(system != 0 ? systemReason(system) : error.text(), system);
    }
}
