#include "io/SheetDates.h"

#include <cmath>

#include <QRegularExpression>

namespace {

constexpr int firstYear = 1900;

// Noon: a day's date counts in the middle of it, far from either end whatever the zone does.
const QTime dateOnlyTime(12, 0);

std::optional<QDateTime> withinLimits(const QDateTime &at, QDate today)
{
    if (!at.isValid() || at.date().year() < firstYear || at.date() > today)
        return std::nullopt;
    return at;
}

int number(const QRegularExpressionMatch &match, const char *name)
{
    return match.captured(QString::fromLatin1(name)).toInt();
}

} // namespace

std::optional<QDateTime> dateOfText(QStringView text, QDate today)
{
    static const QRegularExpression german(
        QStringLiteral(R"(^(?<day>\d{1,2})\.(?<month>\d{1,2})\.(?<year>\d{4})(?: (?<time>.+))?$)"));
    static const QRegularExpression iso(
        QStringLiteral(R"(^(?<year>\d{4})-(?<month>\d{2})-(?<day>\d{2})(?:[T ](?<time>.+))?$)"));
    static const QRegularExpression clock(
        QStringLiteral(R"(^(?<hour>\d{1,2}):(?<minute>\d{2})(?::(?<second>\d{2}))?$)"));
    const QString trimmed = text.trimmed().toString();
    QRegularExpressionMatch match = german.match(trimmed);
    if (!match.hasMatch())
        match = iso.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(number(match, "year"), number(match, "month"), number(match, "day"));
    QTime time = dateOnlyTime;
    if (match.hasCaptured(QStringLiteral("time"))) {
        const QRegularExpressionMatch clockMatch =
            clock.match(match.captured(QStringLiteral("time")));
        if (!clockMatch.hasMatch())
            return std::nullopt;
        time = QTime(number(clockMatch, "hour"), number(clockMatch, "minute"),
                     number(clockMatch, "second"));
        if (!time.isValid())
            return std::nullopt;
    }
    if (!date.isValid())
        return std::nullopt;
    return withinLimits(QDateTime(date, time), today);
}

std::optional<QDateTime> dateOfCell(const SheetCell &cell, QDate today)
{
    if (cell.date.isValid())
        return withinLimits(cell.date, today);
    return dateOfText(cell.text, today);
}

QDateTime dateOfDayNumber(double dayNumber, bool from1904)
{
    // Ten thousand years of days: beyond, no calendar date (and no overflow below).
    if (!std::isfinite(dayNumber) || dayNumber < 0 || dayNumber > 3'000'000)
        return QDateTime();
    const bool hasTime = dayNumber != std::floor(dayNumber);
    auto days = static_cast<qint64>(std::floor(dayNumber));
    // The time to the second, a day's end carried into the next day.
    auto seconds = static_cast<qint64>(std::llround((dayNumber - std::floor(dayNumber)) * 86400));
    days += seconds / 86400;
    seconds %= 86400;
    QDate date;
    if (from1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else if (days == 60) {
        return QDateTime(); // 1900-02-29, a day the calendar never had
    } else {
        // Day 1 is 1900-01-01; from day 61 on, the leap day that never was is skipped.
        date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days);
    }
    return QDateTime(date, hasTime ? QTime(0, 0).addSecs(static_cast<int>(seconds)) : dateOnlyTime);
}

QDateTime dateOfStoredValue(QStringView stored)
{
    const QStringView trimmed = stored.trimmed();
    if (trimmed.size() == 10)
        return QDateTime(QDate::fromString(trimmed.toString(), Qt::ISODate), dateOnlyTime);
    // Only a date and a time of day: a zone or an offset would make it another day elsewhere.
    if (trimmed.size() < 19 || trimmed[10] != u'T')
        return QDateTime();
    return QDateTime::fromString(trimmed.left(19).toString(), Qt::ISODate);
}
