#include "session/Workbooks.h"

#include "geo/Countries.h"
#include "geo/PlaceIndex.h"
#include "geo/RegionNames.h"
#include "session/TallySession.h"

namespace {

// Liechtenstein stands after the three countries of the list.
constexpr int liechtenstein = 3;

} // namespace

std::vector<WorkbookPlace> workbookPlaces(const TallySession &session, PlaceIndex &places)
{
    const std::vector<TallyRow> &rows = session.table().rows();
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

void exportWorkbook(const TallySession &session, const QString &path)
{
    PlaceIndex &places = *session.places();
    places.refresh();
    writeWorkbook(path, session.table().rows(), workbookPlaces(session, places));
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
