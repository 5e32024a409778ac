#pragma once

#include <optional>
#include <vector>

#include <QChar>
#include <QDateTime>
#include <QString>

#include "io/SheetColumns.h"
#include "io/SheetReader.h"

class CsvLines;
struct ImportSummary;

// One line of a CSV file or one row of a sheet, as the import enters it.
struct ImportItem
{
    // Trimmed as typing trims it; empty when the line holds none.
    QString code;
    qint32 count = 1;
    // The row's own country (a country list index); nothing: the list's country, and a German
    // code that lost its leading zero in a spreadsheet may get it back.
    std::optional<int> country;
    // A box the line asks to show before it is entered (title and text), if any: the line's
    // number, its code and its count as the file holds them.
    std::optional<QString> noticeText;
    QString noticeTitle;
    // Nothing to enter although the line holds something: a country the program does not know.
    bool skipped = false;
    // The code holds the other CSV dialect's separator as no merged caption does.
    bool wholeLine = false;
    // When the entries happened (a sheet's date column); nothing: at the import's time.
    std::optional<QDateTime> time;
    // A date column was chosen, but this row's date is empty or unreadable.
    bool withoutDate = false;
};

// Where an import's items come from: the lines of a CSV file or the rows of a sheet. The session
// runs the one loop over them.
class ImportSource
{
public:
    virtual ~ImportSource() = default;
    // The next item; nothing at the end.
    virtual std::optional<ImportItem> next() = 0;
    // Lines or rows read so far, of total(): the progress, and where "Abbrechen" stopped.
    virtual qint64 position() const = 0;
    virtual qint64 total() const = 0;
    // The progress's label and the import's name (its undo step and the line under the
    // controls).
    virtual QString progressLabel() const = 0;
    virtual QString name() const = 0;
    // Puts what the source left out before its first item into the summary, so that the
    // summary says it.
    virtual void sayLeftOut(ImportSummary &) const {}
};

// A CSV file's lines, each as its row action says. `otherSeparator` is the separator that the
// lines would hold if the file was written in the other usual dialect.
class CsvImportSource : public ImportSource
{
public:
    CsvImportSource(CsvLines &lines, QChar otherSeparator) : m_lines(lines), m_other(otherSeparator)
    {
    }
    std::optional<ImportItem> next() override;
    qint64 position() const override;
    qint64 total() const override;
    QString progressLabel() const override;
    QString name() const override;
    // The first line, when the settings left it out as a header.
    void sayLeftOut(ImportSummary &summary) const override;

private:
    CsvLines &m_lines;
    QChar m_other;
};

// A sheet's rows in the columns chosen, each with its own country (the chosen country when the
// row names none); a header row is no item.
class SheetImportSource : public ImportSource
{
public:
    SheetImportSource(const std::vector<SheetRow> &rows, const SheetImportChoice &choice,
                      int chosenCountry);
    std::optional<ImportItem> next() override;
    qint64 position() const override { return static_cast<qint64>(m_next); }
    qint64 total() const override { return static_cast<qint64>(m_rows.size()); }
    QString progressLabel() const override;
    QString name() const override;

private:
    const std::vector<SheetRow> &m_rows;
    SheetImportChoice m_choice;
    int m_chosenCountry;
    std::size_t m_next;
};
