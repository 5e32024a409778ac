// Per-day and per-hour counts from the journal.
#include <map>
#include <utility>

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
    std::map<std::pair<qint64, QString>, qint64> perDay;
    QString lastDayText;
    qint64 lastDay = 0;
    while (query.next()) {
        const QString dayText = query.value(0).toString();
        if (dayText != lastDayText) {
            lastDayText = dayText;
            lastDay = QDate::fromString(dayText, Qt::ISODate).toJulianDay();
        }
        const int weekday = query.value(1).toInt();
        const int hour = query.value(2).toInt();
        const qint64 delta = query.value(4).toLongLong();
        perDay[{lastDay, query.value(3).toString()}] += delta;
        if (weekday >= 0 && weekday < 7 && hour >= 0 && hour < 24)
            counts.perWeekdayHour[std::size_t(weekday)][std::size_t(hour)] += delta;
    }
    for (const auto &[key, entries] : perDay)
        if (entries != 0)
            counts.perDay.push_back({QDate::fromJulianDay(key.first), key.second, entries});
    return counts;
}
