/*
 * Works out the distance and per-day figures of the evaluation from plain rows and per-day counts,
 * without any place lookup. distanceTable sorts each located row's entries into distance bands and
 * finds the radii within which 50 % and 80 % of them lie. dayTotals spreads the journal's per-day
 * counts over a date range and sums today, the week and the month. entriesOfRow decides which
 * counts add to any figure at all.
 */
#include "tally/EvaluationFigures.h"

#include <algorithm>
#include <cmath>

#include "tally/Entry.h"
#include "util/WholeNumber.h"

std::int64_t entriesOfRow(const TallyRow &row)
{
    const auto count = toWholeNumber(row.Anzahl);
    // A count that is no whole number, or is zero or negative, adds 0 entries.
    return count && *count > 0 ? *count : 0;
}

double DistanceTable::share(int band) const
{
    // With no located entries, or a band outside 0 to bandCount - 1, this returns 0 instead of
    // dividing by zero or reading past the array.
    if (located <= 0 || band < 0 || band >= bandCount)
        return 0.0;
    return 100.0 * static_cast<double>(bands[static_cast<std::size_t>(band)]) /
           static_cast<double>(located);
}

double KreisTable::share(std::int64_t entries) const
{
    return total > 0 ? 100.0 * static_cast<double>(entries) / static_cast<double>(total) : 0.0;
}

namespace {

int bandOf(double km)
{
    // upper_bound finds the first limit above km, so a distance equal to a limit falls into the
    // band above it: 5 km gives band 0, 10 km band 1 (10–25 km), 300 km band 5.
    const auto above = std::upper_bound(bandLimitsKm.begin(), bandLimitsKm.end(), km);
    return static_cast<int>(above - bandLimitsKm.begin());
}

// The distance of the entry at which the running sum first holds `percent` of all.
std::optional<double> radiusHolding(const std::vector<std::pair<double, std::int64_t>> &sorted,
                                    std::int64_t total, int percent)
{
    std::int64_t sum = 0;
    for (const auto &[km, entries] : sorted) {
        sum += entries;
        // Whole numbers are compared here, with no division. For 3 entries at 5 km and 1 at 20 km,
        // the total is 4; at 50 % the first step gives 300 >= 200, so the result is 5 km.
        if (sum * 100 >= total * percent)
            return km;
    }
    // Reached only for an empty list: once anything is located, the last sum equals the total and
    // meets any percent up to 100.
    return std::nullopt;
}

} // namespace

DistanceTable distanceTable(const std::vector<EntryPoint> &points, double lat, double lon)
{
    DistanceTable table;
    std::vector<std::pair<double, std::int64_t>> distances;
    distances.reserve(points.size());
    for (const EntryPoint &point : points) {
        if (point.entries <= 0)
            continue;
        // A row without coordinates gets NaN, and a NaN returned by distanceKm is handled the same
        // way: its entries count as unlocated.
        const double km = point.located ? distanceKm(lat, lon, point.lat, point.lon) : std::nan("");
        if (std::isnan(km)) {
            table.unlocated += point.entries;
            continue;
        }
        table.bands[static_cast<std::size_t>(bandOf(km))] += point.entries;
        table.located += point.entries;
        distances.emplace_back(km, point.entries);
    }
    // Sorted by ascending distance so that radiusHolding's running sum grows outward from the
    // point.
    std::sort(distances.begin(), distances.end());
    table.radius50 = radiusHolding(distances, table.located, 50);
    table.radius80 = radiusHolding(distances, table.located, 80);
    return table;
}

QString bandCaption(int band)
{
    if (band <= 0)
        return QStringLiteral("0–10 km");
    if (band >= bandCount - 1)
        return QStringLiteral("über %1 km").arg(bandLimitsKm.back());
    // The band's lower limit comes first, then its own limit: band 2 reads "25–50 km".
    return QStringLiteral("%1–%2 km")
        .arg(bandLimitsKm[static_cast<std::size_t>(band - 1)])
        .arg(bandLimitsKm[static_cast<std::size_t>(band)]);
}

TimeCounts countsWithoutTime(const std::vector<TallyRow> &rows, QDate from, QDate to)
{
    TimeCounts counts;
    counts.from = from;
    counts.to = to;
    for (const TallyRow &row : rows)
        counts.withoutTime += entriesOfRow(row);
    return counts;
}

DayTotals dayTotals(const TimeCounts &counts, QDate today)
{
    DayTotals totals;
    totals.from = counts.from;
    totals.to = counts.to;
    totals.withoutTime = counts.withoutTime;
    // An invalid or reversed range leaves perDay empty and every day figure at 0.
    if (!counts.from.isValid() || !counts.to.isValid() || counts.to < counts.from)
        return totals;
    totals.perDay.assign(static_cast<std::size_t>(counts.from.daysTo(counts.to) + 1), 0);
    // dayOfWeek is 1 on Monday, so this steps back to that week's Monday: a Wednesday (3) moves
    // back two days.
    const QDate weekStart = today.addDays(1 - today.dayOfWeek());
    for (const DayCount &day : counts.perDay) {
        // Days outside the range are skipped before today, week and month are summed, so those
        // figures only hold days inside the range.
        if (!day.day.isValid() || day.day < counts.from || day.day > counts.to)
            continue;
        totals.perDay[static_cast<std::size_t>(counts.from.daysTo(day.day))] += day.entries;
        totals.withTime += day.entries;
        if (day.day == today)
            totals.today += day.entries;
        if (day.day >= weekStart && day.day <= today)
            totals.thisWeek += day.entries;
        if (day.day.year() == today.year() && day.day.month() == today.month() && day.day <= today)
            totals.thisMonth += day.entries;
    }
    return totals;
}
