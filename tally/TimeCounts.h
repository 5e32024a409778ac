#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QDate>
#include <QString>

#include "tally/TallyRow.h"

// When the entries of a date range were counted, as the journal answers it and the evaluation
// and the workbook show it. A count is the net change of entries (an entry +1, a removal -1).
struct DayCount
{
    QDate day;       // local date of the change
    QString country; // "DE", "AT", "CH", or empty when the entry had no country
    std::int64_t entries = 0;

    friend bool operator==(const DayCount &, const DayCount &) = default;
};

// The days an evaluation counts, both included. Without either day: every entry of the tally
// ("Alles"), those without a time too; without one of them the range is open on that side. A
// range never counts an entry without a time.
struct DayRange
{
    QDate from;
    QDate to;

    static DayRange all() { return {}; }
    bool isAll() const { return from.isNull() && to.isNull(); }
    friend bool operator==(const DayRange &, const DayRange &) = default;
};

struct TimeCounts
{
    QDate from; // the range asked for, both days included
    QDate to;
    std::vector<DayCount> perDay; // by day, then country; days without entries are left out
    // [weekday: 0 = Monday … 6 = Sunday][hour of day 0 … 23], all countries together
    std::array<std::array<std::int64_t, 24>, 7> perWeekdayHour{};
    // Entries of the tally that carry no time (counted before the journal began, opened or
    // restored from a file): said apart, never spread over days.
    std::int64_t withoutTime = 0;
    // For a range (not "Alles"): its net entries per place, one row per row's coordinates (per
    // code text for a row without), named by the code text last counted there; places that come
    // to none are left out. A row's code text grows as codes join its place, so the place, not
    // the text, keeps its entries together.
    std::vector<TallyRow> rows;
};
