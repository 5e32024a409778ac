#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QDate>
#include <QString>

#include "tally/TallyRow.h"
#include "tally/TimeCounts.h"

// The figures of the evaluation that need no place lookup: how far the entries travelled from
// the Standort and when they were counted. The window, the printed page and the workbook show
// the same results.

// A row's entries: its count when that is a whole number above zero, else none (a row whose
// count is no number or not positive adds nothing to any share).
std::int64_t entriesOfRow(const TallyRow &row);

// One row's entries and where they lie; `located` is false for a row without coordinates.
struct EntryPoint
{
    double lat = 0.0;
    double lon = 0.0;
    bool located = false;
    std::int64_t entries = 0;
};

// The upper limits of the distance bands in km; the last band has none. A distance equal to a
// limit belongs to the band above it.
inline constexpr std::array<double, 5> bandLimitsKm{10.0, 25.0, 50.0, 100.0, 250.0};
inline constexpr int bandCount = static_cast<int>(bandLimitsKm.size()) + 1;

struct DistanceTable
{
    std::array<std::int64_t, bandCount> bands{}; // located entries per band
    std::int64_t located = 0;
    std::int64_t unlocated = 0; // entries of rows without coordinates
    // The smallest distance (km) within which at least half, and at least 80 %, of the located
    // entries lie; none without located entries.
    std::optional<double> radius50;
    std::optional<double> radius80;

    // A band's share of the located entries in percent (0 without any).
    double share(int band) const;
};

// Entries per distance band from the point (lat, lon), great-circle distances.
DistanceTable distanceTable(const std::vector<EntryPoint> &points, double lat, double lon);

// "0–10 km", "10–25 km", … "über 250 km".
QString bandCaption(int band);

// The entries of one German Kreis under its Bundesland.
struct KreisLine
{
    QString land; // the Bundesland its key names; empty for a key of none
    QString key;  // "12066"
    QString name; // "Landkreis Oberspreewald-Lausitz"
    std::int64_t entries = 0;
    double share = 0.0; // percent of all entries, as the regions' shares
};

// The evaluation's Kreis level, for Germany only.
struct KreisTable
{
    // By Bundesland, each Land's Kreise by name (then key).
    std::vector<KreisLine> lines;
    // German entries whose codes no Kreis holds ("ohne Zuordnung").
    std::int64_t withoutKreis = 0;
    // Every German entry: the lines' and those without a Kreis.
    std::int64_t german = 0;
    // Every entry of the tally, of which the shares are.
    std::int64_t total = 0;

    // A count's share of all entries in percent (0 without any).
    double share(std::int64_t entries) const;
};

// The journal's per-day counts as the evaluation shows them.
struct DayTotals
{
    QDate from; // both days included
    QDate to;
    // "Alles": the figures hold every entry, those without a time too; else only the range's.
    bool all = false;
    std::vector<std::int64_t> perDay; // one per day from `from` to `to`, all countries together
    std::int64_t withTime = 0;        // the sum of perDay
    // The tally's entries without a time: counted under "Alles" only.
    std::int64_t withoutTime = 0;
    // Today, the week (Monday on) and the month that hold `today`, of the days in `counts`
    // (the evaluation gives them from counts of their own, whatever its range).
    std::int64_t today = 0;
    std::int64_t thisWeek = 0;
    std::int64_t thisMonth = 0;
};

// The counts of a tally without a journal: every entry is one without time.
TimeCounts countsWithoutTime(const std::vector<TallyRow> &rows, QDate from, QDate to);

// Sums the counts of every day of the range over the countries; days outside it are left out.
DayTotals dayTotals(const TimeCounts &counts, QDate today);
