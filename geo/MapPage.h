#pragma once

#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "tally/TallyRow.h"

// The map settings from the settings store: where the Google page loads the map service's
// script from (the key is optional: the service shows a darkened map without one), which map a
// plain click shows, and the offline map's title.
struct MapSettings
{
    static constexpr const char16_t *defaultHost = u"maps.googleapis.com";
    // What a plain click on the map button shows.
    enum class Service { Google, Offline };

    QString host = QString::fromUtf16(defaultHost);
    QString apiKey;
    Service service = Service::Google;
    // The offline map's title line, before the date.
    QString title = QStringLiteral("Brivola");
};

// Whether a key can go into the script address as it is: letters, digits, "-" and "_" only.
bool isPlainMapKey(QStringView key);

// The address of the map service's script (line 25 of the page). A host that is not a plain
// host name with an optional port is replaced by the default; a key that holds anything but
// letters, digits, "-" and "_" is left out.
QString mapScriptAddress(const MapSettings &settings);

// The whole map page for these rows, in list order: UTF-8, every line ending in CR LF. One
// marker per row whose Lat and Lon are decimal numbers, labelled with its count; the first one
// centres the map.
QByteArray mapPage(const std::vector<TallyRow> &rows, const MapSettings &settings);
// The same page written into `page`, whose room from earlier pages is kept: a fresh buffer of
// megabytes costs its pages again on every click (the map page target).
void mapPage(const std::vector<TallyRow> &rows, const MapSettings &settings, std::string &page);

// Copies `source` to `dest` byte for byte, 4096 bytes at a time; stops silently at the first
// failure, leaving what was written.
void kopie(const QString &source, const QString &dest);
