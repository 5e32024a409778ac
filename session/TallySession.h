#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>

#include "geo/CoordinateTable.h"
#include "io/CsvSettings.h"
#include "io/ImportSource.h"
#include "io/ImportSummary.h"
#include "journal/CodeChange.h"
#include "journal/Journal.h"
#include "session/EntryPlace.h"
#include "session/SessionListener.h"
#include "session/TallyFileResults.h"
#include "tally/ChangeNote.h"
#include "tally/Entry.h"
#include "tally/TallyTable.h"
#include "tally/UndoHistory.h"
#include "util/Platform.h"

class BulkEntry;
class CsvLines;

// What an import did, for the window to show.
struct ImportResult
{
    enum class Failure {
        None,
        // The file could not be opened or read, or the import ended for another reason than a
        // save: "Konnte die Datei nicht öffnen.".
        CannotOpen,
        // A save failed: `text` says why and which entries were taken back.
        SaveFailed,
    };
    Failure failure = Failure::None;
    QString text;
    // What the lines did, also when the import ended early.
    ImportSummary summary;
};

// The one home of every change to the tally. It owns the tally table, the coordinate table, the
// chosen country and the automatic save file, and each change ends as every change must: the
// whole table written to the automatic save file, then one re-sort. The window asks its questions
// and hands the answer here.
class TallySession
{
public:
    // `programFolder` ends in "/" and holds the country files; `platform` names the user's data
    // folder, shows the coordinate table's out-of-memory messages and an import's progress.
    TallySession(const QString &programFolder, Platform &platform);
    // Whom the session asks while a change waits for the user (setListener). Until one is
    // given, nobody is asked: no place is chosen, no box is shown.
    void setListener(SessionListener &listener) { m_listener = &listener; }

    ~TallySession();

    TallySession(const TallySession &) = delete;
    TallySession &operator=(const TallySession &) = delete;

    // The table, read-only for everyone but the view that shows it.
    const TallyTable &table() const { return m_table; }
    TallyTable &model() { return m_table; }
    const QString &programFolder() const { return m_coordinates.progpath; }
    // The one index of the country files that every lookup asks: the entry's coordinate table
    // is filled from it, the list's place columns, the map pages and the export ask it.
    const std::shared_ptr<PlaceIndex> &places() const { return m_coordinates.places(); }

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
    // `country` (a country list index) is this entry's country instead of the list's. When its
    // file lacks the code, the code counts at its place in the other countries' files
    // (decideEntryPlace); when two hold it, the listener asks which (once per code in an import)
    // and "Abbrechen" counts nothing (EntryOutcome::declined).
    EntryOutcome enter(const QString &code, qint32 count = 1,
                       std::optional<int> country = std::nullopt);

    // Tells the listener of entries that could not count, if there were any: a comma code
    // refused beyond BulkEntry::commaCodeLimit, rows whose count stands at the 32-bit maximum.
    void reportEntryLimits(const QString &code, const EntryOutcome &outcome);

    // The CSV import: reads the file (closed before any line is entered), then imports its
    // lines (importFrom). Codes longer than maxImportedCodeLength are skipped; with Germany
    // chosen, a four-digit code that de.txt holds only with a leading zero is entered with it.
    ImportResult importCsvFile(const QString &path, const CsvSettings &settings);
    // The same for lines already read. `otherSeparator` is the separator that the file's lines
    // would hold if it was written in the other usual dialect.
    ImportResult
    importLines(CsvLines &lines,
                std::chrono::milliseconds saveInterval = std::chrono::milliseconds(250),
                QChar otherSeparator = u',');
    // The one import road, for CSV lines and sheet rows alike: enters every item as its code,
    // count and country say, as that many single entries would, and asks the listener to show
    // the item's notice (until the user wants no more) and any entries that could not count;
    // the tally is saved before each of those. The entries are saved at most every
    // `saveInterval`, each save a state that single entries would have passed through.
    // Progress shows for long imports; "Abbrechen" stops after the current item. Entries made
    // stay, saved as one undo step named after the source, after a failure too; a failed save
    // takes back those since the last save. The summary and the line under the controls say
    // what the items did.
    ImportResult
    importFrom(ImportSource &source,
               std::chrono::milliseconds saveInterval = std::chrono::milliseconds(250));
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

    // Replaces the table with a tally file's rows, saves and re-sorts, as one change that undo
    // takes back. A file that cannot be opened changes nothing (`replaced` false, no damage). A
    // file from which no row can be read (random bytes, an empty file, a CSV text) changes
    // nothing and throws FileError that says it is no tally file. A damaged one changes nothing
    // either and returns the damage with the number of whole rows before it; with `readable`
    // those rows replace the table instead, their percentages recomputed over their own total.
    OpenResult openFile(const QString &path, bool readable = false);
    // Brings back the tally of the last run from the automatic save file; creates nothing but
    // the copy of a damaged file. A file that cannot be read to its end keeps the rows read
    // before the damage, copies the file beside itself and returns the damage and the copy. A
    // file that exists but cannot be read at all (or is no regular file), or a damaged one that
    // could not be copied, returns why in `unreadable`; from then on every change is refused
    // until setAsideUnreadable().
    // Bytes after the last row are copied beside the file before the first save over them.
    RestoreResult restore();
    // Renames the save file that could not be read (or kept) to a new name beside it, so that a new
    // tally can start; changes are taken again. Returns the new name (empty when there was no
    // such file); throws FileError when the renaming fails.
    QString setAsideUnreadable();
    // Refuses every change from now on, as a failed save with this reason would.
    void refuseChanges(const QString &reason);
    // Adds another station's tally to this one, as one undo step: a tally file (counts added
    // code by code at each code's place) or that station's journal (its own changes not taken
    // yet). A file or journal changes merged before adds nothing, and the line says so.
    // Throws FileError when the file cannot be read whole, or when the save fails.
    // A workbook (.xlsx, .ods) is read in the columns the sheet import would guess.
    void merge(const QString &path);
    // Adds a workbook's rows at `path` as the sheet import enters them (each code at its
    // country's place, questions and all), as one merge step named after the file. A workbook
    // whose bytes were merged before adds nothing, and the line says so. Throws FileError when
    // the file cannot be read.
    ImportResult mergeSheet(const QString &path, ImportSource &source);
    // Whether the file's bytes were merged before (false when it cannot be read).
    bool wasMerged(const QString &path) const;
    // Writes the whole table to a tally file; throws FileError when that fails.
    void saveFile(const QString &path);

    // Opens the journal in the data folder, before restore() checks the save file against it;
    // `station` names this counter in it. Without a journal nothing is recorded.
    void openJournal(const QString &station, Journal::Clock clock = {});
    const Journal *journal() const { return m_journal.get(); }
    // Entries per day and hour in [from, to] as the journal knows them; without a readable
    // journal every entry of the tally counts without a time.
    TimeCounts timeCounts(QDate from, QDate to) const;
    TimeCounts timeCounts(const DayRange &range) const;

    // Takes the last change back (an entry, a removal, a clear, an open, a whole import), or
    // does the last change taken back again; when this run has none left, a step of an earlier
    // run from the journal. Each is a change like any other: saved and
    // re-sorted, or, when the save fails, not done (FileError), the history as it was.
    void undo();
    void redo();
    const UndoHistory &history() const { return m_history; }
    // Whether undo or redo has a step, of this run or (from the journal) of an earlier one.
    bool canUndo() const;
    bool canRedo() const;

    // What the last change did, for the line under the controls.
    // With the name of a copy that the last save kept of bytes never read, when it kept one.
    ChangeNote lastNote() const;
    // Whether the table holds entries that no tally file holds: changed, restored at start or
    // imported since it was last saved to or opened from a file.
    bool hasUnsavedTally() const { return m_tallyUnsaved && m_table.size() > 0; }
    // The removal questions' word on a row (-1: none): its code and count.
    QString describeRow(int row) const;

    // Writes the table as CSV in this dialect; false when the file could not be created (two
    // tries). Throws FileError when writing fails; an earlier file of that name stays as it was.
    bool exportCsv(const QString &path, const CsvSettings &settings) const;

private:
    // An import (also the entries of one code with a count above 1): its entries are saved at
    // most every `saveInterval` and when it ends, each save a state that single entries would
    // have passed through, and the list is redrawn once at the end. A crash loses at most the
    // entries of the last interval.
    void beginImport(std::chrono::milliseconds saveInterval = std::chrono::milliseconds(250));
    // Inside an import: enters a code whose place is decided.
    EntryOutcome enterInImport(const QString &code, qint32 count);
    // Saves the import's unsaved entries now (before waiting for the user, for one); `last`: the
    // import's end, whose save records what a merge took.
    void saveImportNow(bool last = false);
    // Saves what is unsaved and ends the import, also when that save throws FileError.
    void endImport();
    // The import's loop over the items, inside beginImport/endImport.
    void importEach(ImportSource &source, ImportSummary &summary);
    // One item's entries, counted in the summary.
    EntryOutcome importItem(const ImportItem &item, ImportSummary &summary);
    // A German code that a spreadsheet stored as a number, with its leading zero back when
    // de.txt holds it only so; any other code as it is.
    QString withLeadingZero(const QString &code, ImportSummary &summary);
    // Whether the chosen country's file holds the code.
    bool codeHasPlace(const QString &code);
    // Puts these rows in place of the table's and re-sorts.
    void replaceTable(std::vector<TallyRow> rows);
    // Applies a change, saves and re-sorts. A change is saved or it did not happen: when the
    // save fails the table goes back to how it was, and FileError says why and `undone`.
    // `what` names the change in the undo history; `step` says whether it is a new change or
    // the undo or redo of one.
    // `kind` is the journal's word for it; `known` its count changes when the change site knows
    // them (else they are the difference of the tables).
    enum class Step { New, Undo, Redo, EarlierUndo, EarlierRedo };
    // `timed`: the counts split by their times and stations, when they have them.
    void change(const std::function<void()> &apply, const QString &undone, const QString &what,
                Step step, ChangeKind kind, const std::vector<CodeChange> *known = nullptr,
                std::vector<Journal::TimedChanges> *timed = nullptr);
    // Adds merged counts (each part with its time, station and origin) to the table by the
    // counting rule, each code joining its place's row, as one merge step named after `name`.
    // Counts taken away that the table no longer holds are left; the journal records what the
    // table did.
    void applyMerge(const QString &name, std::vector<Journal::TimedChanges> parts,
                    const QStringList &sources);
    // Whether a merge's sources were merged before: by a step the journal keeps, or in this
    // run while no journal recorded.
    bool mergedBefore(const QStringList &sources) const;
    // An undo or a redo.
    void takeStep(Step step);
    // An undo or redo of an earlier run's step; false when there is none to take.
    bool takeEarlierStep(bool isUndo);
    // Tells the journal of a change before its save (false: nothing told), then whether the
    // save went through.
    // `timed`: the counts split by their times (timedParts), if they have any.
    // Gives each change without a country the country and name of its row's place.
    void placeChanges(std::vector<CodeChange> &changes) const;
    bool journalBegin(ChangeKind kind, const QString &what, const std::vector<TallyRow> &before,
                      const std::vector<CodeChange> *known, bool continuesStep = false,
                      std::vector<Journal::TimedChanges> timed = {});
    void journalEnd(bool saved);
    // Inside an import: notes which rows the last item's entries changed, and at which time.
    void noteRowTimes();
    // The import's count changes since the last save (`counts`, the rows' difference) split by
    // the times of the items that made them, those without a time last; nothing when no item
    // since the last save had a time.
    std::vector<Journal::TimedChanges> timedParts(const std::vector<CodeChange> &counts) const;
    // The line after an entry of `code` that `row` counted (-1: none).
    void noteEntry(const QString &code, int row);
    // At start: the journal told what the save file at `path` holds (unless changes are
    // refused: then the file was not read).
    void checkJournal(const QString &path);
    // Writes m_saveBuffer to the automatic save file, unless changes are refused; keeps the
    // old file first when it holds bytes that were never read.
    void writeAutosave();
    // Refuses every change until the save file at `path` is set aside.
    void refuseSavingOver(const QString &path);
    // A name that starts with `prefix` and the date and time and that no file has; empty when
    // none is free.
    static QString freeName(const QString &prefix);
    // The place of a code in one country's file: the coordinate table's answer for the list's
    // country, the place index's for the others.
    std::optional<CoordinateTable::Place> placeIn(const QString &code, int country);
    // Decides where the entry of `code` for `country` counts (m_entryPlace); false when the
    // user chose neither of two places.
    bool decidePlace(const QString &code, int country);
    // Asks which of two countries' places an entry counts at (in an import: once per code).
    std::optional<int> askPlace(const QString &text, const QString &title,
                                const QStringList &choices);
    // The entry's lookup: the places decided for it.
    PlacesLookup lookup();
    // Copies a damaged file beside itself under a name of its own; the copy's path, or empty.
    static QString keepCopy(const QString &path);
    bool GetSpecialFolder(QString &folder) const;

    Platform &m_platform;
    SessionListener *m_listener = nullptr;
    TallyTable m_table;
    // Why every change is refused now, if it is.
    std::optional<QString> m_refusal;
    // The save file that could not be read, until it is set aside.
    QString m_unreadable;
    // The save file holds bytes after its last row: copied before the first save.
    bool m_keepBeforeSave = false;
    CoordinateTable m_coordinates;
    int m_country = 0;
    // The save file's bytes, kept between saves: a fresh buffer would cost page faults on every
    // Enter.
    QByteArray m_saveBuffer;
    struct Import
    {
        std::unique_ptr<BulkEntry> entries;
        // What the save file holds (or the table at the import's start): a failed save goes
        // back to it.
        std::vector<TallyRow> saved;
        QElapsedTimer sinceSave;
        std::chrono::milliseconds saveInterval;
        bool unsaved = false;
        // What a failed save says of the entries it took back.
        QString undone;
        // The table at the import's start and its total: the import is one undo step.
        std::vector<TallyRow> start;
        qint64 startTotal = 0;
        QString what;
        ChangeKind kind = ChangeKind::Import;
        // The import's first save began its step in the journal; later saves continue it.
        bool journalled = false;
        // What a merge records as taken, with its saves: a second merge of it adds nothing.
        QStringList mergedSources;
        // Codes whose leading zero this import has looked for: each is looked up once.
        QHash<QString, bool> hasPlace;
        QHash<QString, QString> restored;
        // The places chosen for codes two other countries hold, by code and country: asked once.
        QHash<QString, std::optional<int>> placeChoices;
        // The progress shown, paused while a question waits for the user.
        Platform::Progress *progress = nullptr;
        // The time of the item being entered (a sheet row's date); nothing: the import's.
        std::optional<QDateTime> itemTime;
        // Per row changed since the last save (by its place until the next save re-sorts): its
        // count now and what the entries of each time added to it, so that the journal counts
        // each entry at its own time.
        struct RowTimes
        {
            qint64 count = 0;
            std::vector<std::pair<std::optional<QDateTime>, qint64>> added;
        };
        std::map<int, RowTimes> rowTimes;
        bool hasItemTimes = false;
    };
    std::unique_ptr<Import> m_import;
    UndoHistory m_history;
    ChangeNote m_note;
    // Where the entry being made counts its code: decided before it counts, read by its lookup
    // and by its line.
    std::optional<EntryPlace> m_entryPlace;
    // The copy that the last change's save kept of the save file's unread bytes, or empty.
    QString m_keptCopy;
    bool m_tallyUnsaved = false;
    std::unique_ptr<Journal> m_journal;
    // What the journal said at the last change, for the line under the controls.
    QString m_journalNotice;
    // Sources merged in this run while the journal did not record them: merged again, they
    // add nothing until the program ends.
    QSet<QString> m_mergedInRun;
};
