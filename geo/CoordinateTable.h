#pragma once

#include <memory>

#include <QByteArrayView>
#include <QString>
#include <QStringView>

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

    QString progpath;
    // True from the first load on, whether or not the file could be read.
    bool Readedfiles = false;
    // The record the cursor of `plzs` last delivered.
    TPlz *aplz = nullptr;
    TDynaArray plzs;

private:
    void releaseRecords();
    void loadFile(const QString &path);
    bool addRecord(QByteArrayView code, QByteArrayView lat, QByteArrayView lon);
};
