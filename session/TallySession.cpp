#include "session/TallySession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPersistentModelIndex>
#include <QScopeGuard>

#include "geo/Countries.h"
#include "io/CsvExport.h"
#include "io/CsvImport.h"
#include "io/TallyFile.h"
#include "session/SessionTexts.h"
#include "tally/BulkEntry.h"
#include "util/AppFolders.h"
#include "util/Errors.h"
#include "util/Platform.h"
#include "util/ReplaceFile.h"

using namespace sessiontexts;

TallySession::TallySession(const QString &programFolder, Platform &platform)
    : m_platform(platform), m_coordinates(programFolder, &platform)
{
}

void TallySession::ReadInFiles()
{
    m_entryPlace.reset();
    m_coordinates.ReadInFiles(m_country);
}

bool TallySession::getlatlon(QString &lat, QString &lon, const QString &plz)
{
    return m_coordinates.getlatlon(lat, lon, plz, m_country);
}

TallySession::~TallySession() = default;

std::optional<CoordinateTable::Place> TallySession::placeIn(const QString &code, int country)
{
    if (country == m_country)
        return m_coordinates.findPlace(code, m_country);
    return places()->place(code, country);
}

bool TallySession::decidePlace(const QString &code, int country)
{
    // The files do not change during an import: lines of one code in a row are decided once.
    if (m_import && m_entryPlace && m_entryPlace->code == code && m_entryPlace->country == country)
        return true;
    m_entryPlace = decideEntryPlace(
        code, country, [this, code](int other) { return placeIn(code, other); },
        [this](const QString &text, const QString &title, const QStringList &choices) {
            return askPlace(text, title, choices);
        });
    return m_entryPlace.has_value();
}

std::optional<int> TallySession::askPlace(const QString &text, const QString &title,
                                          const QStringList &choices)
{
    if (!m_listener)
        return std::nullopt;
    if (!m_import)
        return m_listener->choosePlace(text, title, choices);
    // One question per code and country in an import; nothing stays unsaved while it waits.
    const QString key = text + u'\n' + choices.join(u'\n');
    if (const auto known = m_import->placeChoices.constFind(key);
        known != m_import->placeChoices.cend())
        return *known;
    saveImportNow();
    if (m_import->progress)
        m_import->progress->setWaitingForUser(true);
    const auto chosen = m_listener->choosePlace(text, title, choices);
    if (m_import->progress)
        m_import->progress->setWaitingForUser(false);
    m_import->placeChoices.insert(key, chosen);
    return chosen;
}

PlacesLookup TallySession::lookup()
{
    return [this](const QString &code) {
        if (!m_entryPlace || m_entryPlace->code != code)
            decidePlace(code, m_country);
        return m_entryPlace ? m_entryPlace->places : CodePlaces{};
    };
}

EntryOutcome TallySession::enter(const QString &code, qint32 count, std::optional<int> country)
{
    if (count <= 0)
        return {};
    if (!decidePlace(code, country.value_or(m_country))) {
        if (!m_import)
            m_note = notes::notCounted(code);
        EntryOutcome declined;
        declined.declined = true;
        return declined;
    }
    const int placedIn = m_entryPlace->foundIn;
    if (m_import)
        return enterInImport(code, count);
    if (count == 1) {
        EntryOutcome outcome;
        // Follows the counted row through the re-sort.
        QPersistentModelIndex counted;
        // The one row counted, as the journal keeps it.
        std::vector<CodeChange> counts;
        change(
            [&] {
                outcome = countCode(m_table, code, lookup());
                if (outcome.countedRow < 0)
                    return;
                counted = m_table.index(outcome.countedRow, 0);
                const TallyRow &row = m_table.row(outcome.countedRow);
                const QString place = m_entryPlace->place ? m_entryPlace->place->name : QString();
                // A row that took the code into its caption is another row key now: its
                // earlier count moves to it, so the journal's rows stay the table's.
                const qint64 earlier =
                    outcome.joinedCaption.isEmpty() ? 0 : row.Anzahl.toLongLong() - 1;
                if (earlier > 0)
                    counts.push_back({outcome.joinedCaption, countryCode(placedIn), place, row.Lat,
                                      row.Lon, -earlier});
                counts.push_back(
                    {row.PLZ, countryCode(placedIn), place, row.Lat, row.Lon, 1 + earlier});
            },
            notCounted, QStringLiteral("Eingabe ") + code, Step::New, ChangeKind::Entry, &counts);
        noteEntry(code, counted.isValid() ? counted.row() : -1);
        outcome.placedIn = placedIn;
        return outcome;
    }
    // Many entries of one code take as long as one, not as long as a billion.
    beginImport(std::chrono::milliseconds::max());
    m_import->undone = notCounted;
    m_import->what = QStringLiteral("Eingabe ") + code;
    m_import->kind = ChangeKind::Entry;
    try {
        const EntryOutcome outcome = enterInImport(code, count);
        endImport();
        return outcome;
    } catch (...) {
        if (m_import) {
            m_import->unsaved = false;
            m_table.replaceRows(std::move(m_import->saved));
            endImport();
        }
        throw;
    }
}

EntryOutcome TallySession::enterInImport(const QString &code, qint32 count)
{
    // The lookup answers from the place just decided, which may differ for the same code.
    m_import->entries->lookupChanged();
    EntryOutcome outcome = m_import->entries->enter(code, count);
    outcome.placedIn = m_entryPlace->foundIn;
    m_import->unsaved = true;
    noteRowTimes();
    if (m_import->sinceSave.elapsed() >= m_import->saveInterval.count())
        saveImportNow();
    return outcome;
}

void TallySession::beginImport(std::chrono::milliseconds saveInterval)
{
    if (m_import)
        return;
    m_keptCopy.clear();
    m_table.beginBatch();
    m_import = std::make_unique<Import>();
    m_import->entries = std::make_unique<BulkEntry>(m_table, lookup());
    m_import->saved = m_table.rows();
    m_import->start = m_import->saved;
    m_import->startTotal = m_table.totalCount();
    m_table.setMarkedRow(-1);
    m_import->saveInterval = saveInterval;
    m_import->undone = notImported;
    m_import->sinceSave.start();
}

void TallySession::saveImportNow(bool last)
{
    if (!m_import)
        return;
    // A merge is merged once its whole step is saved: a kill after a part saved before a
    // question leaves it to be merged again.
    const bool marksMerged = last && m_journal && !m_import->mergedSources.isEmpty();
    if (!m_import->unsaved) {
        if (marksMerged && m_import->journalled)
            m_journal->markMerged(m_import->mergedSources);
        return;
    }
    try {
        // The file holds what the last single entry would have saved: the rows before its
        // re-sort.
        const std::vector<TallyRow> rows = m_import->entries->rowsToSave();
        encodeTallyFile(rows, m_saveBuffer);
        const std::vector<CodeChange> counts = countChanges(m_import->saved, rows);
        if (marksMerged)
            m_journal->noteMergedSources(m_import->mergedSources);
        const bool journalled = journalBegin(m_import->kind, m_import->what, m_import->saved,
                                             &counts, m_import->journalled, timedParts(counts));
        m_import->journalled = m_import->journalled || journalled;
        writeAutosave();
        if (journalled)
            journalEnd(true);
    } catch (const FileError &error) {
        journalEnd(false);
        // Entries taken back: the merge is not whole.
        m_import->mergedSources.clear();
        m_table.replaceRows(m_import->saved);
        m_import->entries = std::make_unique<BulkEntry>(m_table, lookup());
        m_import->unsaved = false;
        m_import->rowTimes.clear();
        m_import->hasItemTimes = false;
        throw FileError(error.text() + QStringLiteral(". ") + m_import->undone);
    }
    m_import->entries->settle();
    m_import->saved = m_table.rows();
    m_import->unsaved = false;
    m_import->rowTimes.clear();
    m_import->hasItemTimes = false;
    m_import->sinceSave.restart();
}

void TallySession::endImport()
{
    if (!m_import)
        return;
    const auto end = qScopeGuard([this] {
        const std::unique_ptr<Import> import = std::move(m_import);
        // The next import decides its places anew: the files may change in between.
        m_entryPlace.reset();
        m_table.endBatch();
        // What stayed, after a failed save too, is one step.
        if (m_history.record(import->start, m_table.rows(), import->what))
            m_tallyUnsaved = true;
        const qint64 total = m_table.totalCount();
        m_note = notes::entriesCounted(import->what, total - import->startTotal, total);
    });
    saveImportNow(true);
}

void TallySession::reportEntryLimits(const QString &code, const EntryOutcome &outcome)
{
    if (m_listener && (outcome.refusedEntries > 0 || !outcome.rowsAtCountLimit.isEmpty()))
        m_listener->entryLimits(code, outcome);
}

void TallySession::takeOneCount(int row)
{
    const bool isRow = row >= 0 && row < m_table.size();
    const QString caption = isRow ? m_table.row(row).PLZ : QString();
    const qint64 left = isRow ? qint64{m_table.count(row).value_or(0)} - 1 : 0;
    change(
        [&] {
            if (isRow)
                m_table.takeOneCount(row);
            m_table.updatePercentages();
        },
        notChanged, QStringLiteral("1 abgezogen bei ") + caption, Step::New, ChangeKind::RemoveOne);
    m_note =
        isRow ? notes::countTaken(caption, left, m_table.totalCount()) : notes::nothingRemoved();
}

void TallySession::removeRow(int row)
{
    const bool isRow = row >= 0 && row < m_table.size();
    const TallyRow removed = isRow ? m_table.row(row) : TallyRow();
    change(
        [&] {
            if (isRow)
                m_table.removeRowAt(row);
            m_table.updatePercentages();
        },
        notChanged, removed.PLZ + QStringLiteral(" entfernt"), Step::New, ChangeKind::RemoveRow);
    m_note = isRow ? notes::rowRemoved(removed.PLZ, removed.Anzahl, m_table.totalCount())
                   : notes::nothingRemoved();
}

void TallySession::clear()
{
    const qint64 before = m_table.totalCount();
    change([&] { m_table.removeAllRows(); }, notChanged, QStringLiteral("Daten neu"), Step::New,
           ChangeKind::Clear);
    m_note = notes::cleared(before);
}

void TallySession::updatePercentages()
{
    change([&] { m_table.updatePercentages(); }, notChanged,
           QStringLiteral("Anteile neu berechnet"), Step::New, ChangeKind::Percentages);
}

void TallySession::undo()
{
    takeStep(Step::Undo);
}

void TallySession::redo()
{
    takeStep(Step::Redo);
}

void TallySession::takeStep(Step step)
{
    const bool isUndo = step == Step::Undo;
    if (takeEarlierStep(isUndo))
        return;
    if (!(isUndo ? m_history.canUndo() : m_history.canRedo())) {
        m_note = isUndo ? notes::nothingToUndo() : notes::nothingToRedo();
        return;
    }
    const QString what = isUndo ? m_history.undoName() : m_history.redoName();
    change(
        [&] {
            m_table.replaceRows(isUndo ? m_history.undoTarget(m_table.rows())
                                       : m_history.redoTarget(m_table.rows()));
        },
        notChanged, what, step, isUndo ? ChangeKind::Undo : ChangeKind::Redo);
    m_note = isUndo ? notes::undone(what, m_table.totalCount())
                    : notes::redone(what, m_table.totalCount());
}

void TallySession::noteEntry(const QString &code, int row)
{
    // The entry decided its place before it counted.
    const auto &place = m_entryPlace->place;
    const bool rowHasPlace =
        row >= 0 && (!m_table.row(row).Lat.isEmpty() || !m_table.row(row).Lon.isEmpty());
    m_table.setMarkedRow(row);
    if (!place && !rowHasPlace) {
        m_note = notes::unknownCode(code, inCountryText(m_entryPlace->country));
        return;
    }
    const QString count = row >= 0 ? m_table.row(row).Anzahl : QString();
    const int foundIn = m_entryPlace->foundIn;
    // Liechtenstein's places are in the Swiss file, but never in the list's country.
    const QString placeCountry = place ? placeCountryName(foundIn, code) : QString();
    if (!place || (foundIn == m_country && placeCountry == placeCountryName(m_country, {}))) {
        m_note = notes::entry(code, place ? place->name : QString(), count, m_table.totalCount());
        return;
    }
    // Counted in another country than the list's: by a prefix, or because only that one (or
    // the one chosen of two) holds the code.
    const bool elsewhere = foundIn != m_entryPlace->country;
    m_note =
        notes::entryInCountry(code, place->name, placeCountry, count, m_table.totalCount(),
                              elsewhere ? placeCountryName(m_country, {}) : QString(), elsewhere);
}

QString TallySession::describeRow(int row) const
{
    if (row < 0 || row >= m_table.size())
        return notes::noRowMarked();
    return notes::markedRow(m_table.row(row).PLZ, m_table.row(row).Anzahl);
}

void TallySession::change(const std::function<void()> &apply, const QString &undone,
                          const QString &what, Step step, ChangeKind kind,
                          const std::vector<CodeChange> *known,
                          std::vector<Journal::TimedChanges> *timed)
{
    // The table before is kept until the save went through, as the rows the change rewrote:
    // copying every row cost an entry more than its save. The undo history keeps what of it
    // the change touched.
    m_table.keepRowsBefore();
    m_table.setMarkedRow(-1);
    m_keptCopy.clear();
    try {
        apply();
    } catch (...) {
        m_table.takeRowsBefore();
        throw;
    }
    const RowsBefore kept = m_table.takeRowsBefore();
    // The whole table before, for what needs it; read before the re-sort moves the rows.
    std::optional<std::vector<TallyRow>> before;
    const auto rowsBefore = [&]() -> const std::vector<TallyRow> & {
        if (!before)
            before = kept.rows(m_table.rows());
        return *before;
    };
    try {
        encodeTallyFile(m_table.rows(), m_saveBuffer);
        // Counts the change knows need no table before.
        static const std::vector<TallyRow> notNeeded;
        const bool journalled =
            journalBegin(kind, what, known ? notNeeded : rowsBefore(), known, false,
                         timed ? std::move(*timed) : std::vector<Journal::TimedChanges>());
        writeAutosave();
        if (journalled)
            journalEnd(true);
    } catch (const FileError &error) {
        journalEnd(false);
        m_table.replaceRows(rowsBefore());
        throw FileError(error.text() + QStringLiteral(". ") + undone);
    }
    if (step != Step::New || kept.keepsAll())
        rowsBefore();
    const std::vector<int> newPlace = m_table.resort();
    switch (step) {
    case Step::New: {
        // A change that changed nothing (a removal answered "Nein") is no step.
        std::optional<UndoHistory::Delta> delta = kept.delta(newPlace);
        if (delta ? m_history.record(std::move(*delta), m_table.rows().size(), what)
                  : m_history.record(rowsBefore(), m_table.rows(), what))
            m_tallyUnsaved = true;
        break;
    }
    case Step::Undo:
        m_history.undone(rowsBefore(), m_table.rows());
        m_tallyUnsaved = true;
        break;
    case Step::Redo:
        m_history.redone(rowsBefore(), m_table.rows());
        m_tallyUnsaved = true;
        break;
    case Step::EarlierUndo:
    case Step::EarlierRedo:
        m_tallyUnsaved = true;
        break;
    }
}

ChangeNote TallySession::lastNote() const
{
    ChangeNote note = m_note;
    const auto add = [&note](const QString &text) {
        note.text = note.text.isEmpty() ? text : note.text + QStringLiteral(" – ") + text;
    };
    if (!m_keptCopy.isEmpty())
        add(QStringLiteral("ungelesene Bytes der alten Sicherung aufbewahrt als ") +
            QFileInfo(m_keptCopy).fileName());
    if (!m_journalNotice.isEmpty()) {
        add(m_journalNotice);
        note.isWarning = true;
    }
    return note;
}
