/*
 * Turns the region texts of the country files and the first two digits of Kreis keys into the
 * German names the program's lists use, and tells Liechtenstein codes by their number.
 */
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
        // An exact, case-sensitive comparison; any other spelling falls through to the steps
        // below.
        if (region == QStringView(file))
            return QString::fromUtf16(german);
    }
    // "Kanton Aargau": the canton's name alone, as the other cantons stand.
    const QStringView kanton = u"Kanton ";
    // "Kanton Zürich" becomes "Zürich"; the French and Italian names have already been mapped
    // above.
    if (region.startsWith(kanton))
        return region.sliced(kanton.size()).toString();
    return region.toString();
}

QString landOfKreisKey(QStringView key)
{
    static const std::array<const char16_t *, 16> lands{
        u"Schleswig-Holstein",
        u"Hamburg",
        u"Niedersachsen",
        u"Bremen",
        u"Nordrhein-Westfalen",
        u"Hessen",
        u"Rheinland-Pfalz",
        u"Baden-Württemberg",
        u"Bayern",
        u"Saarland",
        u"Berlin",
        u"Brandenburg",
        u"Mecklenburg-Vorpommern",
        u"Sachsen",
        u"Sachsen-Anhalt",
        u"Thüringen",
    };
    bool ok = false;
    // "12066" gives 12, and the twelfth entry is Brandenburg. A key shorter than two characters,
    // or one whose first two characters are not a number from 1 to 16, gives an empty string.
    const int number = key.size() >= 2 ? key.first(2).toInt(&ok) : 0;
    if (!ok || number < 1 || number > static_cast<int>(lands.size()))
        return QString();
    return QString::fromUtf16(lands[static_cast<std::size_t>(number - 1)]);
}

bool isLiechtensteinCode(QStringView code)
{
    bool ok = false;
    const int number = code.trimmed().toInt(&ok);
    // Exactly four characters after trimming are required, so "09485" is refused even though its
    // number is in range.
    return ok && code.trimmed().size() == 4 && number >= 9485 && number <= 9498;
}
