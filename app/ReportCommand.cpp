#include "app/ReportCommand.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QSettings>
#include <QTextStream>

#include "app/EvaluationReport.h"
#include "app/FormStorage.h"
#include "app/ProgramStart.h"
#include "app/QtPlatform.h"
#include "app/StandortSetting.h"
#include "geo/PlaceIndex.h"
#include "io/CsvExport.h"
#include "io/TallyFile.h"
#include "journal/Journal.h"
#include "session/Evaluation.h"
#include "session/Workbooks.h"
#include "tally/Percentage.h"
#include "tally/TallyTable.h"
#include "util/AppFolders.h"
#include "util/Errors.h"
#include "util/ProcessSetup.h"
#include "util/ReplaceFile.h"
#include "util/SystemReason.h"

namespace {

// The CSV format dialog's settings as it stores them, without making the dialog.
CsvSettings storedCsvSettings(const QString &executablePath)
{
    const QSettings stored(FormStorage::settingsFile(executablePath), QSettings::IniFormat);
    CsvSettings settings;
    const auto flag = [&stored](const char *key, bool otherwise) {
        const QString value =
            stored.value(QStringLiteral("TCSVFormatForm/") + QLatin1String(key)).toString();
        return value.isEmpty() ? otherwise : value.compare(u"True", Qt::CaseInsensitive) == 0;
    };
    settings.separator =
        stored.value(QStringLiteral("TCSVFormatForm/Edit1_Text"), settings.separator).toString();
    settings.delimiter =
        stored.value(QStringLiteral("TCSVFormatForm/Edit2_Text"), settings.delimiter).toString();
    settings.exportColumns = flag("ExportColumnsCheck_Checked", settings.exportColumns);
    settings.utf8 = flag("UTF8ImportExportCheck_Checked", settings.utf8);
    return settings;
}

QString dataFolder(const QtPlatform &platform)
{
    return applicationDataFolder(platform.userDataFolder(),
                                 programFolder(platform.executablePath()), false);
}

// The rows in the order the window shows them after a start: the save file holds them as they
// stood before the last change's re-sort.
std::vector<TallyRow> currentRows(const QtPlatform &platform)
{
    auto content = openTallyFile(dataFolder(platform) + QStringLiteral("plzsave2.dat"));
    if (!content)
        return {};
    TallyTable table;
    table.replaceRows(std::move(content->rows));
    table.resort();
    return table.rows();
}

// The journal's counts of the asked range (none asked: "Alles"), read while the program may be
// counting: opened read-only, so nothing is repaired or written. Without a journal every entry
// counts without a time, under "Alles" only.
RangeCounts currentCounts(const ReportRequest &request, const std::vector<TallyRow> &rows,
                          const QtPlatform &platform)
{
    const auto journal = Journal::openReadOnly(dataFolder(platform) + Journal::fileName);
    const CountSource source = [&journal, &rows](const DayRange &range) {
        return journal ? journal->timeCounts(range) : countsWithoutTime(rows, range.from, range.to);
    };
    return readRangeCounts(source, DayRange{request.from, request.to}, QDate::currentDate());
}

// A range's rows with their shares of the range's entries, as the table writes them.
std::vector<TallyRow> withShares(std::vector<TallyRow> rows)
{
    qint64 total = 0;
    for (const TallyRow &row : rows)
        total += entriesOfRow(row);
    const QString separator = QLocale::system().decimalPoint();
    for (TallyRow &row : rows)
        if (total > 0)
            row.Prozent = exactPercentageText(entriesOfRow(row) * 100, total, separator);
    return rows;
}

void writeExport(const ReportRequest &request, const std::vector<TallyRow> &rows,
                 const QtPlatform &platform)
{
    const QString &path = request.exportFile;
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        PlaceIndex places(programFolder(platform.executablePath()));
        const auto standort = findStandort(places, readStandortSetting(platform.executablePath()));
        exportWorkbook(rows, places, path, standort, currentCounts(request, rows, platform));
        return;
    }
    // The whole tally as it is; a range's rows with their shares of the range.
    const CsvSettings settings = storedCsvSettings(platform.executablePath());
    const QByteArray bytes =
        DayRange{request.from, request.to}.isAll()
            ? csvExport(rows, settings)
            : csvExport(withShares(rangeRows(rows, currentCounts(request, rows, platform))),
                        settings);
    try {
        replaceFileContent(path, bytes);
    } catch (const FileError &error) {
        throw FileError(replaceFailureText(QStringLiteral("Die CSV-Datei"), path, error),
                        error.systemError());
    }
}

void writeReportFile(const ReportRequest &request, const std::vector<TallyRow> &rows,
                     const QtPlatform &platform)
{
    const QString executable = platform.executablePath();
    PlaceIndex places(programFolder(executable));
    const auto standort = findStandort(places, readStandortSetting(executable));
    const Evaluation evaluation = evaluate(
        rows, places, standort, currentCounts(request, rows, platform), QDate::currentDate());
    writeReport(request.reportFile, evaluation, defaultReportTitle(evaluation));
}

} // namespace

int runReportCommand(int &argc, char **argv, const ReportRequest &request, QTextStream &out,
                     QTextStream &err)
{
    // Fonts for the page, but no display: a timer or a shell without one runs it too.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    prepareFileWriting();
    const QtPlatform platform;
    const std::vector<TallyRow> rows = currentRows(platform);
    try {
        if (!request.exportFile.isEmpty()) {
            writeExport(request, rows, platform);
            out << "Exportiert: " << QDir::toNativeSeparators(request.exportFile) << '\n';
        }
        if (!request.reportFile.isEmpty()) {
            writeReportFile(request, rows, platform);
            out << "Bericht: " << QDir::toNativeSeparators(request.reportFile) << '\n';
        }
    } catch (const BrivolaError &error) {
        err << "brivola: " << error.text() << '\n';
        return 1;
    }
    return 0;
}
