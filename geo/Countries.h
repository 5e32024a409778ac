#pragma once

#include <array>

#include <QString>

// The countries the program knows, in the order of the country list: its caption there and the
// country file in the program folder that holds its coordinates.
struct Country
{
    const char16_t *caption;
    const char16_t *fileName;
};

inline constexpr std::array<Country, 3> countries{{
    {u"Deutschland", u"de.txt"},
    {u"Österreich", u"at.txt"},
    {u"Schweiz", u"ch.txt"},
}};

// The country file of a country list index, or the empty text for an index outside the list.
inline QString countryFileName(int index)
{
    if (index < 0 || index >= static_cast<int>(countries.size()))
        return QString();
    return QString::fromUtf16(countries[static_cast<std::size_t>(index)].fileName);
}
