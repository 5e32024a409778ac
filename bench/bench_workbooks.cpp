// Workbooks on the real country files. Import: a sheet of 100,000 codes read, guessed and entered
// through the session, against the floor of unzipping its sheet and strings and reading their
// XML. Export: 10,000 rows with their places looked up and written, against libxlsxwriter
// writing the same cells to disk, places given.
#include <unistd.h>
#include <unzip.h>
#include <xlsxwriter.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

#include "DataFolder.h"
#include "RatioReporter.h"
#include "geo/PlaceIndex.h"
#include "io/CsvImport.h"
#include "session/TallySession.h"
#include "session/Workbooks.h"
#include "support/FakePlatform.h"

namespace {

constexpr int sheetRows = 100000;
constexpr int tableRows = 10000;

QString g_folder;
QTemporaryDir *g_dir = nullptr;
QString g_sheetPath;
QStringList g_codes; // every code of de.txt, in file order

QStringList codesOf(const QByteArray &countryFile)
{
    QStringList codes;
    QSet<QByteArray> seen;
    for (const QByteArray &line : countryFile.split('\n')) {
        const QByteArrayList columns = line.trimmed().split('\t');
        if (columns.size() < 8)
            continue;
        for (const QByteArray &code : columns[7].split(','))
            if (!code.isEmpty() && !seen.contains(code)) {
                seen.insert(code);
                codes << QString::fromLatin1(code);
            }
    }
    return codes;
}

// A sheet as users keep them: header, the code as text, a name, a count as a number.
void writeSheet(const QString &path)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Kunden");
    worksheet_write_string(sheet, 0, 0, "PLZ", nullptr);
    worksheet_write_string(sheet, 0, 1, "Kunde", nullptr);
    worksheet_write_string(sheet, 0, 2, "Anzahl", nullptr);
    for (int i = 1; i <= sheetRows; ++i) {
        const QByteArray code = g_codes[(i * 7919) % g_codes.size()].toLatin1();
        worksheet_write_string(sheet, i, 0, code.constData(), nullptr);
        worksheet_write_string(sheet, i, 1,
                               QByteArray("Kunde " + QByteArray::number(i)).constData(), nullptr);
        worksheet_write_number(sheet, i, 2, 1 + i % 3, nullptr);
    }
    workbook_close(book);
}

// The floor: each part the import needs inflated and its XML read token by token.
void BM_SheetFloor(benchmark::State &state)
{
    for (auto _ : state) {
        unzFile zip = unzOpen64(QFile::encodeName(g_sheetPath).constData());
        qint64 tokens = 0;
        for (const char *part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
            unzLocateFile(zip, part, 1);
            unzOpenCurrentFile(zip);
            QByteArray bytes;
            char buffer[1 << 16];
            int got = 0;
            while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
                bytes.append(buffer, got);
            unzCloseCurrentFile(zip);
            QXmlStreamReader xml(bytes);
            while (!xml.atEnd())
                tokens += xml.readNext() == QXmlStreamReader::Characters ? 1 : 0;
        }
        unzClose(zip);
        benchmark::DoNotOptimize(tokens);
    }
}

void BM_SheetImport(benchmark::State &state)
{
    FakePlatform platform;
    platform.dataFolder = g_dir->filePath(QStringLiteral("import"));
    TallySession session(g_folder, platform);
    qsizetype counted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        session.model().removeAllRows();
        state.ResumeTiming();
        // With its progress on, as the window reads: a look at the clock per chunk inflated.
        QElapsedTimer clock;
        clock.start();
        qint64 lastLook = 0;
        const SheetReader reader(g_sheetPath, [&](qint64, qint64) {
            lastLook = clock.elapsed();
            return true;
        });
        const std::vector<SheetRow> rows = reader.readRows(0);
        benchmark::DoNotOptimize(lastLook);
        counted = importSheetRows(session, rows, guessSheetColumns(rows)).summary.counted;
    }
    if (counted != sheetRows)
        state.SkipWithError("the import counted another number of rows");
}

std::unique_ptr<TallySession> g_table;

void BM_WorkbookExport(benchmark::State &state)
{
    const QString path = g_dir->filePath(QStringLiteral("export.xlsx"));
    for (auto _ : state)
        exportWorkbook(*g_table, path);
}

// The floor: the same cells written by libxlsxwriter, the places given, and flushed to disk as
// every file the program saves is (the export's safe replacement flushes too).
void BM_WorkbookFloor(benchmark::State &state)
{
    PlaceIndex places(g_folder);
    const std::vector<WorkbookPlace> given = workbookPlaces(*g_table, places);
    const std::vector<TallyRow> &rows = g_table->table().rows();
    const QByteArray path = QFile::encodeName(g_dir->filePath(QStringLiteral("floor.xlsx")));
    for (auto _ : state) {
        lxw_workbook *book = workbook_new(path.constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Zählung");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto r = static_cast<lxw_row_t>(i + 1);
            worksheet_write_string(sheet, r, 0, rows[i].PLZ.toUtf8().constData(), nullptr);
            worksheet_write_string(sheet, r, 1, given[i].name.toUtf8().constData(), nullptr);
            worksheet_write_string(sheet, r, 2, given[i].countryName.toUtf8().constData(), nullptr);
            worksheet_write_number(sheet, r, 3, rows[i].Anzahl.toDouble(), nullptr);
            worksheet_write_number(sheet, r, 4, rows[i].Prozent.toDouble(), nullptr);
            worksheet_write_number(sheet, r, 5, rows[i].Lat.toDouble(), nullptr);
            worksheet_write_number(sheet, r, 6, rows[i].Lon.toDouble(), nullptr);
        }
        workbook_close(book);
        QFile written(QFile::decodeName(path));
        if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0)
            state.SkipWithError("the floor's file could not be flushed");
    }
}

BENCHMARK(BM_SheetFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkbookFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkbookExport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    g_folder = benchDataFolder(argc, argv);
    QFile country(g_folder + QStringLiteral("de.txt"));
    if (!country.open(QIODevice::ReadOnly)) {
        QTextStream(stdout) << "bench_workbooks skipped: no readable de.txt in " << g_folder
                            << " (set BRIVOLA_DATA_DIR to the folder that holds it)\n";
        return 0;
    }
    g_codes = codesOf(country.readAll());
    QTemporaryDir dir;
    g_dir = &dir;
    g_sheetPath = dir.filePath(QStringLiteral("sheet.xlsx"));
    writeSheet(g_sheetPath);

    FakePlatform platform;
    platform.dataFolder = dir.filePath(QStringLiteral("table"));
    g_table = std::make_unique<TallySession>(g_folder, platform);
    // Entered as a CSV import enters its lines: one save, not one per code.
    QStringList lines{QStringLiteral("PLZ;Anzahl")};
    for (int i = 0; i < tableRows; ++i)
        lines << QStringLiteral("\"%1\";\"%2\"")
                     .arg(i < g_codes.size() ? g_codes[i] : QStringLiteral("X%1").arg(i))
                     .arg(1 + i % 5);
    CsvLines entries(lines, CsvSettings());
    g_table->importLines(entries);
    // Codes of one place share a row, so the rows are fewer than the lines; the counts are all.
    qint64 entered = 0;
    for (const TallyRow &row : g_table->table().rows())
        entered += row.Anzahl.toLongLong();
    if (entered != 3 * tableRows) {
        QTextStream(stdout) << "bench_workbooks: the import entered " << entered << " instead of "
                            << 3 * tableRows << " entries\n";
        return 1;
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({
        {"BM_SheetImport", "BM_SheetFloor", "import of a 100,000-row sheet / unzip and read XML",
         3},
        {"BM_WorkbookExport", "BM_WorkbookFloor", "export of 10,000 rows / libxlsxwriter alone", 2},
    });
    g_table.reset();
    benchmark::Shutdown();
    return 0;
}
