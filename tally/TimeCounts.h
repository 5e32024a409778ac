#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QDate>
#include <QString>

// When the entries of a date range were counted, as the journal answers it and the evaluation
// and the workbook show it. A count is the net change of entries (an entry +1, a removal -1).
struct DayCount
{
    QDate day;       // local date of the change
    QString country; // "DE", "AT", "CH", or empty when the entry had no country
    std::int64_t entries = 0;

    friend bool operator==(const DayCount &, const DayCount &) = default;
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
};
