#include "session/EntryPlace.h"

#include <vector>

#include "geo/Countries.h"

namespace {

QString captionOf(int country)
{
    return QString::fromUtf16(countries[static_cast<std::size_t>(country)].caption);
}

std::optional<int> askForCountry(const QString &code, int country, const std::vector<int> &holding,
                                 const PlacesByCountry &places, const PlaceQuestion &ask)
{
    QStringList choices;
    QStringList named;
    for (const int other : holding) {
        const auto &place = *places[static_cast<std::size_t>(other)];
        choices << placeChoice(place, other);
        named << inCountryText(other) +
                     (place.name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(place.name));
    }
    const QString lacking = country >= 0 && country < static_cast<int>(countries.size())
                                ? QStringLiteral(" %1 nicht, aber").arg(inCountryText(country))
                                : QString();
    const QString text = QStringLiteral("Die PLZ %1 gibt es%2 %3. Wo soll sie gezählt werden?")
                             .arg(code, lacking, named.join(QStringLiteral(" und ")));
    const auto chosen = ask(text, QStringLiteral("PLZ in zwei Ländern"), choices);
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(holding.size()))
        return std::nullopt;
    return holding[static_cast<std::size_t>(*chosen)];
}

} // namespace

QString placeChoice(const CoordinateTable::Place &place, int country)
{
    const QString caption = captionOf(country);
    return place.name.isEmpty() ? caption : place.name + QStringLiteral(" (") + caption + u')';
}

std::optional<EntryPlace> decideEntryPlace(const QString &code, int country,
                                           const PlacesByCountry &places, const PlaceQuestion &ask)
{
    EntryPlace decided{code, country, -1, std::nullopt, {}};
    std::vector<int> holding;
    for (int other = 0; other < static_cast<int>(places.size()); ++other) {
        if (places[static_cast<std::size_t>(other)])
            holding.push_back(other);
    }
    const bool ownHolds = country >= 0 && country < static_cast<int>(places.size()) &&
                          places[static_cast<std::size_t>(country)].has_value();
    if (ownHolds) {
        decided.foundIn = country;
    } else if (holding.size() == 1) {
        decided.foundIn = holding.front();
    } else if (holding.size() > 1) {
        const auto chosen = askForCountry(code, country, holding, places, ask);
        if (!chosen)
            return std::nullopt;
        decided.foundIn = *chosen;
    }
    for (const int other : holding) {
        const auto &place = *places[static_cast<std::size_t>(other)];
        if (other == decided.foundIn) {
            decided.place = place;
            decided.places.own = CodePlace{place.lat, place.lon};
        } else {
            decided.places.elsewhere.push_back({place.lat, place.lon});
        }
    }
    return decided;
}
