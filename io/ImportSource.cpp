/*
 * Adapts CSV lines and sheet rows to the item source that the import session loops over. Each
 * next() turns one non-empty CSV line or one sheet row into an ImportItem, and position() and
 * total() report progress in lines or rows. The CSV source reads through a CsvLines held by
 * reference, and the sheet source through a referenced row vector, so both must outlive the
 * source.
 */
#include "io/ImportSource.h"

#include <algorithm>

#include "io/CsvImport.h"
#include "io/ImportSummary.h"
#include "tally/Entry.h"

namespace {

bool holdsDigit(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

std::optional<ImportItem> CsvImportSource::next()
{
    // nextFields passes over empty lines, so linesRead also counts those.
    const auto fields = m_lines.nextFields();
    if (!fields)
        return std::nullopt;
    CsvRowAction action = csvRowAction(*fields);
    ImportItem item;
    // Entered as typing would: trimmed, and a text that trims to nothing enters nothing.
    item.code = trimmedEntry(action.code);
    item.count = action.count;
    if (action.messageText) {
        item.noticeText = csvNoticeText(*action.messageText, action.messageTitle);
        // Called after nextFields, so the count includes the line just read.
        item.noticeTitle = csvNoticeTitle(m_lines.linesRead());
    }
    // Checked on the trimmed code against the separator of the other dialect.
    item.wholeLine = looksLikeWholeLine(item.code, m_other);
    return item;
}

void CsvImportSource::sayLeftOut(ImportSummary &summary) const
{
    summary.firstLineLeftOut = m_lines.firstLineLeftOut();
    // value(0) gives an empty string when the line has no fields, which then counts as holding no
    // digit.
    if (summary.firstLineLeftOut)
        summary.firstLineLooksLikeData =
            holdsDigit(m_lines.fieldsOf(*summary.firstLineLeftOut).value(0));
}

qint64 CsvImportSource::position() const
{
    return m_lines.linesRead();
}

qint64 CsvImportSource::total() const
{
    return m_lines.lineCount();
}

QString CsvImportSource::progressLabel() const
{
    return QStringLiteral("Die CSV-Datei wird eingelesen.");
}

QString CsvImportSource::name() const
{
    return QStringLiteral("CSV-Import");
}

SheetImportSource::SheetImportSource(const std::vector<SheetRow> &rows,
                                     const SheetImportChoice &choice, int chosenCountry)
    : m_rows(rows), m_choice(choice), m_chosenCountry(chosenCountry),
      m_next(choice.firstRowIsHeader && !rows.empty() ? 1 : 0)
{
}

std::optional<ImportItem> SheetImportSource::next()
{
    if (m_next >= m_rows.size())
        return std::nullopt;
    // Post-increment: position() already counts this row while it is converted.
    const SheetEntry entry = sheetEntry(m_rows[m_next++], m_choice, m_chosenCountry);
    ImportItem item;
    item.code = entry.code;
    item.count = entry.count;
    item.country = entry.country;
    item.skipped = entry.skipped;
    item.time = entry.time;
    item.withoutDate = entry.withoutDate;
    return item;
}

QString SheetImportSource::progressLabel() const
{
    return QStringLiteral("Die Tabelle wird eingelesen.");
}

QString SheetImportSource::name() const
{
    return QStringLiteral("Tabellen-Import");
}
