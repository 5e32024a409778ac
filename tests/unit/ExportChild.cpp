// Writes a generated tally as a workbook, a CSV export or a tally file under a file size limit,
// started the way the program starts: `export_child <workbook|csv|tally> <path> <limit> <rows>`,
// the limit in bytes or "none".
// Exit 0 when the write went through, 3 with the error's text on standard output when it
// failed; a signal that ends the process shows as a crash to the test that started it.
#include <cstdio>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QStringList>

#include "io/CsvExport.h"
#include "io/TallyFile.h"
#include "io/WorkbookExport.h"
#include "util/Errors.h"
#include "util/ProcessSetup.h"

namespace {

// Rows that do not compress to nothing: codes, counts and coordinates all differ.
std::vector<TallyRow> generatedRows(int count)
{
    std::vector<TallyRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(TallyRow{QString::number(10000 + (i * 7919) % 89999), QString::number(i),
                                QString::number(i % 97) + u',' + QString::number(i % 89),
                                QString::number(47.0 + (i * 37 % 5000) / 1000.0, 'f', 4),
                                QString::number(6.0 + (i * 53 % 9000) / 1000.0, 'f', 4)});
    return rows;
}

void write(const QString &kind, const QString &path, const std::vector<TallyRow> &rows)
{
    if (kind == u"workbook")
        writeWorkbook(path, rows, std::vector<WorkbookPlace>(rows.size()));
    else if (kind == u"csv")
        ExportToFile(path, csvExport(rows, CsvSettings()));
    else
        saveTallyFile(path, rows);
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication application(argc, argv);
    prepareFileWriting();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return 2;
    const auto rows = generatedRows(args[4].toInt());
    if (args[3] != u"none") {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = args[3].toULongLong();
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
    }
    try {
        write(args[1], args[2], rows);
    } catch (const FileError &error) {
        std::fputs(error.text().toUtf8().constData(), stdout);
        return 3;
    }
    return 0;
}
