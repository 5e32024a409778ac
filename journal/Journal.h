#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArrayView>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include "journal/CodeChange.h"
#include "tally/TallyRow.h"
#include "tally/TimeCounts.h"

// The journal of every change of the tally, in an SQLite database beside the save file. The save
// file stays the truth of the counts; the journal says when and how they came about. A change is
// written in two steps around the save: first as "pending" with the digest of the save file it
// leads to, then "done" once the save file holds it. At start the save file's digest is compared
// with the journal's last expectation, so a kill at any moment is either finished or taken back,
// and any other difference is recorded as a change of its own ("from-save-file").
//
// A journal that cannot be written never stops counting: it stops recording and says so once.
class Journal
{
public:
    using Clock = std::function<QDateTime()>;
    static const QString fileName; // "journal.sqlite"

    // Opens the journal at `path`, or starts one (mode 0600). A file that is no journal or is
    // damaged is renamed aside and a new one started; a read-only one is read but not written.
    // `clock` gives the time of each change (local time; none given: now).
    Journal(const QString &path, const QString &station, Clock clock = {});
    // Opens the journal at `path` only to read it, while the program may be writing it: nothing
    // is repaired, created or written. None when there is no file or it cannot be read.
    static std::unique_ptr<Journal> openReadOnly(const QString &path);
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    const QString &path() const { return m_path; }
    const QString &station() const { return m_station; }
    // Whether changes are recorded.
    bool isWriting() const { return m_writing; }
    // Whether its changes can be read (a read-only journal can, one that failed to open not).
    bool isReadable() const { return m_db.isOpen(); }
    // What the line under the controls should say about the journal, once; empty: nothing new.
    QString takeNotice();

    // A change before the save file is written: `saveBytes` is what the save file will hold.
    // With `continuesStep` it belongs to the undo step of the last change (an import saved in
    // parts). Changes without a country or place get those the journal knows for the code.
    void begin(ChangeKind kind, std::vector<CodeChange> changes, QByteArrayView saveBytes,
               const QString &what, bool continuesStep = false);
    // Count changes that happened at one time; none: when the change is told (the clock's time).
    struct TimedChanges
    {
        TimedChanges() = default;
        TimedChanges(std::optional<QDateTime> when, std::vector<CodeChange> counts, QString by = {},
                     QString originId = {}, QString originSave = {},
                     std::optional<bool> hasTime = {})
            : at(std::move(when)), changes(std::move(counts)), station(std::move(by)),
              origin(std::move(originId)), originExpected(std::move(originSave)), timed(hasTime)
        {
        }
        std::optional<QDateTime> at;
        std::vector<CodeChange> changes;
        // Who counted them (empty: this station), and for a change merged from another
        // station's journal its id there and the save file it led to there.
        QString station;
        QString origin;
        QString originExpected;
        // Whether they have a time of their own (none given: as the kind says).
        std::optional<bool> timed;
    };
    // The same for a change whose counts happened at several times (an import of a sheet's
    // dated rows): one journal change per time, each with its own time, all of one undo step,
    // pending and saved together. Parts without a count change are left out.
    void beginTimed(ChangeKind kind, std::vector<TimedChanges> parts, QByteArrayView saveBytes,
                    const QString &what, bool continuesStep = false);
    // The save file now holds the bytes of the pending change, or the save failed.
    void saved();
    void notSaved();

    // At start: the save file holds these rows and bytes (none when there is no file).
    void checkSaveFile(const std::vector<TallyRow> &rows, QByteArrayView bytes);
    // Whether changes were missed while another program held the journal, and whether it is
    // time to try again; then catchUp records what the save file (these rows and bytes) holds
    // beyond the journal, before the next change.
    bool isBehind() const { return m_behind; }
    bool mayRetry() const;
    void catchUp(const std::vector<TallyRow> &rows, QByteArrayView bytes);

    // A step of an earlier run that Strg+Z can take back, or one taken back that Strg+Y does
    // again; only asked when this run has no step of its own left on that side.
    struct EarlierStep
    {
        QString what;
        std::vector<CodeChange> changes; // as the step made them
    };
    std::optional<EarlierStep> earlierUndo() const;
    std::optional<EarlierStep> earlierRedo() const;

    // Entries per day and country, per weekday and hour, and per place in [from, to] (local
    // dates), or of every timed entry for "Alles" (TimeCounts says which days it found).
    TimeCounts timeCounts(QDate from, QDate to) const;
    TimeCounts timeCounts(const DayRange &range) const;
    // What the journal holds per row key (code, lat, lon): the sums of all done changes.
    std::vector<CodeChange> sums() const;

    // Merging: whether a source ("file:" and a file's digest, "save:" and a tally file's save
    // digest, "change:" and another journal's change id) was merged by a step that was saved
    // and not undone (or was redone since).
    bool hasMerged(const QString &source) const;
    // Whether a tally file of these bytes is the save file of another station at one of its
    // changes that a merge of its journal took here (and that merge stands).
    bool holdsMergedState(QByteArrayView tallyBytes) const;
    // Whether the file at `path` is an SQLite database.
    static bool isJournalFile(const QString &path);
    // The changes of another station's journal that this tally has not taken yet, each with its
    // time, station and id: its own changes (not those it merged itself, nor its undos and
    // redos of those merges), none of this journal's, none merged before (`alsoMerged` names
    // sources merged while no journal recorded), none that a tally file merged before held
    // (a save file of that station at one of its changes). Counts that no import would take
    // (a code part longer than `codeLimit`, a change beyond the 32-bit range, none) are
    // skipped and counted.
    struct Merge
    {
        std::vector<TimedChanges> parts;
        QStringList sources;
        int skippedCounts = 0;
        // Changes left out because a merged tally file held them.
        int heldByTallyFile = 0;
    };
    enum class Unreadable {
        NoJournal,
        // A copy of a running station's journal without the write-ahead log beside it that
        // holds its data.
        WithoutItsLog,
        // Written by a newer version of the program.
        Newer,
    };
    std::optional<Merge> unmergedFrom(const QString &path, qsizetype codeLimit,
                                      const QSet<QString> &alsoMerged = {},
                                      Unreadable *why = nullptr) const;
    // Changes of the same row key summed, those that come to 0 left out.
    static std::vector<CodeChange> summed(const std::vector<CodeChange> &changes);
    // Sources of the next change (a merge), recorded in the same transaction as it: a kill
    // after its save leaves both, one before it neither.
    void noteMergedSources(QStringList sources) { m_pendingSources = std::move(sources); }
    // Sources merged by the last step, all of it saved already (a merge saved in parts whose
    // last part had nothing left to save).
    void markMerged(const QStringList &sources);

    // The digest kept of a merged file's bytes.
    static QString digest(QByteArrayView bytes);
    // What a change keeps of the save file it leads to: the size and a CRC-32, cheap enough for
    // every Enter. Journals of earlier versions kept the MD5; `matchesSaveFile` reads both.
    static QString saveDigest(QByteArrayView bytes);
    static bool matchesSaveFile(const QString &expected, QByteArrayView bytes);

private:
    struct ReadOnly
    {
    };
    Journal(const QString &path, ReadOnly);
    bool openDatabase(bool readOnly);
    bool createSchema();
    // Brings a journal of an earlier version to this one; false when that fails.
    bool migrate(int version);
    // The journal's version, or -1 when it cannot be read.
    int schemaVersion();
    void setAside();
    void loadUndoSteps();
    // A statement failed: with another program holding the journal the change waits for a
    // later one (behind); otherwise recording stops for the run. Said once, in German.
    void fail(const QSqlError &error);
    static bool isBusy(const QSqlError &error);
    static QString reasonOf(const QSqlError &error);
    // Whether this step was made in an earlier run.
    bool isEarlier(qint64 step) const { return step <= m_lastIdAtOpen; }
    void fillPlaces(std::vector<CodeChange> &changes);
    qint64 insertChange(ChangeKind kind, const TimedChanges &part, const QString &expected,
                        const QString &what, qint64 step, std::optional<qint64> reverts,
                        const QString &state);
    // The undo-stack part of a change that was saved.
    void applyToSteps(ChangeKind kind, qint64 id, qint64 step, std::optional<qint64> reverts);
    std::vector<CodeChange> stepChanges(qint64 step) const;
    // An undo (sign -1) or redo (+1) of `step` whose counts happened on several days (an
    // import of dated rows), at other stations (a merge) or without a time (an open), split
    // as the step's changes are, so that per-day counts take back each day's and station's
    // entries and those without a time; what `total` holds beyond them at the clock's time.
    // Nothing when the step's changes are this station's of one day.
    std::vector<TimedChanges> stepParts(qint64 step, int sign,
                                        const std::vector<CodeChange> &total) const;
    QString stepName(qint64 step) const;
    bool recordMerged(const QStringList &sources, qint64 changeId);
    // Runs a statement; false (and the journal stops writing) when it fails.
    bool exec(const QString &sql);
    // The statements of every change, prepared at their first use: parsed anew each time, they
    // cost an Enter as much as running them.
    enum class Statement {
        InsertChange,
        InsertCount,
        SetStep,
        MarkDone,
        PushUndoStep,
        PopUndoStep,
        TrimUndoSteps,
        KnownPlace,
        RecordMerged,
        Count
    };
    QSqlQuery &prepared(Statement which);
    // Closes the database, the prepared statements first.
    void closeDatabase();

    QString m_path;
    QString m_station;
    Clock m_clock;
    QString m_connection;
    QSqlDatabase m_db;
    std::array<std::optional<QSqlQuery>, static_cast<std::size_t>(Statement::Count)> m_statements;
    bool m_writing = false;
    QString m_notice;
    // Why the last insert failed.
    QSqlError m_error;
    // Changes were missed while another program held the journal, since `m_busy` last failed.
    bool m_behind = false;
    QElapsedTimer m_busy;
    bool m_told = false;
    qint64 m_lastIdAtOpen = 0;
    // Steps that Strg+Z can take back (oldest first), and those taken back (last on top).
    std::vector<qint64> m_undo;
    std::vector<qint64> m_redo;
    struct Pending
    {
        // The first of its journal changes; `laterIds` the others (a change told in parts).
        qint64 id;
        std::vector<qint64> laterIds;
        qint64 step;
        ChangeKind kind;
        std::optional<qint64> reverts;
        std::vector<qint64> ids() const
        {
            std::vector<qint64> all{id};
            all.insert(all.end(), laterIds.begin(), laterIds.end());
            return all;
        }
    };
    std::optional<Pending> m_pending;
    qint64 m_lastStep = 0;
    QStringList m_pendingSources;
    // Country and place per code, as the journal last recorded them.
    QHash<QString, QPair<QString, QString>> m_places;
};
