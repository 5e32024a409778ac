#include "session/Workbooks.h"

#include "geo/Countries.h"
#include "geo/Gazetteer.h"
#include "geo/RegionNames.h"
#include "session/TallySession.h"

namespace {

// Liechtenstein stands after the three countries of the list.
constexpr int liechtenstein = 3;

} // namespace

std::vector<WorkbookPlace> workbookPlaces(const TallySession &session, const Gazetteer &places)
{
    return workbookPlaces(session.table().rows(), places);
}

std::vector<WorkbookPlace> workbookPlaces(const std::vector<TallyRow> &rows,
                                          const Gazetteer &places)
{
    std::vector<WorkbookPlace> result(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto found = places.placeOfRow(rows[i].PLZ, rows[i].Lat, rows[i].Lon);
        if (!found)
            continue;
        // Liechtenstein's codes are in the Swiss file, but the principality is no canton.
        const QStringView first = QStringView(rows[i].PLZ).split(u',').front();
        if (found->country == 2 && isLiechtensteinCode(first)) {
            result[i] = {liechtenstein, QStringLiteral("Liechtenstein"), found->place.name,
                         QStringLiteral("Liechtenstein")};
            continue;
        }
        result[i] = {
            found->country,
            QString::fromUtf16(countries[static_cast<std::size_t>(found->country)].caption),
            found->place.name, germanRegionName(found->place.region)};
    }
    return result;
}

void exportWorkbook(const TallySession &session, const QString &path,
                    const std::optional<StandortCode> &standort,
                    const std::optional<TimeCounts> &times)
{
    const Gazetteer places(session.programFolder());
    const std::vector<TallyRow> &rows = session.table().rows();
    const QDate today = QDate::currentDate();
    const TimeCounts counts =
        times ? *times : countsWithoutTime(rows, QDate(today.year(), today.month(), 1), today);
    writeWorkbook(path, rows, workbookPlaces(session, places),
                  workbookFigures(rows, findStandort(places, standort), counts, today));
}

namespace {

void enterRows(TallySession &session, const std::vector<SheetRow> &rows,
               const SheetImportChoice &choice, Platform::Progress *progress,
               SheetImportSummary &summary)
{
    const std::size_t first = choice.firstRowIsHeader ? 1 : 0;
    for (std::size_t i = first; i < rows.size(); ++i) {
        const SheetEntry entry = sheetEntry(rows[i], choice, session.country());
        ++summary.rows;
        if (entry.skipped) {
            ++summary.skipped;
        } else if (entry.code.size() > maxImportedCodeLength) {
            ++summary.skipped;
            ++summary.tooLong;
        } else {
            const EntryOutcome outcome = session.enter(entry.code, entry.count, entry.country);
            // Entries the session refused (a code with a comma asked for too often, a place
            // chosen by nobody) or that met a count at its limit did not count as the row asked.
            if (outcome.refusedEntries > 0 || !outcome.rowsAtCountLimit.isEmpty() ||
                outcome.declined)
                ++summary.skipped;
            else if (outcome.placedIn >= 0)
                ++summary.counted;
            else
                ++summary.withoutCoordinates;
        }
        if (progress && !progress->update(static_cast<qint64>(i + 1))) {
            summary.cancelled = i + 1 < rows.size();
            break;
        }
    }
}

} // namespace

SheetImportSummary importSheetRows(TallySession &session, const std::vector<SheetRow> &rows,
                                   const SheetImportChoice &choice, Platform::Progress *progress)
{
    SheetImportSummary summary;
    session.importWith([&] { enterRows(session, rows, choice, progress, summary); },
                       QStringLiteral("Tabellen-Import"));
    return summary;
}
