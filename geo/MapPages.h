#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "geo/MapPage.h"
#include "geo/OfflineMap.h"
#include "geo/PlaceIndex.h"
#include "tally/TallyRow.h"

// Writes the map pages of a table into the user's data folder: the Google page "temp1.htm" with
// its script beside it, and the offline map "karte.htm". Neither changes the tally; what is
// kept between pages only saves time and never changes a page.
class MapPages
{
public:
    // `programFolder` ends in "/" and holds the map script, borders.txt and the country files
    // (read into an index of the pages' own).
    explicit MapPages(const QString &programFolder);
    // The same with the program's one place index, whose program folder is the pages' too.
    explicit MapPages(std::shared_ptr<PlaceIndex> places);

    // Copies the map script from the program folder (silently when there is none), then writes
    // the map page for the rows into `dataFolder` (ending in "/"); both are replaced safely, a
    // failure leaves the old file whole. Returns the page's path, or nothing when the page
    // cannot be created; a failed write of either throws FileError "I/O error %d." followed by
    // the file and the reason, and no page is written.
    std::optional<QString> writeMapPage(const std::vector<TallyRow> &rows,
                                        const QString &dataFolder, const MapSettings &settings);
    // Writes the offline map of the rows, "karte.htm", into `dataFolder`, with the country
    // outlines of the program folder's borders.txt and the regions of its regions.txt (without
    // them, a map of circles alone).
    // Returns its path, or nothing when it cannot be created; a failed write throws FileError.
    std::optional<QString> writeOfflineMap(const std::vector<TallyRow> &rows,
                                           const QString &dataFolder, const OfflineMapTexts &texts);

    // The names of a row's codes from the country files (PlaceIndex::placeNames): "10115, 10117
    // Berlin"; names joined by "; ". Empty when no code is known there. The files are read on
    // first use, and again by each offline map when they changed.
    QString placeNames(const TallyRow &row);

private:
    // The outlines of a borders file as the offline map draws them, kept while its bytes stay.
    const OutlinePaths &outlinePathsOf(const QString &path);
    // Copies the map script unless the copy is the same already; a failed write throws.
    static void copyMapScript(const QString &source, const QString &copy);
    // Replaces the file with a page's bytes; nothing when it cannot be created.
    static std::optional<QString> writePage(const QString &path, const std::string &bytes);

    QString m_programFolder;
    struct KeptOutlines
    {
        QByteArray bytes;   // of the file they were read from
        QByteArray regions; // of regions.txt beside it
        OutlinePaths paths;
    };
    std::optional<KeptOutlines> m_outlines;
    PlaceCache m_places;
    std::shared_ptr<PlaceIndex> m_index;
    // A page's bytes, kept between clicks: a fresh buffer of megabytes costs its pages again on
    // every click.
    std::string m_pageBuffer;
};
