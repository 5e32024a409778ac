// One Enter at the counter with a table of 10,000 codes (about every German code counted):
// through core with its automatic save and undo record, and through the real window; and what
// the undo history of 1,000 entries holds.
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "DataFolder.h"
#include "RatioReporter.h"
#include "TallyFixtures.h"
#include "app/MainUnit.h"
#include "geo/CoordinateTable.h"
#include "geo/MapPage.h"
#include "geo/MapPages.h"
#include "io/CsvExport.h"
#include "io/TallyFile.h"
#include "journal/Journal.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "support/OpenedRows.h"
#include "support/RecordingListener.h"
#include "tally/TallyTable.h"
#include "tally/UndoHistory.h"
#include "util/ReplaceFile.h"

namespace {

using fixtures::codeOf;
using fixtures::tableRows;
using fixtures::tenThousandRows;
QTemporaryDir *g_dir = nullptr;

// 10,000 places of the real country files, their codes joined as the tally joins the codes of
// one place, so that the offline map names them as it would a real tally's; the plain rows when
// the build made no country files.
void fillWithPlaces(TallyTable &table, const QString &programFolder)
{
    std::vector<TallyRow> rows;
    QHash<QString, std::size_t> rowOfPlace;
    for (int country = 0; country < 3; ++country) {
        CoordinateTable coordinates(programFolder);
        coordinates.ReadInFiles(country);
        coordinates.forEachPlace([&](const QString &plz, const CoordinateTable::Place &place) {
            const QString at = place.lat + u' ' + place.lon;
            const auto found = rowOfPlace.constFind(at);
            if (found != rowOfPlace.constEnd()) {
                rows[*found].PLZ += u',' + plz;
            } else if (rows.size() < std::size_t(tableRows)) {
                rowOfPlace.insert(at, rows.size());
                rows.push_back({plz, QString::number(1 + (rows.size() * 37) % 500),
                                QStringLiteral("0.01"), place.lat, place.lon});
            }
        });
    }
    if (rows.size() < std::size_t(tableRows))
        rows = tenThousandRows();
    for (const TallyRow &row : rows)
        table.appendRow(row);
    table.updatePercentages();
    table.resort();
}

void fill(TallyTable &table)
{
    fixtures::fillTenThousand(table);
}

// The floor: writing the bytes of the same table's save file the safe way the program does
// (QSaveFile: temporary file, flushed to disk, renamed), nothing else.
void BM_SafeSaveWrite(benchmark::State &state)
{
    fixtures::safeSaveWrite(state, g_dir->filePath(QStringLiteral("safe.dat")));
}

// For comparison: the same bytes written in place, without the safety.
void BM_RawSaveWrite(benchmark::State &state)
{
    TallyTable table;
    fill(table);
    const QByteArray bytes = encodeTallyFile(table.rows());
    const QString path = g_dir->filePath(QStringLiteral("raw.dat"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            state.SkipWithError("write failed");
    }
}

// One entry of a counted code through the session: count, automatic save, re-sort, undo record.
void BM_EntryWithSave(benchmark::State &state)
{
    FakePlatform platform;
    platform.dataFolder = g_dir->filePath(QStringLiteral("core"));
    // No country file in the program folder: every code is one the table already holds.
    TallySession session(g_dir->filePath(QStringLiteral("program/")), platform);
    fill(session.model());
    int i = 0;
    for (auto _ : state)
        session.enter(codeOf(i++ % tableRows));
}

// The same entry with the journal the program keeps beside the save file: the entry that an
// Enter in the window makes.
void BM_EntryWithJournal(benchmark::State &state)
{
    FakePlatform platform;
    platform.dataFolder = g_dir->filePath(QStringLiteral("journalled"));
    TallySession session(g_dir->filePath(QStringLiteral("program/")), platform);
    session.openJournal(QStringLiteral("Kasse"));
    fill(session.model());
    int i = 0;
    for (auto _ : state)
        session.enter(codeOf(i++ % tableRows));
    if (!session.journal()->isWriting())
        state.SkipWithError("the journal stopped writing");
}

// One entry of a code that the chosen country's file (Germany) lacks: it is looked up in all three
// files and counted at its Austrian place (of two places, the first is chosen), with the save.
void BM_EntryOtherCountries(benchmark::State &state)
{
    FakePlatform platform;
    platform.dataFolder = g_dir->filePath(QStringLiteral("other"));
    RecordingListener listener;
    listener.placeChoice = 0;
    const QString program = g_dir->filePath(QStringLiteral("program/"));
    QStringList austrianCodes;
    CoordinateTable austria(program);
    austria.ReadInFiles(1);
    austria.forEachPlace(
        [&](const QString &plz, const CoordinateTable::Place &) { austrianCodes << plz; });
    if (austrianCodes.isEmpty()) {
        state.SkipWithError("no Austrian country file");
        return;
    }
    TallySession session(program, platform);
    session.setListener(listener);
    session.setCountry(0);
    fillWithPlaces(session.model(), program);
    qsizetype i = 0;
    for (auto _ : state)
        session.enter(austrianCodes[i++ % austrianCodes.size()]);
}

// The floor of opening: reading the bytes of the same table's file and making its 50,000 texts,
// as the table must hold them, with nothing checked and no table.
void BM_ReadSaveTexts(benchmark::State &state)
{
    const QString path = g_dir->filePath(QStringLiteral("open.plz"));
    std::vector<QString> texts;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("read failed");
        const QByteArray bytes = file.readAll();
        texts.clear();
        texts.reserve(5 * tableRows);
        for (const char *p = bytes.constData() + 4, *end = bytes.constData() + bytes.size();
             p + 4 <= end;) {
            const auto length = qFromLittleEndian<qint32>(p);
            texts.emplace_back(reinterpret_cast<const QChar *>(p + 4), length);
            p += 4 + 2 * length;
        }
        benchmark::DoNotOptimize(texts.size());
    }
}

// For comparison: reading the bytes alone.
void BM_ReadSaveBytes(benchmark::State &state)
{
    const QString path = g_dir->filePath(QStringLiteral("open.plz"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(file.readAll().size());
    }
}

// Opening a 10,000-row tally file: the table replaced and re-sorted.
void BM_OpenFile(benchmark::State &state)
{
    const QString path = g_dir->filePath(QStringLiteral("open.plz"));
    TallyTable table;
    for (auto _ : state)
        openInto(table, path);
    if (table.size() != tableRows)
        state.SkipWithError("the file did not open whole");
}

// The floor of the map page: replacing a file with the bytes of the same page the safe way the
// page's own write does (temporary file, flushed to disk, renamed).
void BM_SafePageWrite(benchmark::State &state)
{
    TallyTable table;
    fill(table);
    const QByteArray bytes = mapPage(table.rows(), MapSettings());
    const QString path = g_dir->filePath(QStringLiteral("safe-page.htm"));
    for (auto _ : state) {
        if (!writeProgramFile(path, bytes))
            state.SkipWithError("the page could not be created");
    }
}

// For comparison: the same bytes written in place, without the safety.
void BM_RawPageWrite(benchmark::State &state)
{
    TallyTable table;
    fill(table);
    const QByteArray bytes = mapPage(table.rows(), MapSettings());
    const QString path = g_dir->filePath(QStringLiteral("page.htm"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            state.SkipWithError("write failed");
    }
}

// The map page for 10,000 rows with coordinates, made and written as the button does it.
void BM_MapPage(benchmark::State &state)
{
    FakePlatform platform;
    platform.dataFolder = g_dir->filePath(QStringLiteral("map"));
    TallySession session(g_dir->filePath(QStringLiteral("program/")), platform);
    fill(session.model());
    MapPages pages(session.programFolder());
    const QString folder = session.GetProgramDir(true);
    for (auto _ : state) {
        if (!pages.writeMapPage(session.table().rows(), folder, MapSettings()))
            state.SkipWithError("the page could not be created");
    }
}

// The bytes of the offline map for the rows fillWithPlaces gives, as the menu writes them.
QByteArray offlineMapBytes()
{
    FakePlatform platform;
    platform.dataFolder = g_dir->filePath(QStringLiteral("offline-floor"));
    TallySession session(g_dir->filePath(QStringLiteral("program/")), platform);
    fillWithPlaces(session.model(), session.programFolder());
    const auto page = MapPages(session.programFolder())
                          .writeOfflineMap(session.table().rows(), session.GetProgramDir(true),
                                           {QStringLiteral("17.12.2026")});
    QFile written(page.value_or(QString()));
    if (!page || !written.open(QIODevice::ReadOnly))
        return QByteArray();
    return written.readAll();
}

// The floor of the offline map: replacing a file with the bytes of the same page the safe way
// the page's own write does.
void BM_SafeOfflineWrite(benchmark::State &state)
{
    const QByteArray bytes = offlineMapBytes();
    if (bytes.isEmpty()) {
        state.SkipWithError("the page could not be made");
        return;
    }
    const QString path = g_dir->filePath(QStringLiteral("safe-offline.htm"));
    for (auto _ : state) {
        if (!writeProgramFile(path, bytes))
            state.SkipWithError("the page could not be created");
    }
    state.counters["page_bytes"] = static_cast<double>(bytes.size());
}

// For comparison: the same bytes written in place, without the safety.
void BM_RawOfflineWrite(benchmark::State &state)
{
    const QByteArray bytes = offlineMapBytes();
    if (bytes.isEmpty()) {
        state.SkipWithError("the page could not be made");
        return;
    }
    const QString path = g_dir->filePath(QStringLiteral("offline.htm"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            state.SkipWithError("write failed");
    }
}

// The offline page's own part of that: its bytes made in memory from rows, outlines, regions and
// a Standort, without the place names (the place lookup's) and without the write.
void BM_OfflineMapPage(benchmark::State &state)
{
    FakePlatform platform;
    platform.dataFolder = g_dir->filePath(QStringLiteral("offline-page"));
    TallySession session(g_dir->filePath(QStringLiteral("program/")), platform);
    fillWithPlaces(session.model(), session.programFolder());
    const auto bytesOf = [&](const char *name) {
        QFile file(session.programFolder() + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const OutlinePaths outlines =
        outlinePaths(readOutlines(bytesOf("borders.txt")), readRegions(bytesOf("regions.txt")));
    OfflineMapTexts texts{QStringLiteral("17.12.2026")};
    texts.standort = MapStandort{QStringLiteral("34117 Kassel"), 51.3127, 9.4797};
    PlaceCache places;
    std::string page;
    for (auto _ : state) {
        offlineMapPage(session.table().rows(), outlines, texts, page, &places);
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["page_bytes"] = static_cast<double>(page.size());
}

// The offline map for 10,000 rows with the real country outlines, made and written as the menu
// does it.
void BM_OfflineMap(benchmark::State &state)
{
    FakePlatform platform;
    platform.dataFolder = g_dir->filePath(QStringLiteral("offline"));
    TallySession session(g_dir->filePath(QStringLiteral("program/")), platform);
    fillWithPlaces(session.model(), session.programFolder());
    MapPages pages(session.programFolder());
    const QString folder = session.GetProgramDir(true);
    for (auto _ : state) {
        if (!pages.writeOfflineMap(session.table().rows(), folder, {QStringLiteral("17.12.2026")}))
            state.SkipWithError("the page could not be created");
    }
}

// The floor of the export: writing the bytes of the same CSV file.
void BM_RawCsvWrite(benchmark::State &state)
{
    TallyTable table;
    fill(table);
    const QByteArray bytes = csvExport(table.rows(), CsvSettings());
    const QString path = g_dir->filePath(QStringLiteral("raw.csv"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            state.SkipWithError("write failed");
    }
}

// The same bytes written the safe way the export must write them (temporary file, flushed,
// renamed).
void BM_SafeCsvWrite(benchmark::State &state)
{
    TallyTable table;
    fill(table);
    const QByteArray bytes = csvExport(table.rows(), CsvSettings());
    const QString path = g_dir->filePath(QStringLiteral("safe.csv"));
    for (auto _ : state)
        replaceFileContent(path, bytes);
}

// The export of 10,000 rows as the button does it: encoded, written safely.
void BM_CsvExport(benchmark::State &state)
{
    FakePlatform platform;
    TallySession session(g_dir->filePath(QStringLiteral("program/")), platform);
    fill(session.model());
    const QString path = g_dir->filePath(QStringLiteral("export.csv"));
    for (auto _ : state) {
        if (!session.exportCsv(path, CsvSettings()))
            state.SkipWithError("the file could not be created");
    }
}

// The heap the undo history holds after 1,000 entries into a table of 10,000 rows, recorded as
// the session records them (the rows before each change against the rows after it). Texts that
// the table still holds are not the history's. Target: at most 32 MB.
void BM_UndoHistoryMemory(benchmark::State &state)
{
    double megabytes = 0;
    for (auto _ : state) {
        TallyTable table;
        fill(table);
        auto history = std::make_unique<UndoHistory>();
        const LatLonLookup nowhere = [](QString &, QString &, const QString &) { return false; };
        for (int i = 0; i < 1000; ++i) {
            const std::vector<TallyRow> before = table.rows();
            // Mostly codes the table holds, every tenth a new one.
            countCode(table, i % 10 ? codeOf(i * 13 % tableRows) : QString::number(i), nowhere);
            table.resort();
            history->record(before, table.rows(), QStringLiteral("Eingabe"));
        }
        const auto inUse = [] { return static_cast<double>(mallinfo2().uordblks); };
        const double withHistory = inUse();
        history.reset();
        megabytes = (withHistory - inUse()) / (1024.0 * 1024.0);
    }
    state.counters["undo_MB"] = megabytes;
}

// The same entry typed into the real window (offscreen), Enter included, with the list shown.
void BM_WindowEnter(benchmark::State &state)
{
    FakePlatform platform;
    platform.executable = g_dir->filePath(QStringLiteral("program/brivola"));
    platform.dataFolder = g_dir->filePath(QStringLiteral("window"));
    QFile::remove(g_dir->filePath(QStringLiteral("window/Quarnet/Brivola/plzsave2.dat")));
    TMainForm form(platform);
    fill(form.tally());
    form.show();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        form.PlzEd->setText(codeOf(i++ % tableRows));
        QTest::keyClick(form.PlzEd, Qt::Key_Return);
        QApplication::processEvents();
    }
}

BENCHMARK(BM_SafeSaveWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSaveWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSaveTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSaveBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryWithSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryWithJournal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryOtherCountries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafePageWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPageWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeOfflineWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOfflineWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfflineMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfflineMapPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCsvWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeCsvWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowEnter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoHistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    {
        TallyTable table;
        fill(table);
        saveTallyFile(dir.filePath(QStringLiteral("open.plz")), table.rows());
    }
    // The offline map's real country outlines and place names, when the build made them.
    QDir().mkpath(dir.filePath(QStringLiteral("program")));
    for (const char *name : {"borders.txt", "regions.txt", "de.txt", "at.txt", "ch.txt"})
        QFile::copy(benchDataFolder(argc, argv) + QLatin1String(name),
                    dir.filePath(QStringLiteral("program/") + QLatin1String(name)));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({
        {"BM_EntryWithSave", "BM_SafeSaveWrite", "entry with save / safe write of the save file",
         3},
        {"BM_EntryWithSave", "BM_RawSaveWrite", "entry with save / raw write of the save file", 0},
        {"BM_EntryOtherCountries", "BM_SafeSaveWrite",
         "entry looking in all three files / safe write of the save file", 3},
        {"BM_OpenFile", "BM_ReadSaveTexts", "OpenFile of 10,000 rows / reading its texts", 3},
        {"BM_OpenFile", "BM_ReadSaveBytes", "OpenFile of 10,000 rows / reading its bytes", 0},
        {"BM_MapPage", "BM_SafePageWrite", "map page of 10,000 rows / safe write of its bytes", 2},
        {"BM_MapPage", "BM_RawPageWrite", "map page of 10,000 rows / raw write of its bytes", 0},
        {"BM_OfflineMap", "BM_SafeOfflineWrite",
         "offline map of 10,000 rows / safe write of its bytes", 3},
        {"BM_OfflineMap", "BM_RawOfflineWrite",
         "offline map of 10,000 rows / raw write of its bytes", 0},
        {"BM_OfflineMapPage", "BM_SafeOfflineWrite",
         "offline page alone (no names, no write) / safe write of its bytes", 0},
        {"BM_CsvExport", "BM_SafeCsvWrite", "CSV export of 10,000 rows / safe write of its bytes",
         2},
        {"BM_CsvExport", "BM_RawCsvWrite", "CSV export of 10,000 rows / raw write of its bytes", 0},
        // The window's Enter writes the journal too.
        {"BM_WindowEnter", "BM_EntryWithJournal",
         "Enter in the window / the same entry in core, with the journal", 1.5},
        {"BM_WindowEnter", "BM_EntryWithSave",
         "Enter in the window / the entry in core without the journal", 0},
    });
    benchmark::Shutdown();
    return 0;
}
