// Fuzz target for the workbook reader. The first byte says what the rest is: 'x' the rows of an
// .xlsx sheet (then, after a line "--", its shared strings), 'o' the tables of an .ods, anything
// else a whole file. The XML is zipped as a spreadsheet program would, so that mutations reach
// the cells rather than the zip's checksums. Any crash, sanitizer report or broken promise is a
// finding: a workbook reads within the sheet's limits or is refused with SheetError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QFile>
#include <QTemporaryDir>

#include "io/SheetReader.h"
#include "support/WorkbookZip.h"

namespace {

void check(bool promise)
{
    if (!promise)
        std::abort();
}

bool writeInput(const QString &path, const QByteArray &bytes)
{
    const QByteArray rest = bytes.mid(1);
    if (bytes.startsWith('x')) {
        const qsizetype split = rest.indexOf("\n--\n");
        if (split < 0)
            return writeZipEntries(path, xlsxEntries({{}, rest}));
        return writeZipEntries(path,
                               xlsxEntries({{}, rest.left(split)}, {{}, rest.mid(split + 4)}));
    }
    if (bytes.startsWith('o'))
        return writeZipEntries(path, odsEntries({{}, rest}));
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString path = folder.filePath(QStringLiteral("book"));
    QFile::remove(path);
    if (!writeInput(path, bytes))
        return 0;
    const SheetLimits limits;
    try {
        const SheetReader reader(path, {}, limits);
        for (int sheet = 0; sheet < reader.sheetNames().size(); ++sheet) {
            // As many rows as the dialog's preview reads: a whole sheet of repeats would take
            // the run's time, not find more.
            const std::vector<SheetRow> rows = reader.readRows(sheet, 200);
            check(rows.size() <= 200);
            for (const SheetRow &row : rows) {
                check(row.size() <= std::size_t(SheetReader::maxColumns));
                for (const SheetCell &cell : row)
                    check(cell.text.size() <= limits.cellChars);
            }
        }
    } catch (const SheetError &error) {
        check(!error.text().isEmpty());
    }
    return 0;
}
