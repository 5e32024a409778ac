#include "geo/RegionNames.h"

#include <array>
#include <utility>

QString germanRegionName(QStringView region)
{
    // The Swiss cantons that GeoNames names in French or Italian.
    static const std::array<std::pair<const char16_t *, const char16_t *>, 8> names{{
        {u"Canton de Berne", u"Bern"},
        {u"Canton de Fribourg", u"Freiburg"},
        {u"Canton de Vaud", u"Waadt"},
        {u"Canton du Valais", u"Wallis"},
        {u"Genève", u"Genf"},
        {u"Neuchâtel", u"Neuenburg"},
        {u"Ticino", u"Tessin"},
        {u"Canton du Jura", u"Jura"},
    }};
    for (const auto &[file, german] : names) {
        if (region == QStringView(file))
            return QString::fromUtf16(german);
    }
    // "Kanton Aargau": the canton's name alone, as the other cantons stand.
    const QStringView kanton = u"Kanton ";
    if (region.startsWith(kanton))
        return region.sliced(kanton.size()).toString();
    return region.toString();
}

bool isLiechtensteinCode(QStringView code)
{
    bool ok = false;
    const int number = code.trimmed().toInt(&ok);
    return ok && code.trimmed().size() == 4 && number >= 9485 && number <= 9498;
}
