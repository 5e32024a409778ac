// The CSV import's road through the session: its lines, their boxes, and what it says it did.
#include <algorithm>

#include <QScopeGuard>

#include "io/CsvImport.h"
#include "session/TallySession.h"
#include "tally/BulkEntry.h"
#include "util/Errors.h"
#include "util/Platform.h"

namespace {

const QString optOutText = QStringLiteral("Keine weiteren Meldungen für diese Datei");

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
    beginImport(saveInterval);
    ImportResult result;
    try {
        importEach(lines, otherSeparator, result.summary);
    } catch (const FileError &error) {
        result.failure = ImportResult::Failure::SaveFailed;
        result.text = error.text();
    } catch (...) {
        result.failure = ImportResult::Failure::CannotOpen;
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
    const QString what =
        result.summary.cancelled
            ? QStringLiteral("CSV-Import abgebrochen nach Zeile %1").arg(said.stoppedAfterLine)
            : QStringLiteral("CSV-Import");
    m_note = {what + QStringLiteral(": ") + summaryText(said) + QStringLiteral(" – ") +
                  notes::total(m_table.totalCount()),
              result.summary.cancelled || !attentionText(result.summary).isEmpty()};
    return result;
}

void TallySession::importEach(CsvLines &lines, QChar otherSeparator, ImportSummary &summary)
{
    const auto progress = m_platform.startProgress(QStringLiteral("Die CSV-Datei wird eingelesen."),
                                                   lines.lineCount());
    // A place question asked on the way pauses this progress too.
    m_import->progress = progress.get();
    const auto noProgress = qScopeGuard([this] {
        if (m_import)
            m_import->progress = nullptr;
    });
    const auto waitForUser = [&](const std::function<void()> &showBox) {
        // Nothing stays unsaved while a box waits for the user, and the wait is not the work's.
        saveImportNow();
        progress->setWaitingForUser(true);
        showBox();
        progress->setWaitingForUser(false);
    };
    bool lineBoxes = true;
    while (const auto fields = lines.nextFields()) {
        ++summary.rows;
        const CsvRowAction action = csvRowAction(*fields);
        // Entered as typing would: trimmed, and a text that trims to nothing enters nothing.
        const QString code = trimmedEntry(action.code);
        const bool tooLong = code.size() > maxImportedCodeLength;
        // A code too long is no code: its box would only show the damage.
        if (action.messageText && lineBoxes && !tooLong) {
            waitForUser([&] {
                lineBoxes = !m_platform.showLineMessage(*action.messageText, action.messageTitle,
                                                        optOutText);
            });
        }
        if (tooLong) {
            ++summary.skipped;
            ++summary.tooLong;
        } else if (action.count <= 0 || code.isEmpty()) {
            ++summary.skipped;
        } else {
            const EntryOutcome outcome = importCode(code, action.count, otherSeparator, summary);
            if (outcome.refusedEntries > 0 || !outcome.rowsAtCountLimit.isEmpty())
                waitForUser([&] { reportEntryLimits(code, outcome); });
        }
        if (!progress->update(lines.linesRead())) {
            summary.cancelled = true;
            summary.stoppedAfterLine = lines.linesRead();
            break;
        }
    }
}

EntryOutcome TallySession::importCode(QString code, qint32 count, QChar otherSeparator,
                                      ImportSummary &summary)
{
    if (looksLikeWholeLine(code, otherSeparator))
        ++summary.wholeLines;
    code = withLeadingZero(code, summary);
    const EntryOutcome outcome = enter(code, count);
    if (outcome.refusedEntries > 0 || !outcome.rowsAtCountLimit.isEmpty())
        ++summary.skipped;
    else if (codeHasPlace(code))
        ++summary.counted;
    else
        ++summary.withoutCoordinates;
    return outcome;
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
