// Per-day and per-hour counts from the journal.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <QSqlQuery>

#include "journal/Journal.h"

TimeCounts Journal::timeCounts(QDate from, QDate to) const
{
    TimeCounts counts;
    counts.from = from;
    counts.to = to;
    QSqlQuery untimed(m_db);
    if (untimed.exec(QStringLiteral("SELECT COALESCE(SUM(n.delta), 0) FROM counts n JOIN changes "
                                    "c ON c.id = n.change_id WHERE c.state = 'done' AND "
                                    "c.timed = 0")) &&
        untimed.next())
        counts.withoutTime = untimed.value(0).toLongLong();
    // One pass over the range's rows, summed here: two grouped queries read them twice.
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT c.day, c.weekday, c.hour, n.country, n.delta FROM changes c JOIN counts n ON "
        "n.change_id = c.id WHERE c.state = 'done' AND c.timed = 1 AND c.day BETWEEN ? AND ?"));
    query.addBindValue(from.toString(Qt::ISODate));
    query.addBindValue(to.toString(Qt::ISODate));
    if (!query.exec())
        return counts;
    // Rows come in the order of their changes, so mostly day by day: the current day's few
    // countries are found without a lookup in the map (the per-day counts target).
    std::map<qint64, std::vector<std::pair<QString, qint64>>> perDay;
    std::vector<std::pair<QString, qint64>> *day = nullptr;
    QString lastDayText;
    while (query.next()) {
        const QString dayText = query.value(0).toString();
        if (!day || dayText != lastDayText) {
            lastDayText = dayText;
            day = &perDay[QDate::fromString(dayText, Qt::ISODate).toJulianDay()];
        }
        const int weekday = query.value(1).toInt();
        const int hour = query.value(2).toInt();
        const QString country = query.value(3).toString();
        const qint64 delta = query.value(4).toLongLong();
        auto entry = std::find_if(day->begin(), day->end(),
                                  [&country](const auto &each) { return each.first == country; });
        if (entry == day->end())
            day->emplace_back(country, delta);
        else
            entry->second += delta;
        if (weekday >= 0 && weekday < 7 && hour >= 0 && hour < 24)
            counts.perWeekdayHour[std::size_t(weekday)][std::size_t(hour)] += delta;
    }
    for (auto &[julianDay, countries] : perDay) {
        std::sort(countries.begin(), countries.end());
        for (const auto &[country, entries] : countries)
            if (entries != 0)
                counts.perDay.push_back({QDate::fromJulianDay(julianDay), country, entries});
    }
    return counts;
}
