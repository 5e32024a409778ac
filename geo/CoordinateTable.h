#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include "geo/CountryFileParser.h"
#include "geo/TPlz.h"
#include "util/TDynaArray.h"

class Platform;

// Heap copy of `s` as a null-terminated UTF-16 string (length + 1 units, zero-filled), stored
// in `p`; what `p` held is overwritten, not released. Release the copy with delete[].
void strpwcopy(char16_t *&p, QStringView s);

// Postal code → latitude and longitude texts, loaded from the country file of the chosen
// country in the program folder. Coordinates stay text, exactly as the file spells them.
class CoordinateTable
{
public:
    // `programFolder` (kept as `progpath`) ends in "/"; `platform` shows out-of-memory messages.
    explicit CoordinateTable(const QString &programFolder, Platform *platform = nullptr);
    ~CoordinateTable();

    CoordinateTable(const CoordinateTable &) = delete;
    CoordinateTable &operator=(const CoordinateTable &) = delete;

    // Empties the table and loads the country file of the given country list index
    // (0 de.txt, 1 at.txt, 2 ch.txt; any other index loads nothing). A file that cannot be
    // read leaves the table empty, silently.
    void ReadInFiles(int countryIndex);
    // Looks `plz` up (first occurrence, exact UTF-16 comparison); loads the table for
    // `countryIndex` first when nothing was loaded yet. On failure `lat` and `lon` are untouched.
    bool getlatlon(QString &lat, QString &lon, const QString &plz, int countryIndex);

    // Everything the country file says of one code's place.
    struct Place
    {
        QString lat;
        QString lon;
        QString name;   // the place name column; may be empty
        QString region; // the state or canton; may be empty
    };
    // Looks `plz` up as getlatlon does; nothing when the loaded file does not hold it.
    std::optional<Place> findPlace(const QString &plz, int countryIndex);
    // Hands every code of the loaded table with its place to `visit`, in file order.
    void forEachPlace(const std::function<void(const QString &plz, const Place &place)> &visit);

    QString progpath;
    // True from the first load on, whether or not the file could be read.
    bool Readedfiles = false;
    // The record the cursor of `plzs` last delivered.
    TPlz *aplz = nullptr;
    TDynaArray plzs;

private:
    // Where a place's names stand in m_namesBytes: the name, then the region.
    struct PlaceNames
    {
        std::size_t offset;
        quint32 nameLength;
        quint32 regionLength;
    };

    void releaseRecords();
    void loadFile(const QString &path);
    bool addRecord(const CountryFileParser::Record &record);
    // Index of the first record holding `plz`, or -1; loads first when nothing was loaded yet.
    qsizetype indexOf(const QString &plz, int countryIndex);

    // Beside the records, which keep their fixed layout: names of the places, one entry per run
    // of records with the same names (the codes of one line), and for each record its entry.
    // The texts share one buffer and stay in the file's encoding until asked for: a string per
    // line, or decoding them all, would cost the load more than its target allows.
    std::string m_namesBytes;
    std::vector<PlaceNames> m_placeNames;
    std::vector<quint32> m_placeOfRecord;
};
