// The session's journal: every change told before its save and after it, the start's check of
// the save file, and undo and redo of earlier runs' steps.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "io/ImportSource.h"
#include "io/SheetColumns.h"
#include "io/SheetReader.h"
#include "io/TallyFile.h"
#include "session/SessionTexts.h"
#include "session/TallySession.h"
#include "tally/EvaluationFigures.h"
#include "util/Errors.h"

using namespace sessiontexts;

void TallySession::openJournal(const QString &station, Journal::Clock clock)
{
    m_journal = std::make_unique<Journal>(GetProgramDir(true) + Journal::fileName, station,
                                          std::move(clock));
    m_journalNotice = m_journal->takeNotice();
}

TimeCounts TallySession::timeCounts(QDate from, QDate to) const
{
    if (m_journal && m_journal->isReadable())
        return m_journal->timeCounts(from, to);
    return countsWithoutTime(m_table.rows(), from, to);
}

bool TallySession::canUndo() const
{
    return m_history.canUndo() || (m_journal && m_journal->earlierUndo());
}

bool TallySession::canRedo() const
{
    return m_history.canRedo() || (m_journal && m_journal->earlierRedo());
}

bool TallySession::journalBegin(ChangeKind kind, const QString &what,
                                const std::vector<TallyRow> &before,
                                const std::vector<CodeChange> *known, bool continuesStep,
                                std::vector<Journal::TimedChanges> timed)
{
    m_journalNotice.clear();
    if (!m_journal || !m_journal->isWriting())
        return false;
    std::vector<CodeChange> counts = known ? *known : countChanges(before, m_table.rows());
    // A change is recorded when it is an undo step: when counts changed, or (percentages, an
    // open of the same counts) the table did.
    if (counts.empty() && (known || before == m_table.rows()))
        return false;
    placeChanges(counts);
    for (Journal::TimedChanges &part : timed)
        placeChanges(part.changes);
    if (timed.empty())
        m_journal->begin(kind, std::move(counts), m_saveBuffer, what, continuesStep);
    else
        m_journal->beginTimed(kind, std::move(timed), m_saveBuffer, what, continuesStep);
    m_journalNotice = m_journal->takeNotice();
    return true;
}

void TallySession::placeChanges(std::vector<CodeChange> &changes) const
{
    // Changes worked out from the table (imports, removals, undo) know no country; the row's
    // place in the country files does, so the journal's counts per country hold them too.
    for (CodeChange &change : changes) {
        if (!change.country.isEmpty())
            continue;
        if (const auto place = places()->placeOfRow(change.code, change.lat, change.lon)) {
            change.country = countryCode(place->country);
            if (change.place.isEmpty())
                change.place = place->place.name;
        }
    }
}

void TallySession::journalEnd(bool saved)
{
    if (!m_journal)
        return;
    if (saved)
        m_journal->saved();
    else
        m_journal->notSaved();
    if (const QString notice = m_journal->takeNotice(); !notice.isEmpty())
        m_journalNotice = notice;
}

void TallySession::checkJournal(const QString &path)
{
    if (!m_journal || m_refusal)
        return;
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    m_journal->checkSaveFile(m_table.rows(), bytes);
    if (const QString notice = m_journal->takeNotice(); !notice.isEmpty())
        m_journalNotice = notice;
}

bool TallySession::takeEarlierStep(bool isUndo)
{
    if (!m_journal || (isUndo && m_history.canUndo()))
        return false;
    const auto step = isUndo ? m_journal->earlierUndo() : m_journal->earlierRedo();
    if (!step)
        return false;
    change(
        [&] {
            m_table.replaceRows(applyChanges(m_table.rows(), step->changes, isUndo ? -1 : 1));
            m_table.updatePercentages();
        },
        notChanged, step->what, isUndo ? Step::EarlierUndo : Step::EarlierRedo,
        isUndo ? ChangeKind::Undo : ChangeKind::Redo);
    m_note = isUndo ? notes::undone(step->what, m_table.totalCount())
                    : notes::redone(step->what, m_table.totalCount());
    return true;
}

namespace {

QString alreadyMerged(const QString &name)
{
    return QStringLiteral("%1 wurde bereits zusammengeführt – nichts hinzugefügt").arg(name);
}

// How the journal knows a merged file: by its bytes, not its rows (the same workbook saved
// again is another file).
std::optional<QString> fileSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QStringLiteral("file:") + Journal::digest(file.readAll());
}

} // namespace

bool TallySession::wasMerged(const QString &path) const
{
    const auto source = m_journal ? fileSource(path) : std::nullopt;
    return source && m_journal->hasMerged(*source);
}

void TallySession::merge(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (SheetReader::isWorkbookFile(path)) {
        // Throws SheetError, a FileError, when it cannot be read.
        const std::vector<SheetRow> rows = SheetReader(path).readRows(0);
        SheetImportSource source(rows, guessSheetColumns(rows), m_country);
        if (const ImportResult result = mergeSheet(path, source);
            result.failure == ImportResult::Failure::SaveFailed)
            throw FileError(result.text);
        return;
    }
    std::vector<CodeChange> counts;
    QStringList sources;
    if (Journal::isJournalFile(path)) {
        const auto other = m_journal ? m_journal->unmergedFrom(path) : std::nullopt;
        if (!other)
            throw FileError(QStringLiteral("Das Journal %1 konnte nicht gelesen werden; nichts "
                                           "wurde zusammengeführt")
                                .arg(QDir::toNativeSeparators(path)));
        counts = other->changes;
        sources = other->sources;
    } else {
        QFile file(path);
        const auto content = openTallyFile(path);
        if (!content || !file.open(QIODevice::ReadOnly))
            throw FileError(QStringLiteral("Die Datei %1 konnte nicht geöffnet werden")
                                .arg(QDir::toNativeSeparators(path)));
        const QByteArray bytes = file.readAll();
        if (!content->damage.isEmpty() || content->rows.empty())
            throw FileError(QStringLiteral("Die Datei %1 ist keine ganze PLZ-Datei; nichts wurde "
                                           "zusammengeführt")
                                .arg(QDir::toNativeSeparators(path)));
        sources << QStringLiteral("file:") + Journal::digest(bytes);
        if (!m_journal || !m_journal->hasMerged(sources.first()))
            counts = countChanges({}, content->rows);
    }
    if (counts.empty()) {
        m_note = {alreadyMerged(name), true};
        return;
    }
    if (m_journal)
        m_journal->noteMergedSources(sources);
    const qint64 before = m_table.totalCount();
    change(
        [&] {
            m_table.replaceRows(applyChanges(m_table.rows(), counts, 1));
            m_table.updatePercentages();
        },
        notChanged, QStringLiteral("Zusammenführen von ") + name, Step::New, ChangeKind::Merge,
        &counts);
    m_note = {QStringLiteral("%1 zusammengeführt – %2 hinzugefügt – %3")
                  .arg(name)
                  .arg(m_table.totalCount() - before)
                  .arg(notes::total(m_table.totalCount())),
              false};
}

ImportResult TallySession::mergeSheet(const QString &path, ImportSource &source)
{
    const QString name = QFileInfo(path).fileName();
    const auto digest = fileSource(path);
    if (!digest)
        throw FileError(QStringLiteral("Die Datei %1 konnte nicht geöffnet werden")
                            .arg(QDir::toNativeSeparators(path)));
    if (m_journal && m_journal->hasMerged(*digest)) {
        m_note = {alreadyMerged(name), true};
        return {};
    }
    // One step, saved once at its end unless a question asks for a save on the way.
    beginImport(std::chrono::milliseconds::max());
    m_import->kind = ChangeKind::Merge;
    m_import->what = QStringLiteral("Zusammenführen von ") + name;
    m_import->mergedSources = {*digest};
    const qint64 before = m_table.totalCount();
    ImportResult result = importFrom(source);
    ImportSummary said = result.summary;
    said.cancelled = false;
    m_note = {QStringLiteral("%1 zusammengeführt – %2 hinzugefügt – %3 – %4")
                  .arg(name)
                  .arg(m_table.totalCount() - before)
                  .arg(summaryText(said), notes::total(m_table.totalCount())),
              result.summary.cancelled || !attentionText(result.summary).isEmpty()};
    return result;
}
