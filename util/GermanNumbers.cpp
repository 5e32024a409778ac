/*
 * Formats numbers through one German locale, built on first use and shared, so output ignores the
 * system locale.
 */
#include "util/GermanNumbers.h"

#include <QLocale>

namespace {

const QLocale &german()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

} // namespace

QString germanNumber(std::int64_t value)
{
    return german().toString(static_cast<qlonglong>(value));
}

QString germanNumber(double value, int decimals)
{
    return german().toString(value, 'f', decimals);
}

QString germanCountText(const QString &count)
{
    bool isNumber = false;
    // A count beyond the qlonglong range also fails to convert and is returned unchanged.
    const qlonglong value = count.toLongLong(&isNumber);
    return isNumber ? germanNumber(std::int64_t{value}) : count;
}

QString counted(std::int64_t count, QStringView one, QStringView many)
{
    // Only exactly 1 takes the singular, so -1 and 0 take the plural.
    return germanNumber(count) + u' ' + (count == 1 ? one : many);
}
