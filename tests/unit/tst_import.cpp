// The import's entries against single entries and both against the plain reference entry: the
// same table, the same save file and the same boxes, after every line and at the end, over
// generated files; counts far beyond what single entries could reach.
#include <random>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "geo/PlaceIndex.h"
#include "io/CsvImport.h"
#include "io/TallyFile.h"
#include "session/EntryPlace.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "support/ImportFixtures.h"
#include "support/OpenedRows.h"
#include "support/RecordingListener.h"
#include "support/ReferenceEntry.h"
#include "support/TestFiles.h"
#include "tally/BulkEntry.h"

namespace {

using namespace importfixtures;

constexpr qint32 maxCount = std::numeric_limits<qint32>::max();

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
            code, 0, [this, code](int country) { return places.place(code, country); },
            [this](const QString &, const QString &, const QStringList &) { return choice; });
        if (!decided)
            return;
        reference::countCode(table, code, [&decided](const QString &) { return decided->places; });
        table.resort();
    }

    TallyTable table;
    PlaceIndex places;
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
                    singleListener.lineNotice(
                        csvNoticeText(*action.messageText, action.messageTitle),
                        csvNoticeTitle(singleLines.linesRead()));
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
