#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include "geo/PlaceIndex.h"
#include "geo/TPlz.h"
#include "util/TDynaArray.h"

class Platform;

// Heap copy of `s` as a null-terminated UTF-16 string (length + 1 units, zero-filled), stored
// in `p`; what `p` held is overwritten, not released. Release the copy with delete[].
void strpwcopy(char16_t *&p, QStringView s);

// Postal code → latitude and longitude texts of the chosen country, filled from the place index
// (which reads the country files in the program folder). Coordinates stay text, exactly as the
// file spells them.
class CoordinateTable
{
public:
    // `programFolder` (kept as `progpath`) ends in "/"; `platform` shows out-of-memory messages.
    // `places` is the index to fill from; without one the table keeps an index of its own.
    explicit CoordinateTable(const QString &programFolder, Platform *platform = nullptr,
                             std::shared_ptr<PlaceIndex> places = nullptr);
    ~CoordinateTable();

    CoordinateTable(const CoordinateTable &) = delete;
    CoordinateTable &operator=(const CoordinateTable &) = delete;

    // Empties the table and loads the country file of the given country list index
    // (0 de.txt, 1 at.txt, 2 ch.txt; any other index loads nothing), as the index holds it: read
    // again when the file changed since. A file that cannot be read leaves the table empty,
    // silently.
    void ReadInFiles(int countryIndex);
    // Looks `plz` up (first occurrence, exact UTF-16 comparison); loads the table for
    // `countryIndex` first when nothing was loaded yet. On failure `lat` and `lon` are untouched.
    bool getlatlon(QString &lat, QString &lon, const QString &plz, int countryIndex);

    // Everything the country file says of one code's place.
    using Place = FilePlace;
    // Looks `plz` up as getlatlon does; nothing when the loaded file does not hold it.
    std::optional<Place> findPlace(const QString &plz, int countryIndex);
    // Hands every code of the loaded table with its place to `visit`, in file order.
    void forEachPlace(const std::function<void(const QString &plz, const Place &place)> &visit);

    // The index the table is filled from.
    const std::shared_ptr<PlaceIndex> &places() const { return m_places; }

    QString progpath;
    // True from the first load on, whether or not the file could be read.
    bool Readedfiles = false;
    // The record the cursor of `plzs` last delivered.
    TPlz *aplz = nullptr;
    TDynaArray plzs;

private:
    void releaseRecords();
    // Index of the first record holding `plz`, or -1; loads first when nothing was loaded yet.
    qsizetype indexOf(const QString &plz, int countryIndex);

    std::shared_ptr<PlaceIndex> m_places;
    // The file the records were filled from, record for record (out of memory may have ended the
    // records early); its names answer findPlace.
    std::shared_ptr<const CountryPlaces> m_file;
};
