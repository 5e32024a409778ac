#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "util/Errors.h"

class QXmlStreamReader;

// One cell as a spreadsheet shows it: numbers as plain decimal text (a format such as 00000 puts
// its leading zeros back), everything else as its text.
struct SheetCell
{
    SheetCell() = default;
    SheetCell(QString shown, bool number, QDateTime dateTime = QDateTime())
        : text(std::move(shown)), isNumber(number), date(std::move(dateTime))
    {
    }

    QString text;
    bool isNumber = false;
    // The local date and time of a cell the spreadsheet keeps as a date; else invalid.
    QDateTime date;

    friend bool operator==(const SheetCell &, const SheetCell &) = default;
};
// The cells of one row; cells missing at its end are not there.
using SheetRow = std::vector<SheetCell>;

// A workbook that cannot be read; the text says why, in German.
class SheetError : public FileError
{
public:
    using FileError::FileError;
};

// Reading stopped because the user asked so; nothing to show.
class SheetCancelled : public SheetError
{
public:
    SheetCancelled()
        : SheetError(QStringLiteral("Das Einlesen der Arbeitsmappe wurde abgebrochen."))
    {
    }
};

// What one workbook may hold. Anything beyond is refused with a message that names the limit
// and where it was passed; the tests lower them to show the refusal on small files.
struct SheetLimits
{
    // A spreadsheet program's own limit for the text of one cell, in characters (UTF-16 units);
    // it holds for a shared string as well.
    qsizetype cellChars = 32'767;
    // One part of the workbook (a sheet, the shared strings) after inflating, in bytes.
    qint64 partBytes = qint64(256) * 1024 * 1024;
};

// Told, while a workbook is read, how many bytes of the part being inflated are done out of its
// total; returning false stops the reading with SheetCancelled.
using SheetProgress = std::function<bool(qint64 done, qint64 total)>;

class ZipArchive;
struct CellFormat;

// Reads the cells of workbooks, .xlsx (Office Open XML) and .ods (OpenDocument), told apart by
// their content whatever the file's name. The sheets' XML streams out of the zip container: no
// sheet is ever held as a document, only the cells asked for.
class SheetReader
{
public:
    // More rows than a spreadsheet program can show is no table of codes but a damaged or
    // hostile file; so is a sheet of more cells than this.
    static constexpr qsizetype maxRows = 1'048'576;
    static constexpr qsizetype maxCells = 8 * 1'048'576;
    static constexpr int maxColumns = 16'384;

    // Whether the file starts like a workbook, a zip container or an old-format or encrypted
    // one (and so is no CSV file).
    static bool isWorkbookFile(const QString &path);
    // Whether the file starts like an OLE compound file (an .xls, or a workbook encrypted with a
    // password) or a still older Excel file: such files are refused on every road.
    static bool isOldOrEncryptedWorkbook(const QString &path);
    // The refusal for such a file, naming it.
    static QString oldOrEncryptedText(const QString &path);

    // Opens a workbook and reads its list of sheets, reporting to `progress` as it goes.
    // Throws SheetError, SheetCancelled when the progress said stop.
    explicit SheetReader(const QString &path, SheetProgress progress = {},
                         const SheetLimits &limits = {});
    ~SheetReader();
    SheetReader(const SheetReader &) = delete;
    SheetReader &operator=(const SheetReader &) = delete;

    const QStringList &sheetNames() const { return m_sheetNames; }

    // The rows of a sheet that hold anything, in sheet order: at most `rowLimit` (negative:
    // all). Throws SheetError when the sheet cannot be read or is larger than the limits.
    std::vector<SheetRow> readRows(int sheet, qsizetype rowLimit = -1) const;

private:
    void readOdsSheetNames();
    void readXlsxParts();
    void readSharedStrings(const QString &part);
    std::optional<SheetCell> readXlsxCell(QXmlStreamReader &xml) const;
    [[noreturn]] void cellTooLong(int sheet, qint64 row, int column) const;
    std::vector<SheetRow> readXlsxRows(int sheet, qsizetype rowLimit) const;
    std::vector<SheetRow> readOdsRows(int sheet, qsizetype rowLimit) const;

    std::unique_ptr<ZipArchive> m_zip;
    bool m_isOds = false;
    QStringList m_sheetNames;
    // .xlsx: each sheet's part in the zip, the shared strings and each cell format's padding.
    QStringList m_sheetParts;
    std::vector<QString> m_sharedStrings;
    std::vector<CellFormat> m_formats;
    // Day numbers count from 1904 rather than 1900 (an old Mac workbook).
    bool m_from1904 = false;
};
