#pragma once

#include <array>

#include <QString>
#include <QStringView>

#include "geo/RegionNames.h"

// The countries the program knows, in the order of the country list: its caption there and the
// country file in the program folder that holds its coordinates.
struct Country
{
    const char16_t *caption;
    const char16_t *fileName;
    const char16_t *inCountry; // "in Deutschland": where a code is known or not
};

inline constexpr std::array<Country, 3> countries{{
    {u"Deutschland", u"de.txt", u"in Deutschland"},
    {u"Österreich", u"at.txt", u"in Österreich"},
    {u"Schweiz", u"ch.txt", u"in der Schweiz"},
}};

// The country file of a country list index, or the empty text for an index outside the list.
inline QString countryFileName(int index)
{
    if (index < 0 || index >= static_cast<int>(countries.size()))
        return QString();
    return QString::fromUtf16(countries[static_cast<std::size_t>(index)].fileName);
}

// "in Deutschland" for a country list index, or the empty text for an index outside the list.
inline QString inCountryText(int index)
{
    if (index < 0 || index >= static_cast<int>(countries.size()))
        return QString();
    return QString::fromUtf16(countries[static_cast<std::size_t>(index)].inCountry);
}

// The country of a place found in the file of a country list index, as the program names it to
// the user: the list's caption, but "Liechtenstein" for Liechtenstein's codes, which the Swiss
// file holds. `code` is the place's code (a row's first); the empty text for an index outside the
// list.
inline QString placeCountryName(int index, QStringView code)
{
    if (index < 0 || index >= static_cast<int>(countries.size()))
        return QString();
    constexpr int switzerland = 2;
    if (index == switzerland && isLiechtensteinCode(code))
        return QStringLiteral("Liechtenstein");
    return QString::fromUtf16(countries[static_cast<std::size_t>(index)].caption);
}
