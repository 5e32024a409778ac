// The import's road through the session: the items of a CSV file or a sheet, their boxes, and
// what the import says it did.
#include <algorithm>
#include <functional>

#include <QScopeGuard>

#include "io/CsvImport.h"
#include "session/TallySession.h"
#include "tally/BulkEntry.h"
#include "util/Errors.h"
#include "util/Platform.h"

namespace {

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

ImportResult TallySession::importCsvFile(const QString &path, const CsvSettings &settings)
{
    std::optional<CsvLines> lines;
    try {
        lines.emplace(readCsvImport(path, settings));
    } catch (const std::exception &) { // FileError, or a file too large for memory
        return {ImportResult::Failure::CannotOpen, {}, {}};
    }
    // A file of the other usual dialect holds the other separator in each line.
    const QChar other = settings.effectiveSeparator() == u',' ? u';' : u',';
    return importLines(*lines, std::chrono::milliseconds(250), other);
}

ImportResult TallySession::importLines(CsvLines &lines, std::chrono::milliseconds saveInterval,
                                       QChar otherSeparator)
{
    CsvImportSource source(lines, otherSeparator);
    return importFrom(source, saveInterval);
}

ImportResult TallySession::importFrom(ImportSource &source, std::chrono::milliseconds saveInterval)
{
    beginImport(saveInterval);
    // A merge began it and named it already.
    if (m_import->what.isEmpty())
        m_import->what = source.name();
    ImportResult result;
    source.sayLeftOut(result.summary);
    try {
        importEach(source, result.summary);
    } catch (const FileError &error) {
        result.failure = ImportResult::Failure::SaveFailed;
        result.text = error.text();
    } catch (...) {
        result.failure = ImportResult::Failure::CannotOpen;
        // A merge stopped half way may be merged again.
        m_import->mergedSources.clear();
    }
    // The entries made stay and are saved, after a failure or "Abbrechen" too.
    try {
        endImport();
    } catch (const FileError &error) {
        if (result.failure == ImportResult::Failure::None) {
            result.failure = ImportResult::Failure::SaveFailed;
            result.text = error.text();
        }
    }
    ImportSummary said = result.summary;
    said.cancelled = false; // the line says it in its own words
    const QString what = result.summary.cancelled ? QStringLiteral("%1 abgebrochen nach Zeile %2")
                                                        .arg(source.name())
                                                        .arg(said.stoppedAfterLine)
                                                  : source.name();
    m_note = {what + QStringLiteral(": ") + summaryText(said) + QStringLiteral(" – ") +
                  notes::total(m_table.totalCount()),
              result.summary.cancelled || !attentionText(result.summary).isEmpty()};
    return result;
}

void TallySession::importEach(ImportSource &source, ImportSummary &summary)
{
    const auto progress = m_platform.startProgress(source.progressLabel(), source.total());
    // A place question asked on the way pauses this progress too.
    m_import->progress = progress.get();
    const auto noProgress = qScopeGuard([this] {
        if (m_import)
            m_import->progress = nullptr;
    });
    const auto waitForUser = [&](const std::function<void()> &ask) {
        // Nothing stays unsaved while a box waits for the user, and the wait is not the work's.
        saveImportNow();
        progress->setWaitingForUser(true);
        ask();
        progress->setWaitingForUser(false);
    };
    bool notices = m_listener != nullptr;
    while (const auto item = source.next()) {
        ++summary.rows;
        const bool tooLong = item->code.size() > maxImportedCodeLength;
        // A code too long or a whole line is no code: its notice would only show the damage.
        if (item->noticeText && notices && !tooLong && !item->wholeLine)
            waitForUser(
                [&] { notices = !m_listener->lineNotice(*item->noticeText, item->noticeTitle); });
        if (tooLong) {
            ++summary.skipped;
            ++summary.tooLong;
        } else if (item->wholeLine) {
            // Said to be a whole line of another dialect, so it counts nothing.
            ++summary.skipped;
            if (summary.wholeLines++ == 0)
                summary.firstWholeLine = item->code;
        } else if (item->skipped || item->count <= 0 || item->code.isEmpty()) {
            ++summary.skipped;
        } else {
            const EntryOutcome outcome = importItem(*item, summary);
            if (m_listener && (outcome.refusedEntries > 0 || !outcome.rowsAtCountLimit.isEmpty()))
                waitForUser([&] { m_listener->entryLimits(item->code, outcome); });
        }
        if (!progress->update(source.position())) {
            summary.cancelled = true;
            // A merge stopped half way may be merged again.
            m_import->mergedSources.clear();
            summary.stoppedAfterLine = source.position();
            break;
        }
    }
}

EntryOutcome TallySession::importItem(const ImportItem &item, ImportSummary &summary)
{
    // A row that names its country wrote its code as that country writes it.
    const QString code = item.country ? item.code : withLeadingZero(item.code, summary);
    m_import->itemTime = item.time;
    const auto noTime = qScopeGuard([this] {
        if (m_import)
            m_import->itemTime.reset();
    });
    const EntryOutcome outcome = enter(code, item.count, item.country);
    // Entries the session refused (a comma code asked for too often, a place chosen by nobody)
    // or that met a count at its limit did not count as the line asked; the entry's own lookup
    // says whether a file placed the code.
    if (outcome.refusedEntries > 0 || !outcome.rowsAtCountLimit.isEmpty() || outcome.declined)
        ++summary.skipped;
    else if (outcome.placedIn >= 0)
        ++summary.counted;
    else
        ++summary.withoutCoordinates;
    if (outcome.refusedEntries == 0 && outcome.rowsAtCountLimit.isEmpty() && !outcome.declined)
        summary.entries += item.count;
    if (item.withoutDate && !outcome.declined && outcome.countedRow >= 0)
        ++summary.withoutDate;
    return outcome;
}

void TallySession::noteRowTimes()
{
    for (const int row : m_import->entries->takeChangedRows()) {
        auto found = m_import->rowTimes.find(row);
        if (found == m_import->rowTimes.end()) {
            const auto index = static_cast<std::size_t>(row);
            const qint64 saved =
                index < m_import->saved.size() ? m_import->saved[index].Anzahl.toLongLong() : 0;
            found = m_import->rowTimes.emplace(row, Import::RowTimes{saved, {}}).first;
        }
        const qint64 now = m_table.count(row).value_or(0);
        if (now != found->second.count)
            found->second.added.emplace_back(m_import->itemTime, now - found->second.count);
        found->second.count = now;
    }
    m_import->hasItemTimes = m_import->hasItemTimes || m_import->itemTime.has_value();
}

std::vector<Journal::TimedChanges>
TallySession::timedParts(const std::vector<CodeChange> &counts) const
{
    if (!m_import->hasItemTimes)
        return {};
    std::map<QDateTime, std::vector<CodeChange>> byTime;
    // What no time claims stays at the import's time: the parts always add up to `counts`.
    std::vector<CodeChange> untimed = counts;
    const auto add = [&](const std::optional<QDateTime> &at, const TallyRow &row, qint64 delta) {
        if (!at)
            return;
        byTime[*at].push_back({row.PLZ, QString(), QString(), row.Lat, row.Lon, delta});
        untimed.push_back({row.PLZ, QString(), QString(), row.Lat, row.Lon, -delta});
    };
    for (const auto &[row, times] : m_import->rowTimes) {
        // A row renamed by a code joined to it keeps its earlier count in the rest, where
        // the rename's two lines net out.
        const TallyRow &now = m_table.row(row);
        for (const auto &[at, delta] : times.added)
            add(at, now, delta);
    }
    std::vector<Journal::TimedChanges> parts;
    for (auto &[at, changes] : byTime)
        parts.push_back({at, Journal::summed(changes)});
    parts.push_back({std::nullopt, Journal::summed(untimed)});
    return parts;
}

QString TallySession::withLeadingZero(const QString &code, ImportSummary &summary)
{
    if (m_country != 0 || code.size() != 4 || !allDigits(code))
        return code;
    const auto known = m_import->restored.constFind(code);
    QString entered = code;
    if (known != m_import->restored.constEnd()) {
        entered = *known;
    } else {
        const QString five = u'0' + code;
        if (!codeHasPlace(code) && codeHasPlace(five))
            entered = five;
        m_import->restored.insert(code, entered);
    }
    if (entered != code)
        ++summary.zerosRestored;
    return entered;
}

bool TallySession::codeHasPlace(const QString &code)
{
    // The entry's own lookup, when it made one, answers without a second scan.
    if (m_entryPlace && m_entryPlace->country == m_country && m_entryPlace->code == code)
        return m_entryPlace->foundIn == m_country;
    const auto known = m_import->hasPlace.constFind(code);
    if (known != m_import->hasPlace.constEnd())
        return *known;
    const bool found = m_coordinates.findPlace(code, m_country).has_value();
    m_import->hasPlace.insert(code, found);
    return found;
}
