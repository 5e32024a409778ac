/*
 * Builds the evaluation's tables from the tally rows and the places found for them. placeTable
 * pairs each row with its WorkbookPlace by index; townTable merges those lines by town;
 * regionTable and kreisTable sum entries per region and per Kreis. findStandort resolves the
 * reference point, and entryPoints feeds distanceTable. readRangeCounts reads the journal counts
 * of a range and of the recent days, and rangeDayTotals folds both into day totals. evaluate and
 * workbookFigures run these steps over the rows that rangeRows picks.
 */
#include "session/Evaluation.h"

#include <algorithm>
#include <map>
#include <tuple>

#include <QHash>

#include "geo/Coordinates.h"
#include "geo/Countries.h"
#include "geo/PlaceIndex.h"
#include "geo/RegionNames.h"
#include "session/Workbooks.h"

namespace {

// Only German places lie in a Kreis.
constexpr int germany = 0;

// A total of zero or less gives 0 rather than a division by zero; for example, 3 of 12 entries
// gives 25.0.
double percentOf(std::int64_t part, std::int64_t total)
{
    return total > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(total) : 0.0;
}

// The sum of entriesOfRow over every row, used as the denominator of each line's share.
std::int64_t totalEntries(const std::vector<TallyRow> &rows)
{
    std::int64_t total = 0;
    for (const TallyRow &row : rows)
        total += entriesOfRow(row);
    return total;
}

} // namespace

std::vector<PlaceLine> placeTable(const std::vector<TallyRow> &rows,
                                  const std::vector<WorkbookPlace> &places)
{
    const std::int64_t total = totalEntries(rows);
    std::vector<PlaceLine> lines;
    lines.reserve(rows.size());
    // Rows and places run side by side by index, and the loop stops at the shorter of the two.
    for (std::size_t i = 0; i < rows.size() && i < places.size(); ++i) {
        const std::int64_t entries = entriesOfRow(rows[i]);
        const auto lat = decimalValue(rows[i].Lat);
        const auto lon = decimalValue(rows[i].Lon);
        // A line is located only when both Lat and Lon parse; otherwise it stores 0,0 with located
        // false.
        lines.push_back({rows[i].PLZ, places[i].name, places[i].countryName, entries,
                         percentOf(entries, total), lat && lon, lat.value_or(0.0),
                         lon.value_or(0.0), places[i].region, places[i].kreisKey});
    }
    return lines;
}

std::vector<TownLine> townTable(const std::vector<PlaceLine> &places)
{
    // Each town lists its codes by their entries: the lines in that order first.
    std::vector<const PlaceLine *> byEntries;
    byEntries.reserve(places.size());
    for (const PlaceLine &line : places)
        byEntries.push_back(&line);
    // Sorts by entries, most first; a stable sort keeps equal lines in placeTable order, which
    // becomes the order of each town's codes.
    std::stable_sort(
        byEntries.begin(), byEntries.end(),
        [](const PlaceLine *a, const PlaceLine *b) { return a->entries > b->entries; });
    std::vector<TownLine> towns;
    // A town is its name within its country and Land, and in Germany within its Kreis: two
    // Neustadts of one Land stay apart. A code that the Kreis file lacks joins the largest town
    // of its name; a first town of a name without a Kreis takes the Kreis of its next code.
    struct FirstTown
    {
        std::size_t at;
        bool withoutKreis;
    };
    QHash<QString, FirstTown> firstOf;  // "country TAB Land TAB name" → its largest town
    QHash<QString, std::size_t> townAt; // "country TAB Land TAB name TAB Kreis" → its town
    for (const PlaceLine *line : byEntries) {
        const QStringList codes = line->codes.split(u',');
        // A line without a place name never merges; each becomes its own town line.
        if (line->name.isEmpty()) {
            towns.push_back({QString(), QString(), codes, line->entries, line->share});
            continue;
        }
        const QString name = line->country + u'\t' + line->region + u'\t' + line->name;
        const QString named = name + u'\t' + line->kreisKey;
        FirstTown *first = firstOf.contains(name) ? &firstOf[name] : nullptr;
        std::size_t at = towns.size();
        // Example, Neustadt lines by entries: (Kreis K1, 50), (no Kreis, 20), (K2, 10). The first
        // line makes town 0 with withoutKreis false, and the line without a Kreis joins it. K2
        // fails this test and finds no townAt entry, so it starts town 1. withoutKreis stays true
        // only while every joined line lacked a key.
        if (first && (line->kreisKey.isEmpty() || first->withoutKreis)) {
            at = first->at;
            first->withoutKreis = first->withoutKreis && line->kreisKey.isEmpty();
        } else if (townAt.contains(named)) {
            at = townAt.value(named);
        } else {
            // The new town's index is the size before the push; only the first town of a name
            // enters firstOf, and because lines arrive sorted, that is the largest.
            towns.push_back({line->name, line->country, {}, 0, 0.0});
            if (!first)
                firstOf.insert(name, {at, line->kreisKey.isEmpty()});
        }
        // Records the town chosen for this Kreis key, so later lines of the same Kreis join it.
        townAt.insert(named, at);
        TownLine &town = towns[at];
        town.codes += codes;
        town.entries += line->entries;
        town.share += line->share;
    }
    // Of equal entries, towns by name before the rows without a place.
    std::stable_sort(towns.begin(), towns.end(), [](const TownLine &a, const TownLine &b) {
        if (a.entries != b.entries)
            return a.entries > b.entries;
        if (a.name.isEmpty() != b.name.isEmpty())
            return b.name.isEmpty();
        return a.name < b.name;
    });
    return towns;
}

RegionTable regionTable(const std::vector<TallyRow> &rows, const std::vector<WorkbookPlace> &places)
{
    RegionTable table;
    // country index → (country name, region → entries); regions are sorted once at the end.
    std::map<int, std::pair<QString, QHash<QString, std::int64_t>>> byCountry;
    for (std::size_t i = 0; i < rows.size() && i < places.size(); ++i) {
        const std::int64_t entries = entriesOfRow(rows[i]);
        table.total += entries;
        // A negative country means no place: the entries count toward total and withoutPlace only.
        if (places[i].country < 0) {
            table.withoutPlace += entries;
            continue;
        }
        auto &country = byCountry[places[i].country];
        country.first = places[i].countryName;
        country.second[places[i].region] += entries;
    }
    for (const auto &[index, country] : byCountry) {
        std::int64_t sum = 0;
        // The hash has no order, so the pairs are copied out and sorted by entries, most first,
        // then by name.
        std::vector<std::pair<QString, std::int64_t>> sorted(country.second.keyValueBegin(),
                                                             country.second.keyValueEnd());
        std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        for (const auto &[region, entries] : sorted) {
            table.lines.push_back(
                {country.first, region, entries, percentOf(entries, table.total)});
            sum += entries;
        }
        // After a country's regions comes one line with an empty region that holds the country's
        // sum.
        table.lines.push_back({country.first, QString(), sum, percentOf(sum, table.total)});
    }
    table.kreise = kreisTable(rows, places);
    return table;
}

KreisTable kreisTable(const std::vector<TallyRow> &rows, const std::vector<WorkbookPlace> &places)
{
    KreisTable table;
    // (Land, name, key) → entries: the map's order is the table's.
    std::map<std::tuple<QString, QString, QString>, std::int64_t> byKreis;
    for (std::size_t i = 0; i < rows.size() && i < places.size(); ++i) {
        const std::int64_t entries = entriesOfRow(rows[i]);
        table.total += entries;
        // Only country index 0 has Kreise; every row still counts toward the total.
        if (places[i].country != germany)
            continue;
        table.german += entries;
        if (places[i].kreisKey.isEmpty())
            table.withoutKreis += entries;
        else
            byKreis[{landOfKreisKey(places[i].kreisKey), places[i].kreis, places[i].kreisKey}] +=
                entries;
    }
    table.lines.reserve(byKreis.size());
    for (const auto &[kreis, entries] : byKreis) {
        const auto &[land, name, key] = kreis;
        table.lines.push_back({land, key, name, entries, table.share(entries)});
    }
    return table;
}

std::optional<Standort> findStandort(PlaceIndex &places, const QString &code, int country)
{
    // The code is trimmed both for the lookup and for the stored Standort.
    const auto place = places.place(code.trimmed(), country);
    if (!place)
        return std::nullopt;
    const auto lat = decimalValue(place->lat);
    const auto lon = decimalValue(place->lon);
    // A place without parseable coordinates gives nothing, as a missing place does.
    if (!lat || !lon)
        return std::nullopt;
    return Standort{code.trimmed(), country, place->name, *lat, *lon};
}

std::optional<Standort> findStandort(PlaceIndex &places, const std::optional<StandortCode> &code)
{
    return code ? findStandort(places, code->code, code->country) : std::nullopt;
}

QString standortCaption(const Standort &standort)
{
    return standort.name.isEmpty() ? standort.code : standort.code + u' ' + standort.name;
}

std::vector<EntryPoint> entryPoints(const std::vector<TallyRow> &rows)
{
    std::vector<EntryPoint> points;
    points.reserve(rows.size());
    for (const TallyRow &row : rows) {
        const auto lat = decimalValue(row.Lat);
        const auto lon = decimalValue(row.Lon);
        // One point per row in row order; a row whose Lat or Lon does not parse gets 0,0 and a
        // false flag.
        points.push_back({lat.value_or(0.0), lon.value_or(0.0), lat && lon, entriesOfRow(row)});
    }
    return points;
}

RangeCounts readRangeCounts(const CountSource &source, const DayRange &range, QDate today)
{
    RangeCounts read;
    read.range = range;
    read.counts = source(range);
    // Qt numbers Monday 1, so weekStart is this week's Monday. The recent span starts at the
    // earlier of that Monday and the first of the month. Example: on a Wednesday the 2nd, the
    // Monday falls in the previous month, so the span starts there.
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate weekStart = today.addDays(1 - today.dayOfWeek());
    const DayRange recent{std::min(monthStart, weekStart), today};
    // When the range covers the whole recent span, whether all, open or wide enough, its counts
    // are reused and the source is read only once.
    const bool holdsRecent =
        range.isAll() || ((!range.from.isValid() || range.from <= recent.from) &&
                          (!range.to.isValid() || range.to >= today));
    read.recent = holdsRecent ? read.counts : source(recent);
    return read;
}

const std::vector<TallyRow> &rangeRows(const std::vector<TallyRow> &tableRows,
                                       const RangeCounts &counts)
{
    // "Alles" uses the table's own rows; any other range uses the rows the journal counted for it.
    return counts.range.isAll() ? tableRows : counts.counts.rows;
}

namespace {

// The days of counts whose open sides run to the days the journal found; without any, today
// alone. The places are left behind: the days need none of them.
TimeCounts withDays(const TimeCounts &counts, QDate today)
{
    TimeCounts days;
    // Open sides are filled in. With only `to` set, `from` becomes the earlier of `to` and today;
    // with neither set, both become today. An open `to` becomes the later of `from` and today.
    days.from = counts.from.isValid() ? counts.from
                                      : (counts.to.isValid() ? std::min(counts.to, today) : today);
    days.to = counts.to.isValid() ? counts.to : std::max(days.from, today);
    // Only perDay and withoutTime are carried over.
    days.perDay = counts.perDay;
    days.withoutTime = counts.withoutTime;
    return days;
}

} // namespace

DayTotals rangeDayTotals(const RangeCounts &counts, QDate today)
{
    // The range's totals come first; today, this week and this month are then overwritten from the
    // recent counts, so they hold whatever range was chosen.
    DayTotals totals = dayTotals(withDays(counts.counts, today), today);
    totals.all = counts.range.isAll();
    const DayTotals recent = dayTotals(withDays(counts.recent, today), today);
    totals.today = recent.today;
    totals.thisWeek = recent.thisWeek;
    totals.thisMonth = recent.thisMonth;
    return totals;
}

WorkbookFigures workbookFigures(const std::vector<TallyRow> &rows,
                                const std::vector<WorkbookPlace> &places,
                                const std::optional<Standort> &standort, const RangeCounts &counts,
                                QDate today)
{
    WorkbookFigures figures;
    // The distances and their caption are filled only when there is a Standort.
    figures.kreise = kreisTable(rows, places);
    if (standort) {
        figures.standort = standortCaption(*standort);
        figures.distances = distanceTable(entryPoints(rows), standort->lat, standort->lon);
    }
    figures.days = rangeDayTotals(counts, today);
    figures.dayCountries = counts.counts.perDay;
    return figures;
}

Evaluation evaluate(const std::vector<TallyRow> &tableRows, PlaceIndex &places,
                    const std::optional<Standort> &standort, const RangeCounts &counts, QDate today)
{
    Evaluation evaluation;
    // The places are looked up once, and placeTable and regionTable share them, keeping them
    // index-aligned with `rows`.
    const std::vector<TallyRow> &rows = rangeRows(tableRows, counts);
    const std::vector<WorkbookPlace> rowPlaces = workbookPlaces(rows, places);
    evaluation.places = placeTable(rows, rowPlaces);
    // Towns are built from the place lines, not from the rows.
    evaluation.towns = townTable(evaluation.places);
    evaluation.regions = regionTable(rows, rowPlaces);
    evaluation.standort = standort;
    if (standort)
        evaluation.distances = distanceTable(entryPoints(rows), standort->lat, standort->lon);
    evaluation.days = rangeDayTotals(counts, today);
    evaluation.perWeekdayHour = counts.counts.perWeekdayHour;
    return evaluation;
}

DayRange rangeOfChoice(RangeChoice choice, QDate today, const DayRange &chosen)
{
    // For LastMonth, example: today 15 March gives 1 February up to the day before 1 March.
    const QDate monthStart(today.year(), today.month(), 1);
    switch (choice) {
    case RangeChoice::All:
        return DayRange::all();
    case RangeChoice::ThisMonth:
        return {monthStart, today};
    case RangeChoice::LastMonth:
        return {monthStart.addMonths(-1), monthStart.addDays(-1)};
    case RangeChoice::ThisYear:
        return {QDate(today.year(), 1, 1), today};
    case RangeChoice::Chosen:
        return chosen;
    }
    // Reached only for a value outside the enum's named choices.
    return DayRange::all();
}
