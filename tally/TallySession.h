#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include "geo/CoordinateTable.h"
#include "geo/MapPage.h"
#include "geo/OfflineMap.h"
#include "io/CsvSettings.h"
#include "tally/Entry.h"
#include "tally/TallyTable.h"

class BulkEntry;
class Platform;

// The one home of every change to the tally. It owns the tally table, the coordinate table, the
// chosen country and the automatic save file, and each change ends as every change must: the
// whole table written to the automatic save file, then one re-sort (opening a file saves
// nothing). The window asks its questions and hands the answer here.
class TallySession
{
public:
    // `programFolder` ends in "/" and holds the country files; `platform` names the user's data
    // folder and shows the coordinate table's out-of-memory messages.
    TallySession(const QString &programFolder, Platform &platform);

    ~TallySession();

    TallySession(const TallySession &) = delete;
    TallySession &operator=(const TallySession &) = delete;

    // The table, read-only for everyone but the view that shows it.
    const TallyTable &table() const { return m_table; }
    TallyTable &model() { return m_table; }
    const QString &programFolder() const { return m_coordinates.progpath; }

    // The application data folder, ending in "/": the user's data folder followed by
    // "Quarnet/Brivola/", or the program folder when there is none. With create, missing folders
    // are made first (a failure shows only when the folder is written to).
    QString GetProgramDir(bool create) const;
    // Where the automatic save file lies; with create, its folder is made first.
    QString autosavePath(bool create) const;

    // The separator of percentage texts written from now on.
    void setDecimalSeparator(const QString &separator) { m_table.setDecimalSeparator(separator); }

    // The country whose file lookups read (a country list index; outside the list: none).
    // Loads nothing: the first lookup does.
    void setCountry(int index) { m_country = index; }
    int country() const { return m_country; }
    // Empties the coordinate table and loads the chosen country's file at once.
    void ReadInFiles();
    // Looks a code up, loading the chosen country's file first when nothing was loaded yet.
    bool getlatlon(QString &lat, QString &lon, const QString &plz);

    // Enters a trimmed, non-empty code `count` times (nothing for 0 or less), leaving the table
    // that as many single entries, each saved and re-sorted, would leave. A save that fails
    // takes the entries of this call back (in an import: those since the last save) and
    // throws FileError. Rows that could not count further are named once, however many
    // entries hit them. A code holding a comma is refused beyond BulkEntry::commaCodeLimit.
    EntryOutcome enter(const QString &code, qint32 count = 1);

    // An import: its entries are saved at most every `saveInterval` and when it ends, each
    // save a state that single entries would have passed through, and the list is redrawn
    // once at the end. A crash loses at most the entries of the last interval.
    void beginImport(std::chrono::milliseconds saveInterval = std::chrono::milliseconds(250));
    // The same, its codes looked up by `codeLookup` instead of the chosen country's file: for
    // sheets whose rows name a country each.
    void beginImport(LatLonLookup codeLookup,
                     std::chrono::milliseconds saveInterval = std::chrono::milliseconds(250));
    // Saves the import's unsaved entries now (before waiting for the user, for one).
    void saveImportNow();
    // Saves what is unsaved and ends the import, also when that save throws FileError.
    void endImport();
    bool isImporting() const { return m_import != nullptr; }
    // Takes one count from a row (-1: none), then recomputes, saves and re-sorts. A count that
    // is no whole number throws ConversionError before anything has changed. Like every change
    // below, a failed save leaves the table as it was and throws FileError.
    void takeOneCount(int row);
    // Removes a row (-1: none), then recomputes, saves and re-sorts.
    void removeRow(int row);
    // Removes every row, saves the empty table and re-sorts.
    void clear();
    // Recomputes every percentage over the sum of all counts, saves and re-sorts.
    void updatePercentages();

    // Replaces the table with a tally file's rows and re-sorts; saves nothing. A file that
    // cannot be opened changes nothing; a damaged one keeps the rows read before the damage and
    // throws FileError.
    void openFile(const QString &path);
    // Brings back the tally of the last run from the automatic save file; creates nothing but
    // the copy of a damaged file. A file that cannot be read to its end keeps the rows read
    // before the damage and throws DamagedFileError, after copying the file beside itself.
    void restore();
    // Writes the whole table to a tally file; throws FileError when that fails.
    void saveFile(const QString &path);

    // Writes the table as CSV in this dialect; false when the file could not be created (two
    // tries). Throws FileError when writing fails; an earlier file of that name stays as it was.
    bool exportCsv(const QString &path, const CsvSettings &settings) const;

    // Copies the map script from the program folder (silently, as far as it goes), then writes
    // the map page for the table into the application data folder. Returns the page's path, or
    // nothing when the page cannot be created; a failed write throws FileError "I/O error %d".
    std::optional<QString> writeMapPage(const MapSettings &settings);
    // Writes the offline map of the table, "karte.htm", into the application data folder, with
    // the country outlines of the program folder's borders.txt (without it, a map of circles
    // alone). Returns its path, or nothing when it cannot be created; a failed write throws
    // FileError.
    std::optional<QString> writeOfflineMap(const OfflineMapTexts &texts);

private:
    // Applies a change, saves and re-sorts. A change is saved or it did not happen: when the
    // save fails the table goes back to how it was, and FileError says why and `undone`.
    void change(const std::function<void()> &apply, const QString &undone);
    void autosave();
    LatLonLookup lookup();
    // Copies a damaged file beside itself under a name of its own; the copy's path, or empty.
    static QString keepCopy(const QString &path);
    // The outlines of a borders file as the offline map draws them, kept while its bytes stay.
    const OutlinePaths &outlinePathsOf(const QString &path);
    // Writes a page's bytes over the file; nothing when it cannot be created.
    static std::optional<QString> writePage(const QString &path, const std::string &bytes);
    bool GetSpecialFolder(QString &folder) const;

    Platform &m_platform;
    TallyTable m_table;
    CoordinateTable m_coordinates;
    int m_country = 0;
    // The save file's bytes, kept between saves: a fresh buffer would cost page faults on every
    // Enter.
    QByteArray m_saveBuffer;
    struct Import
    {
        std::unique_ptr<BulkEntry> entries;
        LatLonLookup lookup;
        // What the save file holds (or the table at the import's start): a failed save goes
        // back to it.
        std::vector<TallyRow> saved;
        QElapsedTimer sinceSave;
        std::chrono::milliseconds saveInterval;
        bool unsaved = false;
        // What a failed save says of the entries it took back.
        QString undone;
    };
    std::unique_ptr<Import> m_import;
    struct KeptOutlines
    {
        QByteArray bytes; // of the file they were read from
        OutlinePaths paths;
    };
    std::optional<KeptOutlines> m_outlines;
    PlaceCache m_places;
    // The map page's bytes, kept between clicks for the same reason.
    std::string m_pageBuffer;
};
