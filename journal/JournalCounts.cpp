// Per-day, per-hour and per-place counts from the journal.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <QHash>
#include <QSqlQuery>

#include "journal/Journal.h"

namespace {

// A range's entries per place as they are read: the place is the row's coordinates, or its code
// text when it has none.
class PlaceSums
{
public:
    void add(const QString &code, const QString &lat, const QString &lon, qint64 delta)
    {
        const bool located = !lat.isEmpty() && !lon.isEmpty();
        const QString key = located ? QString(lat + u'\x1f' + lon) : QString(u'\x1f' + code);
        auto found = m_index.constFind(key);
        if (found == m_index.cend()) {
            found = m_index.insert(key, m_rows.size());
            m_rows.push_back({{code, QString(), QString(), lat, lon}, 0});
        }
        Sum &sum = m_rows[*found];
        sum.entries += delta;
        // The text the row has now: a code joining the place adds to it.
        if (delta > 0)
            sum.row.PLZ = code;
    }
    // The places with entries, the most first.
    std::vector<TallyRow> rows()
    {
        std::erase_if(m_rows, [](const Sum &sum) { return sum.entries <= 0; });
        std::sort(m_rows.begin(), m_rows.end(), [](const Sum &a, const Sum &b) {
            return a.entries != b.entries ? a.entries > b.entries : a.row.PLZ < b.row.PLZ;
        });
        std::vector<TallyRow> rows;
        rows.reserve(m_rows.size());
        for (Sum &sum : m_rows) {
            sum.row.Anzahl = QString::number(sum.entries);
            rows.push_back(std::move(sum.row));
        }
        return rows;
    }

private:
    struct Sum
    {
        TallyRow row;
        qint64 entries = 0;
    };
    QHash<QString, std::size_t> m_index;
    std::vector<Sum> m_rows;
};

} // namespace

TimeCounts Journal::timeCounts(QDate from, QDate to) const
{
    return timeCounts(DayRange{from, to});
}

TimeCounts Journal::timeCounts(const DayRange &range) const
{
    TimeCounts counts;
    counts.from = range.from;
    counts.to = range.to;
    QSqlQuery untimed(m_db);
    if (untimed.exec(QStringLiteral("SELECT COALESCE(SUM(n.delta), 0) FROM counts n JOIN changes "
                                    "c ON c.id = n.change_id WHERE c.state = 'done' AND "
                                    "c.timed = 0")) &&
        untimed.next())
        counts.withoutTime = untimed.value(0).toLongLong();
    // One pass over the range's rows, summed here: grouped queries would read them once each.
    // "Alles" takes its places from the tally itself and needs no place columns.
    const bool perPlace = !range.isAll();
    QString sql = QStringLiteral("SELECT c.day, c.weekday, c.hour, n.country, n.delta");
    if (perPlace)
        sql += QStringLiteral(", n.code, n.lat, n.lon");
    sql += QStringLiteral(" FROM changes c JOIN counts n ON n.change_id = c.id WHERE c.state = "
                          "'done' AND c.timed = 1");
    if (range.from.isValid())
        sql += QStringLiteral(" AND c.day >= ?");
    if (range.to.isValid())
        sql += QStringLiteral(" AND c.day <= ?");
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(sql);
    if (range.from.isValid())
        query.addBindValue(range.from.toString(Qt::ISODate));
    if (range.to.isValid())
        query.addBindValue(range.to.toString(Qt::ISODate));
    if (!query.exec())
        return counts;
    // Rows come in the order of their changes, so mostly day by day: the current day's few
    // countries are found without a lookup in the map (the per-day counts target).
    std::map<qint64, std::vector<std::pair<QString, qint64>>> perDay;
    std::vector<std::pair<QString, qint64>> *day = nullptr;
    QString lastDayText;
    PlaceSums places;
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
        if (perPlace)
            places.add(query.value(5).toString(), query.value(6).toString(),
                       query.value(7).toString(), delta);
    }
    for (auto &[julianDay, countries] : perDay) {
        std::sort(countries.begin(), countries.end());
        for (const auto &[country, entries] : countries)
            if (entries != 0)
                counts.perDay.push_back({QDate::fromJulianDay(julianDay), country, entries});
    }
    // An open side of the range runs to the journal's first or last day.
    if (!perDay.empty()) {
        if (!counts.from.isValid())
            counts.from = QDate::fromJulianDay(perDay.begin()->first);
        if (!counts.to.isValid())
            counts.to = QDate::fromJulianDay(perDay.rbegin()->first);
    }
    if (perPlace)
        counts.rows = places.rows();
    return counts;
}
