#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "geo/CoordinateTable.h"
#include "tally/Entry.h"

// The place of the code in one country's file (a country list index), or nothing.
using PlaceIn = std::function<std::optional<CoordinateTable::Place>(int country)>;

// Where one entry counts its code, decided before it counts.
struct EntryPlace
{
    QString code;
    // The country the entry was made for: the list's, or the one its prefix named.
    int country = -1;
    // The country whose file places the code (-1: none holds it).
    int foundIn = -1;
    std::optional<CoordinateTable::Place> place;
    // The entry's lookup: its place, and the code's places in the other countries' files.
    CodePlaces places;
};

// Asked when two other countries hold a code that the entry's country lacks: the question's
// text, its title and one choice per country; the index of the one chosen, or nothing.
using PlaceQuestion = std::function<std::optional<int>(const QString &text, const QString &title,
                                                       const QStringList &choices)>;

// Decides where an entry made for `country` counts `code`: at its place in that country's file;
// else at its place in the one other country that holds it; else, when two others hold it, at
// the place that `ask` chooses (nothing when it chooses none: the entry counts nothing); else
// nowhere (counted without coordinates). The other countries are asked only when needed: when
// the entry's country lacks the code, or later by the entry for a row near the code's place.
std::optional<EntryPlace> decideEntryPlace(const QString &code, int country, const PlaceIn &placeIn,
                                           const PlaceQuestion &ask);

// The choice offered for a country's place: "Bregenz (Österreich)".
QString placeChoice(const CoordinateTable::Place &place, int country);
