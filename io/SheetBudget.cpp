/*
 * Keeps running totals of the characters, rows and cells a sheet has produced, refuses the sheet
 * through the zip archive once a limit is passed, and appends finished rows until the row limit is
 * met. take is the single call per finished row. charsLeft lets a reader bound a cell's text
 * before reading it.
 */
#include "io/SheetBudget.h"

#include <algorithm>

#include "io/ZipPart.h"
#include "util/GermanNumbers.h"

namespace {

void dropTrailingEmpty(SheetRow &row)
{
    // Trailing empty cells add no cells to the count; a row made only of empty cells becomes empty
    // and is not stored.
    while (!row.empty() && row.back().text.isEmpty())
        row.pop_back();
}

} // namespace

SheetBudget::SheetBudget(const ZipArchive &zip, const QString &sheetName, qsizetype rowLimit,
                         qint64 maxChars)
    : m_zip(zip), m_sheetName(sheetName), m_rowLimit(rowLimit), m_maxChars(maxChars)
{
}

bool SheetBudget::take(std::vector<SheetRow> &rows, SheetRow row, qsizetype repeats)
{
    dropTrailingEmpty(row);
    if (row.empty())
        return !full(rows);
    // Text is counted once, before repeats, because copies share their strings.
    for (const SheetCell &cell : row)
        m_chars += cell.text.size();
    if (m_chars > m_maxChars)
        tooMuchText();
    // Clamped before any arithmetic: no sheet has more rows, whatever the file says.
    repeats = std::clamp<qsizetype>(repeats, 1, SheetReader::maxRows + 1);
    if (m_rowLimit >= 0)
        repeats = std::min(repeats, m_rowLimit - static_cast<qsizetype>(rows.size()));
    m_rows += repeats;
    m_cells += repeats * static_cast<qsizetype>(row.size());
    // The clamp to maxRows + 1 means a single row that repeats beyond the sheet still pushes
    // m_rows past the limit, while the products stay small enough not to overflow.
    if (m_rows > SheetReader::maxRows || m_cells > SheetReader::maxCells)
        m_zip.refuse(QStringLiteral("die Tabelle „%1“ ist zu groß, mehr als %2 Zeilen oder %3 "
                                    "Zellen sind die Grenze für eine Tabelle")
                         .arg(m_sheetName, germanNumber(SheetReader::maxRows),
                              germanNumber(SheetReader::maxCells)));
    rows.insert(rows.end(), static_cast<std::size_t>(repeats), row);
    return !full(rows);
}

void SheetBudget::tooMuchText() const
{
    m_zip.refuse(QStringLiteral("die Tabelle „%1“ ist zu groß, mehr als %2 Zeichen Text sind die "
                                "Grenze für eine Tabelle")
                     .arg(m_sheetName, germanNumber(m_maxChars)));
}

bool SheetBudget::full(const std::vector<SheetRow> &rows) const
{
    // A negative limit never counts as full.
    return m_rowLimit >= 0 && static_cast<qsizetype>(rows.size()) >= m_rowLimit;
}
