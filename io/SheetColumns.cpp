/*
 * Guesses which columns of a sheet hold the postal code, count, country and date, then turns each
 * row into an entry using such a choice. guessSheetColumns looks at no more than the first 50
 * rows. It matches the first row's cells against known header names and scores each column by how
 * many of its later cells look like four- or five-digit codes. A country column can also be found
 * by its values. sheetEntry applies a choice, guessed or edited, to one row at a time, reading
 * dates through dateOfCell, countries through countryOfText and counts through toWholeNumber.
 */
#include "io/SheetColumns.h"

#include <algorithm>
#include <array>

#include "io/SheetDates.h"
#include "util/WholeNumber.h"

namespace {

// How many rows the guess looks at.
constexpr std::size_t sampleRows = 50;

// Rows differ in length, so a negative column or one past the row's end reads as empty. Trimming
// lets " 1234 " test as a code.
QString cellOf(const SheetRow &row, int column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= row.size())
        return QString();
    return row[static_cast<std::size_t>(column)].text.trimmed();
}

bool headerIs(const QString &text, std::initializer_list<const char16_t *> names)
{
    // Folding case and dropping spaces, dots and hyphens lets "Post-Leitzahl", "PLZ." and "Zip
    // Code" match "postleitzahl", "plz" and "zipcode".
    const QString folded = text.toCaseFolded().remove(u' ').remove(u'.').remove(u'-');
    return std::any_of(names.begin(), names.end(),
                       [&](const char16_t *name) { return folded == QStringView(name); });
}

bool looksLikeCode(const QString &text)
{
    // Four or five digits from '0' to '9' only: "01067" passes, while "123" and "1234a" do not.
    if (text.size() < 4 || text.size() > 5)
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; });
}

int columnCount(const std::vector<SheetRow> &rows)
{
    std::size_t columns = 0;
    // The width is that of the widest sample row, header row included, so a column that only later
    // rows fill is still looked at.
    for (std::size_t i = 0; i < std::min(rows.size(), sampleRows); ++i)
        columns = std::max(columns, rows[i].size());
    return static_cast<int>(columns);
}

// The share of sample rows (after the first) whose cell in the column passes the test.
template <typename Test> double shareOf(const std::vector<SheetRow> &rows, int column, Test test)
{
    int total = 0;
    int passed = 0;
    // Starting at 1 skips the possible header row. Empty cells count neither way: 2 codes among 3
    // filled cells score 2/3, however many cells are empty.
    for (std::size_t i = 1; i < std::min(rows.size(), sampleRows); ++i) {
        const QString text = cellOf(rows[i], column);
        if (text.isEmpty())
            continue;
        ++total;
        // The index is in range here because cellOf gave non-empty text, which it only does for a
        // cell the row has.
        passed += test(text, rows[i][static_cast<std::size_t>(column)]) ? 1 : 0;
    }
    return total == 0 ? 0.0 : static_cast<double>(passed) / total;
}

// Whether most of the column's sample cells are dates the import can read.
bool holdsDates(const std::vector<SheetRow> &rows, int column)
{
    // today bounds the dates, since dateOfCell turns down dates after it. More than half of the
    // filled cells must pass, strictly.
    const QDate today = QDate::currentDate();
    return shareOf(rows, column, [today](const QString &, const SheetCell &cell) {
               return dateOfCell(cell, today).has_value();
           }) > 0.5;
}

} // namespace

SheetImportChoice guessSheetColumns(const std::vector<SheetRow> &rows, int sheet)
{
    SheetImportChoice choice;
    choice.sheet = sheet;
    if (rows.empty())
        return choice;
    const SheetRow &first = rows.front();
    const int columns = columnCount(rows);
    int byHeader = -1;
    int byContent = -1;
    double bestShare = 0.0;
    for (int column = 0; column < columns; ++column) {
        const QString header = cellOf(first, column);
        // The tests form an else-if chain, so a column whose header names the code cannot also
        // become the count column. Each role keeps the first column that matches. A date header
        // alone is not enough: a "Tag" column must also hold readable dates.
        if (byHeader < 0 && headerIs(header, {u"plz", u"postleitzahl", u"postcode", u"zip",
                                              u"zipcode", u"postalcode", u"npa", u"cap"}))
            byHeader = column;
        else if (choice.countColumn < 0 &&
                 headerIs(header, {u"anzahl", u"anz", u"menge", u"count", u"stück", u"stk"}))
            choice.countColumn = column;
        else if (choice.countryColumn < 0 &&
                 headerIs(header, {u"land", u"country", u"staat", u"länderkennzeichen"}))
            choice.countryColumn = column;
        else if (choice.dateColumn < 0 &&
                 headerIs(header, {u"datum", u"date", u"besuchsdatum", u"besuchstag", u"tag",
                                   u"zeitpunkt", u"datumuhrzeit"}) &&
                 holdsDates(rows, column))
            choice.dateColumn = column;
        // A date the sheet keeps as a day number (46001) is no code, however many digits it has.
        const double share = shareOf(rows, column, [](const QString &text, const SheetCell &cell) {
            return !cell.date.isValid() && looksLikeCode(text);
        });
        // Strictly greater: on a tie the leftmost column stays, and a column scoring 0 never wins,
        // so byContent stays -1 when no column has codes.
        if (share > bestShare) {
            bestShare = share;
            byContent = column;
        }
    }
    // A matching header beats content. With neither, column 0 becomes the code column.
    choice.codeColumn = byHeader >= 0 ? byHeader : std::max(byContent, 0);
    // Countries are looked for by value only when no header matched. The first column, other than
    // the code and count columns, where at least 80% of the filled sample cells name a country
    // wins.
    if (choice.countryColumn < 0) {
        for (int column = 0; column < columns; ++column) {
            if (column != choice.codeColumn && column != choice.countColumn &&
                shareOf(rows, column, [](const QString &text, const SheetCell &) {
                    return countryOfText(text) >= 0;
                }) >= 0.8) {
                choice.countryColumn = column;
                break;
            }
        }
    }
    // A code cell "PLZ" in the first row makes that row a header; "10115" makes it a data row.
    choice.firstRowIsHeader = !looksLikeCode(cellOf(first, choice.codeColumn));
    return choice;
}

// Each list's position is the country index. Liechtenstein's names share index 2 with Switzerland.
int countryOfText(QStringView text)
{
    static const std::array<std::initializer_list<const char16_t *>, 3> names{{
        {u"de", u"d", u"deu", u"ger", u"deutschland", u"germany", u"bundesrepublik deutschland"},
        {u"at", u"a", u"aut", u"österreich", u"oesterreich", u"austria"},
        {u"ch", u"che", u"schweiz", u"switzerland", u"suisse", u"svizzera", u"li", u"fl",
         u"liechtenstein"},
    }};
    // " Deutschland " and "DEUTSCHLAND" both fold to "deutschland" and give 0.
    const QString folded = text.trimmed().toString().toCaseFolded();
    for (std::size_t country = 0; country < names.size(); ++country)
        for (const char16_t *name : names[country])
            if (folded == QStringView(name))
                return static_cast<int>(country);
    return -1;
}

int codeLength(int country)
{
    // Index 0 has five digits. Every other index, -1 included, gives four.
    return country == 0 ? 5 : 4;
}

SheetEntry sheetEntry(const SheetRow &row, const SheetImportChoice &choice, int chosenCountry,
                      QDate today)
{
    SheetEntry entry;
    // withoutDate is only set when there is a date column. A row too short to reach that column
    // has no time, so it counts as without a date.
    if (choice.dateColumn >= 0) {
        if (static_cast<std::size_t>(choice.dateColumn) < row.size())
            entry.time = dateOfCell(row[static_cast<std::size_t>(choice.dateColumn)], today);
        entry.withoutDate = !entry.time;
    }
    entry.country = chosenCountry;
    // An empty country cell keeps the chosen country. A filled one naming no known country gives
    // -1, which skips the row.
    if (choice.countryColumn >= 0) {
        const QString country = cellOf(row, choice.countryColumn);
        if (!country.isEmpty())
            entry.country = countryOfText(country);
    }
    if (choice.countColumn >= 0) {
        // An empty or non-whole count gives 0 and so skips the row. Without a count column the
        // default of 1 stays.
        const auto count = toWholeNumber(cellOf(row, choice.countColumn));
        entry.count = count.value_or(0);
    }
    entry.code = cellOf(row, choice.codeColumn);
    entry.skipped = entry.code.isEmpty() || entry.count <= 0 || entry.country < 0;
    if (entry.skipped)
        return entry;
    // Only cells stored as numbers get zeros back. A German code stored as 1067 becomes "01067",
    // while a text cell "1067" stays as written.
    const bool storedAsNumber = static_cast<std::size_t>(choice.codeColumn) < row.size() &&
                                row[static_cast<std::size_t>(choice.codeColumn)].isNumber;
    const int length = codeLength(entry.country);
    if (storedAsNumber && entry.code.size() < length &&
        std::all_of(entry.code.begin(), entry.code.end(), [](QChar c) { return c.isDigit(); }))
        entry.code.prepend(QString(length - entry.code.size(), u'0'));
    return entry;
}
