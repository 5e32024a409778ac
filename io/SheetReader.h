#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "util/Errors.h"

class QXmlStreamReader;

// One cell as a spreadsheet shows it: numbers as plain decimal text (a format such as 00000 puts
// its leading zeros back), everything else as its text.
struct SheetCell
{
    QString text;
    bool isNumber = false;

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

    // Whether the file starts like a zip container (and so is no CSV file).
    static bool isWorkbookFile(const QString &path);

    // Opens a workbook and reads its list of sheets. Throws SheetError.
    explicit SheetReader(const QString &path);
    ~SheetReader();
    SheetReader(const SheetReader &) = delete;
    SheetReader &operator=(const SheetReader &) = delete;

    const QStringList &sheetNames() const { return m_sheetNames; }

    // The rows of a sheet that hold anything, in sheet order: at most `rowLimit` (negative:
    // all). Throws SheetError when the sheet cannot be read or is larger than the limits.
    std::vector<SheetRow> readRows(int sheet, qsizetype rowLimit = -1) const;

private:
    struct Zip;
    void readOdsSheetNames();
    void readXlsxParts();
    void readSharedStrings(const QString &part);
    SheetCell readXlsxCell(QXmlStreamReader &xml) const;
    std::vector<SheetRow> readXlsxRows(int sheet, qsizetype rowLimit) const;
    std::vector<SheetRow> readOdsRows(int sheet, qsizetype rowLimit) const;

    std::unique_ptr<Zip> m_zip;
    bool m_isOds = false;
    QStringList m_sheetNames;
    // .xlsx: each sheet's part in the zip, the shared strings and each cell format's padding.
    QStringList m_sheetParts;
    std::vector<QString> m_sharedStrings;
    std::vector<int> m_zeroPadOfFormat;
};
