// The session's journal: every change told before its save and after it, the start's check of
// the save file, and undo and redo of earlier runs' steps.
#include <algorithm>
#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "io/ImportSource.h"
#include "io/ImportSummary.h"
#include "io/SheetColumns.h"
#include "io/SheetReader.h"
#include "io/TallyFile.h"
#include "session/SessionTexts.h"
#include "session/TallySession.h"
#include "tally/BulkEntry.h"
#include "tally/EvaluationFigures.h"
#include "util/Errors.h"
#include "util/GermanNumbers.h"

using namespace sessiontexts;

void TallySession::openJournal(const QString &station, Journal::Clock clock)
{
    m_journal = std::make_unique<Journal>(GetProgramDir(true) + Journal::fileName, station,
                                          std::move(clock));
    m_journalNotice = m_journal->takeNotice();
}

TimeCounts TallySession::timeCounts(QDate from, QDate to) const
{
    return timeCounts(DayRange{from, to});
}

TimeCounts TallySession::timeCounts(const DayRange &range) const
{
    if (m_journal && m_journal->isReadable())
        return m_journal->timeCounts(range);
    return countsWithoutTime(m_table.rows(), range.from, range.to);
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
    if (m_journal->mayRetry()) {
        // Changes went unrecorded while another program held the journal: what the save file
        // (not yet this change's) holds beyond the journal is recorded first.
        QFile file(autosavePath(false));
        const QByteArray saved = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        m_journal->catchUp(applyChanges(m_table.rows(), counts, -1), saved);
    }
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

// What a merge says while the journal does not record it: only this run remembers it.
const QString notRecordedMerge = QStringLiteral("das Journal zeichnet nicht auf: ein zweites "
                                                "Zusammenführen wird nur bis zum Programmende "
                                                "erkannt");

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

bool TallySession::mergedBefore(const QStringList &sources) const
{
    for (const QString &source : sources)
        if (m_mergedInRun.contains(source) || (m_journal && m_journal->hasMerged(source)))
            return true;
    return false;
}

bool TallySession::wasMerged(const QString &path) const
{
    const auto source = fileSource(path);
    return source && mergedBefore({*source});
}

namespace {

// Why another station's journal cannot be merged, in the user's words.
QString unreadableJournal(const QString &path, Journal::Unreadable why)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (why) {
    case Journal::Unreadable::WithoutItsLog:
        return QStringLiteral("Das Journal %1 ist eine Kopie, die während des Zählens gemacht "
                              "wurde: seine Einträge liegen noch in der Datei %2, die nicht "
                              "daneben liegt. Bitte beide Dateien zusammen kopieren oder das "
                              "Journal nach dem Beenden des Programms kopieren; nichts wurde "
                              "zusammengeführt")
            .arg(shown, QFileInfo(path).fileName() + QStringLiteral("-wal"));
    case Journal::Unreadable::Newer:
        return QStringLiteral("Das Journal %1 stammt von einer neueren Version des Programms; "
                              "nichts wurde zusammengeführt")
            .arg(shown);
    case Journal::Unreadable::NoJournal:
        break;
    }
    return QStringLiteral("Das Journal %1 konnte nicht gelesen werden; nichts wurde "
                          "zusammengeführt")
        .arg(shown);
}

QString rowKey(const QString &code, const QString &lat, const QString &lon)
{
    return code + u'\x1f' + lat + u'\x1f' + lon;
}

} // namespace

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
    QStringList said;
    std::vector<Journal::TimedChanges> parts;
    QStringList sources;
    if (Journal::isJournalFile(path)) {
        Journal::Unreadable why = Journal::Unreadable::NoJournal;
        auto other = m_journal && m_journal->isReadable()
                         ? m_journal->unmergedFrom(path, maxImportedCodeLength, m_mergedInRun, &why)
                         : std::nullopt;
        if (!other)
            throw FileError(unreadableJournal(path, why));
        if (other->skippedCounts > 0)
            said << QStringLiteral("%1 ungültige Zählungen übersprungen").arg(other->skippedCounts);
        if (other->heldByTallyFile > 0)
            said << QStringLiteral("%1 Änderungen enthielt schon eine zusammengeführte PLZ-Datei "
                                   "dieser Kasse")
                        .arg(other->heldByTallyFile);
        parts = std::move(other->parts);
        sources = std::move(other->sources);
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
        // Known by its bytes, and as the save file another station's journal expected at one of
        // its changes: a merge of that journal took its counts already.
        sources << QStringLiteral("file:") + Journal::digest(bytes)
                << QStringLiteral("save:") + Journal::saveDigest(bytes);
        if (m_journal && !mergedBefore(sources) && m_journal->holdsMergedState(bytes)) {
            m_note = {QStringLiteral("%1 ist ein Stand einer Kasse, deren Journal bereits "
                                     "zusammengeführt wurde – nichts hinzugefügt")
                          .arg(name),
                      true};
            return;
        }
        if (!mergedBefore(sources))
            parts.push_back({std::nullopt, countChanges({}, content->rows)});
    }
    if (parts.empty()) {
        said.prepend(alreadyMerged(name));
        m_note = {said.join(QStringLiteral(" – ")), true};
        return;
    }
    const qint64 before = m_table.totalCount();
    applyMerge(name, std::move(parts), sources);
    said.prepend(QStringLiteral("%1 zusammengeführt – %2 hinzugefügt – %3")
                     .arg(name)
                     .arg(germanNumber(m_table.totalCount() - before))
                     .arg(notes::total(m_table.totalCount())));
    if (!m_journal || !m_journal->isWriting())
        said << notRecordedMerge;
    m_note = {said.join(QStringLiteral(" – ")), said.size() > 1};
}

void TallySession::applyMerge(const QString &name, std::vector<Journal::TimedChanges> parts,
                              const QStringList &sources)
{
    // The counts per row key, in the order they first come, and the row each went to.
    struct Net
    {
        CodeChange change;
        int row = -1;
        std::optional<TallyRow> to;
    };
    std::vector<Net> nets;
    QHash<QString, std::size_t> index;
    for (const Journal::TimedChanges &part : parts)
        for (const CodeChange &change : part.changes) {
            const QString key = rowKey(change.code, change.lat, change.lon);
            const auto found = index.constFind(key);
            if (found == index.cend()) {
                index.insert(key, nets.size());
                nets.push_back({change, -1, std::nullopt});
            } else {
                nets[*found].change.delta += change.delta;
            }
        }
    std::vector<CodeChange> counts;
    const auto apply = [&] {
        const std::vector<TallyRow> before = m_table.rows();
        // Counts added as entries of the code at the place its station gave it: it joins the
        // rows that hold it there, or the row at its place, as typing it would.
        CodePlaces placeNow;
        BulkEntry entries(
            m_table, [&placeNow](const QString &) { return placeNow; }, BulkEntry::Finding::Indexed,
            BulkEntry::Unplaced::TakeUnplacedCodes);
        for (Net &net : nets) {
            const CodeChange &change = net.change;
            const QStringList codes = change.code.split(u',', Qt::SkipEmptyParts);
            if (change.delta <= 0 || codes.isEmpty())
                continue;
            placeNow = {};
            if (!change.lat.isEmpty() || !change.lon.isEmpty())
                placeNow.own = CodePlace{change.lat, change.lon};
            entries.lookupChanged();
            const EntryOutcome outcome = entries.enter(
                codes.first(), static_cast<qint32>(std::min<qint64>(
                                   change.delta, std::numeric_limits<qint32>::max())));
            for (qsizetype part = 1; part < codes.size(); ++part)
                entries.joinCode(outcome.countedRow, codes[part]);
            net.row = outcome.countedRow;
        }
        // The captions once every code joined its row, before the rows move.
        for (Net &net : nets)
            if (net.row >= 0)
                net.to = m_table.row(net.row);
        entries.settle();
        // Counts taken away at the other station leave the row of that code at that place, as
        // far as it holds them.
        std::vector<CodeChange> takenAway;
        for (Net &net : nets) {
            const CodeChange &change = net.change;
            if (change.delta >= 0)
                continue;
            const QString first = change.code.section(u',', 0, 0);
            const auto &rows = m_table.rows();
            auto row = std::find_if(rows.begin(), rows.end(), [&](const TallyRow &each) {
                return each.PLZ == change.code && each.Lat == change.lat && each.Lon == change.lon;
            });
            if (row == rows.end())
                row = std::find_if(rows.begin(), rows.end(), [&](const TallyRow &each) {
                    return each.Lat == change.lat && each.Lon == change.lon &&
                           captionHoldsCode(each.PLZ, first);
                });
            if (row == rows.end())
                continue;
            net.to = *row;
            takenAway.push_back({row->PLZ, QString(), QString(), row->Lat, row->Lon,
                                 std::max(change.delta, -row->Anzahl.toLongLong())});
        }
        if (!takenAway.empty())
            m_table.replaceRows(applyChanges(m_table.rows(), takenAway, 1));
        m_table.updatePercentages();
        counts = countChanges(before, m_table.rows());
        // Each merged change with the row it went to; what the table did beyond them (a
        // caption that grew, counts that were not there to take) at the merge's time.
        std::vector<CodeChange> rest = counts;
        for (Journal::TimedChanges &part : parts) {
            for (CodeChange &change : part.changes) {
                const Net &net = nets[index.value(rowKey(change.code, change.lat, change.lon))];
                if (net.to) {
                    change.code = net.to->PLZ;
                    change.lat = net.to->Lat;
                    change.lon = net.to->Lon;
                }
                CodeChange back = change;
                back.delta = -back.delta;
                rest.push_back(std::move(back));
            }
            part.changes = Journal::summed(part.changes);
        }
        parts.push_back({std::nullopt, Journal::summed(rest)});
    };
    if (m_journal)
        m_journal->noteMergedSources(sources);
    {
        // Sources of a change that never began are no one's.
        const auto forget = qScopeGuard([this] {
            if (m_journal)
                m_journal->noteMergedSources({});
        });
        change(apply, notChanged, QStringLiteral("Zusammenführen von ") + name, Step::New,
               ChangeKind::Merge, &counts, &parts);
    }
    if (!m_journal || !m_journal->isWriting())
        for (const QString &source : sources)
            m_mergedInRun.insert(source);
}

ImportResult TallySession::mergeSheet(const QString &path, ImportSource &source)
{
    const QString name = QFileInfo(path).fileName();
    const auto digest = fileSource(path);
    if (!digest)
        throw FileError(QStringLiteral("Die Datei %1 konnte nicht geöffnet werden")
                            .arg(QDir::toNativeSeparators(path)));
    if (mergedBefore({*digest})) {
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
    if (result.failure == ImportResult::Failure::None && !result.summary.cancelled &&
        (!m_journal || !m_journal->isWriting()))
        m_mergedInRun.insert(*digest);
    ImportSummary said = result.summary;
    said.cancelled = false;
    m_note = {QStringLiteral("%1 zusammengeführt – %2 hinzugefügt – %3 – %4")
                  .arg(name)
                  .arg(germanNumber(m_table.totalCount() - before))
                  .arg(summaryText(said), notes::total(m_table.totalCount())),
              result.summary.cancelled || !attentionText(result.summary).isEmpty()};
    if (!m_journal || !m_journal->isWriting())
        m_note.text += QStringLiteral(" – ") + notRecordedMerge;
    return result;
}
