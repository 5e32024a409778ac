// The import's entries against single entries and both against the plain reference entry: the
// same table, the same save file and the same boxes, after every line and at the end, over
// generated files; counts far beyond what single entries could reach.
#include <random>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "geo/Gazetteer.h"
#include "io/CsvImport.h"
#include "io/TallyFile.h"
#include "session/EntryPlace.h"
#include "session/TallySession.h"
#include "session/Workbooks.h"
#include "support/FakePlatform.h"
#include "support/OpenedRows.h"
#include "support/RecordingListener.h"
#include "support/ReferenceEntry.h"
#include "support/SheetNotation.h"
#include "support/TestFiles.h"
#include "tally/BulkEntry.h"

namespace {

constexpr qint32 maxCount = std::numeric_limits<qint32>::max();

QByteArray countryLine(const char *lat, const char *lon, const char *codes)
{
    return QByteArray("id\tST\tascii\tname\t") + lat + '\t' + lon + "\tstate\t" + codes + '\n';
}

// Codes 1000 to 1008 lie at five places, two or three to a place; 1009 to 1011 lie nowhere.
QByteArray countryFile()
{
    return countryLine("50.1", "8.1", "1000,1001") + countryLine("50.2", "8.2", "1002") +
           countryLine("50.3", "8.3", "1003,1004,1005") + countryLine("50.6", "8.6", "1006") +
           countryLine("50.7", "8.7", "1007,1008");
}

// The other countries' files. 1012 is Austrian only, at the place of a row below that holds 1002;
// 1013 is Austrian and Swiss (the Swiss place that of a row holding 1000,1007); 1014 is Swiss
// only; 1000 is Austrian too, 2 km off its German place.
QByteArray austrianFile()
{
    return countryLine("47.4", "9.7", "1012") + countryLine("48.2", "16.4", "1013") +
           countryLine("50.12", "8.1", "1000");
}

QByteArray swissFile()
{
    return countryLine("46.0", "8.9", "1013") + countryLine("46.5", "6.6", "1014");
}

// Tables the import may start from, as tally files can hold them: one code in two rows, two
// rows at one place, counts that are no whole number, counts at the limit, totals below zero,
// so that some entry divides by 0, and codes held by rows at other places.
std::vector<std::vector<TallyRow>> startTables()
{
    return {
        {},
        {{"1000", "5", "50.00", "50.1", "8.1"},
         {"1001,1009", "2", "20.00", "", ""},
         {"1001", "1", "10.00", "", ""},
         {"1010", "2", "", "50.7", "8.7"},
         {"1011", "2", "", "50.7", "8.7"}},
        {{"1003", "2147483640", "99.00", "50.3", "8.3"},
         {"1006", "3", "1.00", "50.6", "8.6"},
         {"1010", "abc", "7", "", ""}},
        {{"1007", "2", "", "50.7", "8.7"},
         {"1002", "-20", "", "50.2", "8.2"},
         {"1011", "x", "", "", ""}},
        {{"1000", "-1", "", "50.1", "8.1"}},
        {{"1004", "4", "", "50.3", "8.3"}, {"1009", "-6", "", "", ""}},
        {{"1000", "-2", "", "50.1", "8.1"}},
        {{"1007", "3", "", "50.7", "8.7"}, {"1000", "-7", "", "50.1", "8.1"}},
        // Rows holding a code at another country's place (far off), 1 km off, or at a place
        // that is no number: a code counts only at its own place.
        {{"1002", "3", "", "47.4", "9.7"},
         {"1006", "2", "", "50.609", "8.6"},
         {"1000,1007", "2", "", "46.0", "8.9"},
         {"1001", "4", "", "50.1", "8.1"},
         {"1003", "1", "", "x", "8.3"},
         {"1007", "1", "", "", ""}},
        {{"1008", "2", "", "47.0", "9.0"}, {"1008", "1", "", "50.7", "8.7"}},
        // A row at the Austrian place of a German code, rows at the other countries' places.
        {{"1000", "2", "", "50.12", "8.1"},
         {"1013", "3", "", "48.2", "16.4"},
         {"1013,1014", "1", "", "46.0", "8.9"}},
    };
}

// Lines of fields as the reader hands them out.
std::vector<QStringList> generatedLines(std::mt19937 &random)
{
    static const QStringList codes = {"1000", "1001",  "1002",      "1003",   "1004", "1005",
                                      "1006", "1007",  "1008",      "1009",   "1010", "1011",
                                      "1000", "1007",  "1000,1001", " 1002 ", "",     "  ",
                                      "1,2",  "10115", "1012",      "1013",   "1014"};
    static const QStringList counts = {"0",  "1", "2",   "3", "5",  "17", "40",
                                       "-2", "x", "2.5", "",  " 4", "$A", "1e3"};
    // Short files too: the divisor 0 shows only when an entry that meets it is the last.
    const bool shortFile = std::uniform_int_distribution<>(0, 2)(random) == 0;
    std::vector<QStringList> lines(std::uniform_int_distribution<>(1, shortFile ? 2 : 30)(random));
    for (QStringList &fields : lines) {
        fields << codes[std::uniform_int_distribution<qsizetype>(0, codes.size() - 1)(random)];
        switch (std::uniform_int_distribution<>(0, 3)(random)) {
        case 0:
            break; // the code alone
        case 1:
            fields << QString::number(std::uniform_int_distribution<>(0, 12)(random));
            break;
        default:
            fields
                << counts[std::uniform_int_distribution<qsizetype>(0, counts.size() - 1)(random)];
        }
    }
    return lines;
}

// The single entries as the plain reference makes them: each entry's place decided as the
// session decides it (the list's country, Germany), then counted by a pass over every row and
// re-sorted. The session's own entries must leave the same table.
struct ReferenceTally
{
    explicit ReferenceTally(const QString &programFolder) : places(programFolder) {}

    void enter(const QString &code)
    {
        const auto decided = decideEntryPlace(
            code, 0,
            [this, code](int country) {
                const CoordinateTable::Place *place = places.place(code, country);
                return place ? std::optional(*place) : std::nullopt;
            },
            [this](const QString &, const QString &, const QStringList &) { return choice; });
        if (!decided)
            return;
        reference::countCode(table, code, [&decided](const QString &) { return decided->places; });
        table.resort();
    }

    TallyTable table;
    Gazetteer places;
    std::optional<int> choice;
};

} // namespace

class ImportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void importEqualsSingleEntries_data();
    void importEqualsSingleEntries();
    void hugeCountsTakeNoTime();
    void commaCodesBeyondTheLimitAreRefused();
    void saveFailureGoesBackToTheLastSave();
    void noticesAndLimitsReachTheListener();
    void sheetAndCsvAgree_data();
    void sheetAndCsvAgree();
    void unreadableFileImportsNothing();

private:
    // A session of its own data folder, with the country file, starting from these rows.
    std::unique_ptr<TallySession> makeSession(const QString &name, FakePlatform &platform,
                                              const std::vector<TallyRow> &rows,
                                              RecordingListener *listener = nullptr);
    QString saveFile(const QString &name) const
    {
        return m_dir.filePath(name + "/Quarnet/Brivola/plzsave2.dat");
    }

    std::unique_ptr<QTemporaryDir> m_temporary;
    QDir m_dir;
};

void ImportTest::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    m_dir.setPath(m_temporary->path());
    QVERIFY(m_dir.mkpath("program"));
    QFile country(m_dir.filePath("program/de.txt"));
    QVERIFY(country.open(QIODevice::WriteOnly));
    country.write(countryFile());
    QFile austria(m_dir.filePath("program/at.txt"));
    QVERIFY(austria.open(QIODevice::WriteOnly));
    austria.write(austrianFile());
    QFile switzerland(m_dir.filePath("program/ch.txt"));
    QVERIFY(switzerland.open(QIODevice::WriteOnly));
    switzerland.write(swissFile());
}

std::unique_ptr<TallySession> ImportTest::makeSession(const QString &name, FakePlatform &platform,
                                                      const std::vector<TallyRow> &rows,
                                                      RecordingListener *listener)
{
    platform.dataFolder = m_dir.filePath(name);
    auto session = std::make_unique<TallySession>(m_dir.filePath("program/"), platform);
    if (listener)
        session->setListener(*listener);
    const QString start = m_dir.filePath(name + "-start.plz");
    writeTallyBytes(start, encodeTallyFile(rows));
    session->openFile(start);
    return session;
}

void ImportTest::importEqualsSingleEntries_data()
{
    QTest::addColumn<bool>("saveEveryLine");
    // The answer when a code lies in two other countries: a place, or "Abbrechen" (-1).
    QTest::addColumn<int>("placeChoice");
    QTest::newRow("saved after every line") << true << 1;
    QTest::newRow("saved at the end") << false << -1;
    QTest::newRow("saved after every line, Abbrechen") << true << -1;
}

void ImportTest::importEqualsSingleEntries()
{
    QFETCH(bool, saveEveryLine);
    QFETCH(int, placeChoice);
    std::mt19937 random(saveEveryLine ? 17 + placeChoice : 29);
    const auto starts = startTables();
    CsvSettings settings;
    settings.skipFirstLine = false;
    for (int file = 0; file < 120; ++file) {
        const auto &start = starts[static_cast<std::size_t>(file) % starts.size()];
        QStringList text;
        for (const QStringList &fields : generatedLines(random))
            text << fields.join(u';');
        FakePlatform singlePlatform;
        FakePlatform importPlatform;
        RecordingListener singleListener;
        RecordingListener importListener;
        if (placeChoice >= 0) {
            singleListener.placeChoice = placeChoice;
            importListener.placeChoice = placeChoice;
        }
        auto single = makeSession("single", singlePlatform, start, &singleListener);
        auto imported = makeSession("import", importPlatform, start, &importListener);
        ReferenceTally plain(m_dir.filePath("program/"));
        plain.table.replaceRows(single->table().rows());
        if (placeChoice >= 0)
            plain.choice = placeChoice;

        // The single entries follow the import line by line, each line's box shown as the
        // import shows it and the rows at the limit named once per line.
        CsvLines singleLines(text, settings);
        const auto enterSingly = [&](qsizetype upTo) {
            while (singleLines.linesRead() < upTo) {
                const auto fields = singleLines.nextFields();
                if (!fields)
                    return;
                const CsvRowAction action = csvRowAction(*fields);
                if (action.messageText)
                    singleListener.lineNotice(*action.messageText, action.messageTitle);
                const QString code = trimmedEntry(action.code);
                if (action.count <= 0 || code.isEmpty())
                    continue;
                EntryOutcome one;
                for (qint32 entry = 0; entry < action.count; ++entry) {
                    plain.enter(code);
                    const EntryOutcome outcome = single->enter(code, 1);
                    for (const QString &name : outcome.rowsAtCountLimit) {
                        if (!one.rowsAtCountLimit.contains(name))
                            one.rowsAtCountLimit << name;
                    }
                }
                single->reportEntryLimits(code, one);
            }
        };
        const auto sameBoxes = [&] {
            return importListener.told == singleListener.told && importPlatform.messages.empty() &&
                   singlePlatform.messages.empty();
        };
        QString mismatch;
        importPlatform.onProgress = [&](qint64 done) {
            enterSingly(done);
            const bool same = sameBoxes() && single->table().rows() == plain.table.rows() &&
                              (!saveEveryLine ||
                               (imported->table().rows() == single->table().rows() &&
                                contentOf(saveFile("import")) == contentOf(saveFile("single"))));
            if (!same && mismatch.isEmpty())
                mismatch = QStringLiteral("file %1, after line %2: %3")
                               .arg(file)
                               .arg(done)
                               .arg(text[static_cast<qsizetype>(done) - 1]);
        };
        CsvLines importLines(text, settings);
        const ImportResult result =
            imported->importLines(importLines, saveEveryLine ? std::chrono::milliseconds(0)
                                                             : std::chrono::milliseconds::max());
        enterSingly(text.size());
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(result.failure, ImportResult::Failure::None);
        QVERIFY2(imported->table().rows() == single->table().rows(),
                 qPrintable(QString::number(file)));
        QVERIFY2(plain.table.rows() == single->table().rows(), qPrintable(QString::number(file)));
        QVERIFY(sameBoxes());
        QCOMPARE(contentOf(saveFile("import")), contentOf(saveFile("single")));
        QVERIFY(!imported->isImporting());
        QVERIFY(!imported->table().isInBatch());
        // An import asks once per code that two other countries hold, however many lines do.
        QStringList asked;
        for (const auto &question : importListener.questions)
            asked << question.text;
        QCOMPARE(asked.removeDuplicates(), 0);
    }
}

void ImportTest::hugeCountsTakeNoTime()
{
    FakePlatform platform;
    RecordingListener listener;
    auto session = makeSession("huge", platform, startTables()[1], &listener);
    // A new code with the greatest count; then a code in two rows, one at the limit after it.
    CsvSettings settings;
    settings.skipFirstLine = false;
    CsvLines lines({"1002;2147483647", "1001;2147483645", "1001;5"}, settings);
    QCOMPARE(session->importLines(lines).failure, ImportResult::Failure::None);

    QCOMPARE(listener.told.size(), 4);
    QCOMPARE(listener.limits.size(), std::size_t(1));
    QCOMPARE(listener.limits.back(), (RecordingListener::Limits{"1001", 0, {"1001,1009", "1001"}}));
    QVERIFY(listener.told.back().startsWith("limits: "));
    QVERIFY(platform.messages.empty());
    QStringList counts;
    for (const TallyRow &row : session->table().rows())
        counts << row.PLZ + u'=' + row.Anzahl;
    // Rows of one count stand in the order they reached it.
    QCOMPARE(counts, QStringList({"1002=2147483647", "1001,1009=2147483647", "1001=2147483647",
                                  "1000=5", "1010=2", "1011=2"}));
    QCOMPARE(openedRows(saveFile("huge")), session->table().rows());
}

void ImportTest::commaCodesBeyondTheLimitAreRefused()
{
    FakePlatform platform;
    auto session = makeSession("comma", platform, {});
    EntryOutcome outcome = session->enter("1000,1001", BulkEntry::commaCodeLimit + 1);
    QCOMPARE(outcome.refusedEntries, BulkEntry::commaCodeLimit + 1);
    QCOMPARE(session->table().size(), 0);
    // Up to the limit, every entry makes its row, as single entries do.
    outcome = session->enter("1000,1001", 3);
    QCOMPARE(outcome.refusedEntries, 0);
    QCOMPARE(session->table().size(), 3);
}

void ImportTest::saveFailureGoesBackToTheLastSave()
{
    FakePlatform platform;
    RecordingListener listener;
    auto session = makeSession("failure", platform, {}, &listener);
    CsvSettings settings;
    settings.skipFirstLine = false;
    // The second line's box saves the first line's entries; the disk is full from then on.
    CsvLines lines({"1000;2", "1002;3", "1007"}, settings);
    QByteArray savedBytes;
    std::optional<FileSizeLimit> full;
    platform.onProgress = [&](qint64 done) {
        if (done == 2) {
            savedBytes = contentOf(saveFile("failure"));
            full.emplace(8);
        }
    };
    const ImportResult result = session->importLines(lines, std::chrono::milliseconds::max());
    full.reset();
    QCOMPARE(result.failure, ImportResult::Failure::SaveFailed);
    QVERIFY2(result.text.contains("seit der letzten Sicherung"), qPrintable(result.text));
    QVERIFY(!session->isImporting());
    QVERIFY(!session->table().isInBatch());
    QCOMPARE(contentOf(saveFile("failure")), savedBytes);
    QCOMPARE(session->table().rows(), openedRows(saveFile("failure")));
    QCOMPARE(session->table().size(), 1);
    QCOMPARE(session->table().row(0).Anzahl, QStringLiteral("2"));
}

// The lines' notices and the entries that could not count reach the session's listener in line
// order, the tally saved and the progress paused before each; the platform shows no box itself.
void ImportTest::noticesAndLimitsReachTheListener()
{
    FakePlatform platform;
    RecordingListener listener;
    auto session = makeSession("told", platform, startTables()[2], &listener);
    CsvSettings settings;
    settings.skipFirstLine = false;
    CsvLines lines({"1003;9", "1,2;20000", "1006", " 1000 ;2"}, settings);
    // Nothing stays unsaved while a box waits.
    int unsavedAtBox = 0;
    listener.onTold = [&] {
        if (openedRows(saveFile("told")) != session->table().rows())
            ++unsavedAtBox;
    };
    const ImportResult result = session->importLines(lines, std::chrono::milliseconds::max());
    QCOMPARE(result.failure, ImportResult::Failure::None);
    QCOMPARE(listener.told,
             QStringList({"notice: 9|1003", "limits: 1003, 0 refused, at the limit: 1003",
                          "notice: 20000|1,2",
                          "limits: 1,2, 20000 refused, at the limit: ", "notice: 2| 1000 "}));
    QVERIFY(platform.messages.empty());
    QCOMPARE(unsavedAtBox, 0);
    // Paused and resumed once per box.
    QCOMPARE(platform.progressWaiting,
             std::vector<bool>({true, false, true, false, true, false, true, false, true, false}));
    const ImportSummary &summary = result.summary;
    QCOMPARE((QList<qsizetype>{summary.rows, summary.counted, summary.withoutCoordinates,
                               summary.skipped}),
             (QList<qsizetype>{4, 2, 0, 2}));
    QCOMPARE(openedRows(saveFile("told")), session->table().rows());
}

void ImportTest::sheetAndCsvAgree_data()
{
    // Lines "code;count" as a CSV file holds them and a sheet in two columns; the answer to a
    // place question (-1: "Abbrechen"); the start table.
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("placeChoice");
    QTest::addColumn<int>("start");
    QTest::newRow("codes with and without places")
        << QStringList{"1000;2", "1002;1", "1009;3", "1004;1", "1000;1"} << 0 << 0;
    QTest::newRow("codes in other countries' files")
        << QStringList{"1012;2", "1013;1", "1014;1", "1013;2"} << 1 << 1;
    QTest::newRow("a place chosen by nobody") << QStringList{"1013;2", "1000;1"} << -1 << 0;
    QTest::newRow("counts of 0, no code, codes too long and with a comma")
        << QStringList{"1000;0", ";3", "123456789012345678901;1", "1,2;2", "1001;4"} << 0 << 1;
    QTest::newRow("counts at the limit")
        << QStringList{"1003;9", "1006;2147483647", "1006;1"} << 0 << 2;
    QTest::newRow("rows at other countries' places")
        << QStringList{"1000;3", "1013;1", "1014;2"} << 0 << 10;
}

// A sheet and a CSV file of the same items leave the same table and the same summary, and name
// the same entries that could not count.
void ImportTest::sheetAndCsvAgree()
{
    QFETCH(QStringList, items);
    QFETCH(int, placeChoice);
    QFETCH(int, start);
    const auto rows = startTables()[static_cast<std::size_t>(start)];
    FakePlatform csvPlatform;
    FakePlatform sheetPlatform;
    RecordingListener csvListener;
    RecordingListener sheetListener;
    if (placeChoice >= 0) {
        csvListener.placeChoice = placeChoice;
        sheetListener.placeChoice = placeChoice;
    }
    auto fromCsv = makeSession("csv", csvPlatform, rows, &csvListener);
    auto fromSheet = makeSession("sheet", sheetPlatform, rows, &sheetListener);
    const std::vector<TallyRow> before = fromSheet->table().rows();

    CsvSettings settings;
    CsvLines lines(QStringList{"PLZ;Anzahl"} + items, settings);
    const ImportResult csv = fromCsv->importLines(lines);
    QStringList cells{"PLZ|Anzahl"};
    for (const QString &item : items)
        cells << QString(item).replace(u';', u'|');
    const std::vector<SheetRow> sheet = sheetRowsOf(cells);
    const ImportResult fromRows = importSheetRows(*fromSheet, sheet, guessSheetColumns(sheet));

    QCOMPARE(csv.failure, ImportResult::Failure::None);
    QCOMPARE(fromRows.failure, ImportResult::Failure::None);
    QCOMPARE(fromSheet->table().rows(), fromCsv->table().rows());
    QCOMPARE(openedRows(saveFile("sheet")), fromSheet->table().rows());
    const auto summary = [](const ImportSummary &done) {
        return QList<qsizetype>{done.rows,    done.counted, done.withoutCoordinates,
                                done.skipped, done.tooLong, done.cancelled ? 1 : 0};
    };
    QCOMPARE(summary(fromRows.summary), summary(csv.summary));
    QCOMPARE(sheetListener.limits, csvListener.limits);
    QCOMPARE(sheetListener.questions.size(), csvListener.questions.size());
    // Each import is one step that undo takes back.
    fromSheet->undo();
    QCOMPARE(fromSheet->table().rows(), before);
}

// A file that cannot be read imports nothing and says so once, in the window's words.
void ImportTest::unreadableFileImportsNothing()
{
    FakePlatform platform;
    auto session = makeSession("unreadable", platform, startTables()[1]);
    const auto before = session->table().rows();
    for (const QString &path : {m_dir.filePath("missing.csv"), m_dir.path()}) {
        const ImportResult result = session->importCsvFile(path, CsvSettings());
        QCOMPARE(result.failure, ImportResult::Failure::CannotOpen);
    }
    QCOMPARE(session->table().rows(), before);
    QVERIFY(platform.messages.empty());
    QVERIFY(platform.progress.empty());
}

QTEST_GUILESS_MAIN(ImportTest)
#include "tst_import.moc"
