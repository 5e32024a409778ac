/*
 * Decides in which country a postal code is counted and where it lies there. The given country
 * wins when placeIn finds the code there. Otherwise every other country is searched: the code is
 * taken from the only one that has it or, when several do, from the one picked through ask, and a
 * cancel there ends with no decision. A code found nowhere still gives a result, with foundIn at
 * -1 and no place.
 */
#include "session/EntryPlace.h"

#include <vector>

#include "geo/Countries.h"

namespace {

QString captionOf(int country)
{
    return QString::fromUtf16(countries[static_cast<std::size_t>(country)].caption);
}

constexpr int countryCount = static_cast<int>(countries.size());

using Holding = std::vector<std::pair<int, CoordinateTable::Place>>;

// Builds one choice per holding entry in holding's order, so the answer indexes holding directly;
// the question names the country lacking the code only when country is a valid index.
std::optional<int> askForCountry(const QString &code, int country, const Holding &holding,
                                 const PlaceQuestion &ask)
{
    QStringList choices;
    QStringList named;
    for (const auto &[other, place] : holding) {
        choices << placeChoice(place, other);
        named << inCountryText(other) +
                     (place.name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(place.name));
    }
    const QString lacking = country >= 0 && country < countryCount
                                ? QStringLiteral(" %1 nicht, aber").arg(inCountryText(country))
                                : QString();
    const QString text = QStringLiteral("Die PLZ %1 gibt es%2 %3. Wo soll sie gezählt werden?")
                             .arg(code, lacking, named.join(QStringLiteral(" und ")));
    const auto chosen = ask(text, QStringLiteral("PLZ in zwei Ländern"), choices);
    // An answer outside holding counts like a cancel.
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(holding.size()))
        return std::nullopt;
    return static_cast<int>(*chosen);
}

CodePlace codePlace(const CoordinateTable::Place &place)
{
    return {place.lat, place.lon};
}

} // namespace

// Gives the place's name with the country caption in parentheses, or the caption alone for an
// unnamed place.
QString placeChoice(const CoordinateTable::Place &place, int country)
{
    const QString caption = captionOf(country);
    return place.name.isEmpty() ? caption : place.name + QStringLiteral(" (") + caption + u')';
}

std::optional<EntryPlace> decideEntryPlace(const QString &code, int country, const PlaceIn &placeIn,
                                           const PlaceQuestion &ask)
{
    EntryPlace decided{code, country, -1, std::nullopt, {}};
    if (country >= 0 && country < countryCount) {
        if (auto own = placeIn(country)) {
            decided.foundIn = country;
            decided.places.own = codePlace(*own);
            decided.place = std::move(own);
            // Copies placeIn and country and searches the other countries only when called, so a
            // code found in its own country costs no search of the rest.
            decided.places.elsewhere = [placeIn, country] {
                std::vector<CodePlace> others;
                for (int other = 0; other < countryCount; ++other) {
                    if (other == country)
                        continue;
                    if (const auto place = placeIn(other))
                        others.push_back(codePlace(*place));
                }
                return others;
            };
            return decided;
        }
    }
    Holding holding;
    for (int other = 0; other < countryCount; ++other) {
        if (other == country)
            continue;
        if (auto place = placeIn(other))
            holding.emplace_back(other, std::move(*place));
    }
    if (holding.empty())
        return decided;
    // A single holder is taken without asking.
    std::size_t chosen = 0;
    if (holding.size() > 1) {
        const auto answer = askForCountry(code, country, holding, ask);
        if (!answer)
            return std::nullopt;
        chosen = static_cast<std::size_t>(*answer);
    }
    decided.foundIn = holding[chosen].first;
    decided.place = holding[chosen].second;
    decided.places.own = codePlace(holding[chosen].second);
    std::vector<CodePlace> others;
    for (std::size_t i = 0; i < holding.size(); ++i) {
        if (i != chosen)
            others.push_back(codePlace(holding[i].second));
    }
    // Left unset when no other country holds the code.
    if (!others.empty())
        decided.places.elsewhere = [others] { return others; };
    return decided;
}
