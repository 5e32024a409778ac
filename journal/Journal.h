#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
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
        std::optional<QDateTime> at;
        std::vector<CodeChange> changes;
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

    // A step of an earlier run that Strg+Z can take back, or one taken back that Strg+Y does
    // again; only asked when this run has no step of its own left on that side.
    struct EarlierStep
    {
        QString what;
        std::vector<CodeChange> changes; // as the step made them
    };
    std::optional<EarlierStep> earlierUndo() const;
    std::optional<EarlierStep> earlierRedo() const;

    // Entries per day and country, per weekday and hour, in [from, to] (local dates).
    TimeCounts timeCounts(QDate from, QDate to) const;
    // What the journal holds per row key (code, lat, lon): the sums of all done changes.
    std::vector<CodeChange> sums() const;

    // Merging: whether a source ("file:" and a file's digest, "change:" and another journal's
    // change id) was merged by a step that was not undone (or was redone since).
    bool hasMerged(const QString &source) const;
    // Whether the file at `path` is an SQLite database.
    static bool isJournalFile(const QString &path);
    // The counts of another station's journal that this tally has not taken yet: its own
    // changes (not those it merged itself), none of this journal's, none merged before; summed
    // per row. Nothing when it cannot be read as a journal.
    struct Merge
    {
        std::vector<CodeChange> changes;
        QStringList sources;
    };
    std::optional<Merge> unmergedFrom(const QString &path) const;
    // Changes of the same row key summed, those that come to 0 left out.
    static std::vector<CodeChange> summed(const std::vector<CodeChange> &changes);
    // Sources of the pending merge change, recorded with it when it is saved.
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
    void setAside();
    void loadUndoSteps();
    void fail(const QString &reason);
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
    // import of dated rows), split by the times of the step's changes, so that per-day counts
    // take back each day's entries; what `total` holds beyond them at the clock's time. Nothing
    // when the step's changes lie on one day.
    std::vector<TimedChanges> stepParts(qint64 step, int sign,
                                        const std::vector<CodeChange> &total) const;
    QString stepName(qint64 step) const;
    void recordMerged(const QStringList &sources, qint64 changeId);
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
    QString m_error;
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
