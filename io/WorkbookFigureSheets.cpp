#include "io/WorkbookFigureSheets.h"

#include <algorithm>

#include "util/Errors.h"

namespace {

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw FileError(QStringLiteral("die Bibliothek libxlsxwriter meldet: %1")
                            .arg(QString::fromUtf8(lxw_strerror(error))));
}

void text(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QString &value,
          lxw_format *format = nullptr)
{
    check(worksheet_write_string(sheet, row, col, value.toUtf8().constData(), format));
}

void number(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, double value,
            lxw_format *format = nullptr)
{
    check(worksheet_write_number(sheet, row, col, value, format));
}

void header(lxw_worksheet *sheet, const QStringList &titles, lxw_format *bold, double width)
{
    for (qsizetype col = 0; col < titles.size(); ++col)
        text(sheet, 0, static_cast<lxw_col_t>(col), titles[col], bold);
    check(worksheet_set_column(sheet, 0, 0, width, nullptr));
    worksheet_freeze_panes(sheet, 1, 0);
}

// The Kreise by Bundesland, then the German entries without a Kreis and all German entries.
// Keys stay text: "09162" keeps its leading zero.
void writeKreisSheet(lxw_worksheet *sheet, const KreisTable &table, lxw_format *bold,
                     lxw_format *percent)
{
    header(sheet,
           {QStringLiteral("Kreis"), QStringLiteral("Schlüssel"), QStringLiteral("Bundesland"),
            QStringLiteral("Einträge"), QStringLiteral("Anteil")},
           bold, 40);
    check(worksheet_set_column(sheet, 2, 2, 24, nullptr));
    lxw_row_t row = 1;
    for (const KreisLine &line : table.lines) {
        text(sheet, row, 0, line.name);
        text(sheet, row, 1, line.key);
        if (!line.land.isEmpty())
            text(sheet, row, 2, line.land);
        number(sheet, row, 3, static_cast<double>(line.entries));
        number(sheet, row++, 4, line.share, percent);
    }
    text(sheet, row, 0, QStringLiteral("ohne Zuordnung"));
    number(sheet, row, 3, static_cast<double>(table.withoutKreis));
    number(sheet, row++, 4, table.share(table.withoutKreis), percent);
    text(sheet, row, 0, QStringLiteral("Summe Deutschland"), bold);
    number(sheet, row, 3, static_cast<double>(table.german), bold);
    number(sheet, row, 4, table.share(table.german), percent);
}

// Bands, their shares of the located entries, then the figures below them, each named in the
// first column.
void writeDistanceSheet(lxw_worksheet *sheet, const WorkbookFigures &figures, lxw_format *bold,
                        lxw_format *percent)
{
    const DistanceTable &table = figures.distances;
    header(sheet,
           {QStringLiteral("Entfernung"), QStringLiteral("Anzahl"), QStringLiteral("Anteil")}, bold,
           24);
    lxw_row_t row = 1;
    for (int band = 0; band < bandCount; ++band, ++row) {
        text(sheet, row, 0, bandCaption(band));
        number(sheet, row, 1, static_cast<double>(table.bands[static_cast<std::size_t>(band)]));
        number(sheet, row, 2, table.share(band), percent);
    }
    text(sheet, row, 0, QStringLiteral("ohne Koordinaten"));
    number(sheet, row++, 1, static_cast<double>(table.unlocated));
    for (const auto &[caption, radius] :
         {std::pair{QStringLiteral("50 % innerhalb von km"), table.radius50},
          std::pair{QStringLiteral("80 % innerhalb von km"), table.radius80}}) {
        text(sheet, row, 0, caption);
        if (radius)
            number(sheet, row, 1, *radius, percent);
        ++row;
    }
    text(sheet, row, 0, QStringLiteral("Standort"), bold);
    text(sheet, row, 1,
         figures.standort.isEmpty() ? QStringLiteral("kein Standort gesetzt") : figures.standort);
}

// The countries of the days' columns: DE, AT, CH as the country list has them, each whether or
// not a day holds its entries (a sheet without times still has them), then any other country
// of the days' entries, those without a country last.
QStringList dayColumns(const std::vector<DayCount> &counts)
{
    const QStringList order{QStringLiteral("DE"), QStringLiteral("AT"), QStringLiteral("CH")};
    QStringList countries = order;
    for (const DayCount &count : counts)
        if (!countries.contains(count.country))
            countries << count.country;
    const auto rank = [&order](const QString &country) {
        const qsizetype known = order.indexOf(country);
        return country.isEmpty() ? 5 : known >= 0 ? known : 4;
    };
    std::stable_sort(countries.begin(), countries.end(),
                     [&rank](const QString &a, const QString &b) { return rank(a) < rank(b); });
    return countries;
}

// A row per day of the range as a date with its total and its entries per country, then the
// entries without a time.
void writeDaySheet(lxw_workbook *book, lxw_worksheet *sheet, const WorkbookFigures &figures,
                   lxw_format *bold)
{
    const DayTotals &days = figures.days;
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    const QStringList countries = dayColumns(figures.dayCountries);
    QStringList titles{QStringLiteral("Tag"), QStringLiteral("Anzahl")};
    for (const QString &country : countries)
        titles << (country.isEmpty() ? QStringLiteral("ohne Land") : country);
    header(sheet, titles, bold, 14);
    lxw_row_t row = 1;
    for (std::size_t i = 0; i < days.perDay.size(); ++i, ++row) {
        const QDate day = days.from.addDays(static_cast<qint64>(i));
        lxw_datetime when{day.year(), day.month(), day.day(), 0, 0, 0.0};
        check(worksheet_write_datetime(sheet, row, 0, &when, dateFormat));
        number(sheet, row, 1, static_cast<double>(days.perDay[i]));
        for (qsizetype col = 0; col < countries.size(); ++col) {
            std::int64_t entries = 0;
            for (const DayCount &count : figures.dayCountries)
                if (count.day == day && count.country == countries[col])
                    entries += count.entries;
            number(sheet, row, static_cast<lxw_col_t>(col + 2), static_cast<double>(entries));
        }
    }
    // Entries without a time belong to "Alles" only: a range's sheets hold none of them.
    text(sheet, row, 0,
         days.all ? QStringLiteral("ohne Zeit")
                  : QStringLiteral("ohne Zeit (nur unter „Alles“ gezählt)"));
    number(sheet, row, 1, static_cast<double>(days.withoutTime));
}

} // namespace

void writeFigureSheets(lxw_workbook *book, const WorkbookFigures &figures, lxw_format *bold,
                       lxw_format *percent)
{
    writeKreisSheet(workbook_add_worksheet(book, "Kreise"), figures.kreise, bold, percent);
    writeDistanceSheet(workbook_add_worksheet(book, "Entfernung"), figures, bold, percent);
    writeDaySheet(book, workbook_add_worksheet(book, "Tage"), figures, bold);
}
