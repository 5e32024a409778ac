// The session: every change saved or taken back, damaged save files kept, files replaced safely.
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "geo/MapPages.h"
#include "io/CsvImport.h"
#include "io/TallyFile.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "support/OpenedRows.h"
#include "support/TestFiles.h"
#include "util/Errors.h"
#include "util/ReplaceFile.h"

namespace {

// Gives "PLZ=Anzahl" per row in table order, so the comparisons check both the counts and the
// order of the rows.
QStringList counts(const TallySession &session)
{
    QStringList result;
    for (const TallyRow &row : session.table().rows())
        result << row.PLZ + u'=' + row.Anzahl;
    return result;
}

} // namespace

class SessionTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void failedSaveTakesTheChangeBack_data();
    void failedSaveTakesTheChangeBack();
    void damagedSaveFileIsKept();
    void replacingKeepsLinksAndPermissions();
    void unreadableSaveFileRefusesChanges_data();
    void unreadableSaveFileRefusesChanges();
    void damagedOpenReplacesNothing_data();
    void damagedOpenReplacesNothing();
    void unreadBytesAreKept_data();
    void unreadBytesAreKept();
    void refusedChangesLeaveExportAndSave();
    void newFilesAreTheOwners();

private:
    // Lies beneath the fake platform's data folder set in init. The trailing slash lets file names
    // be appended directly.
    QString dataFolder() const { return m_dir.filePath("data/Quarnet/Brivola/"); }
    std::unique_ptr<TallySession> makeSession();

    // Held by pointer so that init can replace it. Each test function then gets a fresh directory
    // and the old one is deleted.
    std::unique_ptr<QTemporaryDir> m_temporary;
    QDir m_dir;
    FakePlatform m_platform;
};

void SessionTest::init()
{
    // QTest calls init before every test function, so each starts from empty folders and a fresh
    // fake platform.
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    m_dir.setPath(m_temporary->path());
    m_platform = FakePlatform();
    m_platform.dataFolder = m_dir.filePath("data");
}

std::unique_ptr<TallySession> SessionTest::makeSession()
{
    // restore runs once here, so the session has read the save file before any change. Tests that
    // inspect the RestoreResult build the session themselves.
    auto session = std::make_unique<TallySession>(m_dir.filePath("program/"), m_platform);
    session->restore();
    return session;
}

void SessionTest::failedSaveTakesTheChangeBack_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("operation");
    // Two failures times five operations give ten rows.
    for (const char *failure : {"full disk", "folder blocked by a file"}) {
        for (const char *operation : {"enter", "enter three times", "take one", "remove", "clear"})
            QTest::addRow("%s, %s", failure, operation) << failure << operation;
    }
}

void SessionTest::failedSaveTakesTheChangeBack()
{
    QFETCH(QString, failure);
    QFETCH(QString, operation);
    auto session = makeSession();
    session->enter("10115", 3);
    session->enter("20095", 1);
    // Snapshot of 10115=3 and 20095=1, and of the save file as written after the second enter.
    const std::vector<TallyRow> before = session->table().rows();
    const QByteArray saved = contentOf(dataFolder() + "plzsave2.dat");
    // Captured by reference, so the same change runs twice: once while saving fails, and once
    // after the cause is gone.
    const auto change = [&] {
        if (operation == "enter")
            session->enter("20095");
        else if (operation == "enter three times")
            session->enter("30000", 3);
        else if (operation == "take one")
            session->takeOneCount(0);
        else if (operation == "remove")
            session->removeRow(1);
        else
            session->clear();
    };

    QString reason;
    {
        // The limit is held only inside this block, so it no longer applies at the retry below.
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == "full disk") {
            limit = std::make_unique<FileSizeLimit>(2);
        } else {
            // A plain file where the data folder should be makes creating the folder, and so the
            // save, fail.
            QDir(m_dir.filePath("data")).removeRecursively();
            QFile blocker(m_dir.filePath("data"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        try {
            change();
            QFAIL("the save did not fail");
        } catch (const FileError &error) {
            reason = error.text();
        }
    }
    // The failed save must leave the table exactly as it was before the change.
    QCOMPARE(session->table().rows(), before);
    // Entries report "nicht gezählt", while every other change reports "nicht übernommen".
    const QString undone = operation.startsWith("enter") ? QStringLiteral("nicht gezählt")
                                                         : QStringLiteral("nicht übernommen");
    QVERIFY2(reason.contains(undone), qPrintable(reason));
    QVERIFY2(!reason.contains("Unbekannt") && !reason.contains("Unknown"), qPrintable(reason));

    // Once the cause is gone the same change is made once.
    if (failure != "full disk") {
        QFile::remove(m_dir.filePath("data"));
    } else {
        // The failed attempt must not have touched the save file.
        QCOMPARE(contentOf(dataFolder() + "plzsave2.dat"), saved);
    }
    change();
    // After the retry, the file on disk must hold the same rows as the table.
    QCOMPARE(openedRows(dataFolder() + "plzsave2.dat"), session->table().rows());
    // Expected results: one more 20095 makes 2; a new 30000 with three counts stands between the
    // two codes; taking one from row 0 leaves 10115=2; removing row 1 leaves only 10115; clearing
    // leaves nothing.
    if (operation == "enter")
        QCOMPARE(counts(*session), (QStringList{"10115=3", "20095=2"}));
    else if (operation == "enter three times")
        QCOMPARE(counts(*session), (QStringList{"10115=3", "30000=3", "20095=1"}));
    else if (operation == "take one")
        QCOMPARE(counts(*session), (QStringList{"10115=2", "20095=1"}));
    else if (operation == "remove")
        QCOMPARE(counts(*session), QStringList{"10115=3"});
    else
        QCOMPARE(counts(*session), QStringList());
}

void SessionTest::damagedSaveFileIsKept()
{
    {
        auto session = makeSession();
        session->enter("10115", 2);
        session->enter("20095", 1);
    }
    // The second row's caption claims more units than the file holds.
    QByteArray damaged = contentOf(dataFolder() + "plzsave2.dat");
    // The code as it is stored: five UTF-16 units, 10 bytes.
    const QByteArray caption(reinterpret_cast<const char *>(u"20095"), 10);
    // The four bytes before the caption's text hold its length. The first of them is overwritten
    // with 0x7F, so the caption announces more units than remain. The check for a value above zero
    // also catches indexOf returning -1.
    const qsizetype secondRow = damaged.indexOf(caption) - 4;
    QVERIFY(secondRow > 0);
    damaged[secondRow] = '\x7F';
    QFile file(dataFolder() + "plzsave2.dat");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();

    // Each start with the damaged file keeps a copy of its own; none overwrites another.
    QStringList kept;
    std::unique_ptr<TallySession> session;
    // Three starts with the same damaged file must leave three different copies.
    for (int start = 0; start < 3; ++start) {
        session = std::make_unique<TallySession>(m_dir.filePath("program/"), m_platform);
        const RestoreResult restored = session->restore();
        QCOMPARE(restored.damage, QStringLiteral("sie endet mitten in Zeile 2 von 2"));
        // The first row is intact, so one row is read and restored.
        QCOMPARE(restored.rowsRead, 1);
        QCOMPARE(restored.unreadable, QString());
        QVERIFY(QFileInfo(restored.keptCopy).fileName().startsWith("plzsave2.dat.beschädigt-"));
        QVERIFY(!kept.contains(restored.keptCopy));
        kept << restored.keptCopy;
        QCOMPARE(counts(*session), QStringList{"10115=2"});
    }
    // The next change writes the save file anew; the copies stay as they are.
    session->enter("10115");
    for (const QString &copy : kept)
        QCOMPARE(contentOf(copy), damaged);

    // Opening a damaged file of the user's changes no file.
    const QString chosen = m_dir.filePath("chosen.plz");
    // A damaged copy stands in for a file the user picks to open.
    QFile::copy(kept[0], chosen);
    const QByteArray autosaved = contentOf(dataFolder() + "plzsave2.dat");
    const OpenResult opened = session->openFile(chosen);
    QVERIFY(!opened.replaced);
    QCOMPARE(opened.damage, QStringLiteral("sie endet mitten in Zeile 2 von 2"));
    QCOMPARE(contentOf(chosen), damaged);
    QCOMPARE(contentOf(dataFolder() + "plzsave2.dat"), autosaved);
    // Still three copies: opening the user's damaged file made no copy of its own.
    QCOMPARE(QDir(dataFolder()).entryList({"*beschädigt*"}).size(), 3);
}

void SessionTest::replacingKeepsLinksAndPermissions()
{
    auto session = makeSession();
    session->enter("10115");
    const QString save = dataFolder() + "plzsave2.dat";

    // A link where an older program put its temporary file: its target is left alone.
    const QString bystander = m_dir.filePath("bystander.txt");
    QFile(bystander).open(QIODevice::WriteOnly);
    // A symlink named save.new points at the bystander file. Writing through it would fill the
    // bystander.
    QVERIFY(QFile::link(bystander, save + ".new"));
    // A folder of that name does not block the save either.
    QVERIFY(QDir().mkpath(save + ".tmp"));
    session->enter("20095");
    // The bystander is still empty, so the save did not write through the link.
    QCOMPARE(contentOf(bystander), QByteArray());

    // A save file that is a link: the target is written and the link stays.
    const QString target = m_dir.filePath("elsewhere/plzsave2.dat");
    QDir().mkpath(m_dir.filePath("elsewhere"));
    // The real file is moved elsewhere and a symlink is left in its place.
    QVERIFY(QFile::rename(save, target));
    QVERIFY(QFile::link(target, save));
    session->enter("30000");
    QVERIFY(QFileInfo(save).isSymLink());
    // The link survives the save, and its target holds the current rows.
    QCOMPARE(openedRows(target), session->table().rows());

    // A write-protected save file stays write-protected.
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(target, readOnly));
    // This save must still go through, and afterwards the target must still be read-only.
    session->enter("40000");
    // (The "user" flags tell what this process may do; as root that is everything.)
    const auto userFlags = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    // The user flags are masked out because they depend on the process's identity.
    QCOMPARE(QFile::permissions(target) & ~userFlags, readOnly);
}

// An existing save file that cannot be read is never saved over: the start says so, every change
// is refused, and setting it aside under a new name starts a new tally.
void SessionTest::unreadableSaveFileRefusesChanges_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rowsRead");
    QTest::newRow("folder in its place") << "folder" << 0;
    QTest::newRow("named pipe") << "pipe" << 0;
    QTest::newRow("no read permission") << "mode" << 0;
    // The file is cut by 3 bytes, so its first row can still be read.
    QTest::newRow("damaged, no room to keep a copy") << "damaged" << 1;
}

void SessionTest::unreadableSaveFileRefusesChanges()
{
    QFETCH(QString, kind);
    QFETCH(int, rowsRead);
    // Permission bits do not stop root from reading, so this case cannot arise as root.
    if (kind == "mode" && geteuid() == 0)
        QSKIP("root reads every file");
    const QString save = dataFolder() + "plzsave2.dat";
    QVERIFY(QDir().mkpath(dataFolder()));
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(save));
    } else if (kind == "pipe") {
        // mkfifo returns 0 on success, leaving a named pipe where the save file should be.
        QCOMPARE(mkfifo(QFile::encodeName(save).constData(), 0600), 0);
    } else {
        // Either the owner is left write access alone, or the last 3 bytes are cut off.
        saveTallyFile(save, {{"10115", "1000", "90.00", "", ""}, {"20095", "1", "10.00", "", ""}});
        if (kind == "mode")
            QVERIFY(QFile::setPermissions(save, QFile::WriteOwner));
        else
            QVERIFY(QFile::resize(save, QFileInfo(save).size() - 3));
    }
    auto session = std::make_unique<TallySession>(m_dir.filePath("program/"), m_platform);
    {
        std::optional<FileSizeLimit> full;
        // A size limit of 8 leaves no room to keep a copy. The damaged file then counts as
        // unreadable instead of being kept aside.
        if (kind == "damaged")
            full.emplace(8);
        const RestoreResult restored = session->restore();
        // The message opens with the save file's path and refers to the last session's tally.
        QVERIFY2(restored.unreadable.startsWith("Die Datei " + save +
                                                " mit der Zählung der letzten "
                                                "Sitzung "),
                 qPrintable(restored.unreadable));
        QCOMPARE(restored.rowsRead, rowsRead);
        // No copy was kept, not even in the damaged case.
        QCOMPARE(restored.keptCopy, QString());
    }
    QCOMPARE(session->table().size(), rowsRead);
    const QFileInfo before(save);
    for (int change = 0; change < 2; ++change) {
        try {
            // Runs an entry on the first pass and a clear on the second. The void cast gives both
            // branches of the ternary the same type.
            change == 0 ? void(session->enter("10115")) : session->clear();
            QFAIL("the change was not refused");
        } catch (const FileError &error) {
            QVERIFY2(error.text().contains(save), qPrintable(error.text()));
        }
    }
    QCOMPARE(session->table().size(), rowsRead);
    // Type and size of the save path are unchanged, so nothing was written over it.
    QCOMPARE(QFileInfo(save).isDir(), before.isDir());
    QCOMPARE(QFileInfo(save).size(), before.size());

    const QString aside = session->setAsideUnreadable();
    QVERIFY(QFileInfo(aside).fileName().startsWith("plzsave2.dat.unlesbar-"));
    // Same size as before: the unreadable file was only renamed.
    QCOMPARE(QFileInfo(aside).size(), before.size());
    // Once the file is set aside, changes are saved again, to a new save file.
    session->enter("20095");
    QCOMPARE(openedRows(save), session->table().rows());
}

// A ".plz" that breaks off replaces nothing unless the user takes its readable rows.
void SessionTest::damagedOpenReplacesNothing_data()
{
    QTest::addColumn<int>("cutAfter");
    QTest::addColumn<int>("rowsRead");
    QTest::addColumn<QString>("damage");
    // A negative value chops that many bytes off the end, inside the second row. Zero keeps the
    // file whole but sets its first byte to 3, so three rows are announced while two follow.
    QTest::newRow("inside the second row") << -6 << 1 << "sie endet mitten in Zeile 2 von 2";
    QTest::newRow("before the announced third row") << 0 << 2 << "sie endet vor Zeile 3 von 3";
}

void SessionTest::damagedOpenReplacesNothing()
{
    QFETCH(int, cutAfter);
    QFETCH(int, rowsRead);
    QFETCH(QString, damage);
    QByteArray bytes = encodeTallyFile({{"10115", "2", "", "", ""}, {"20095", "1", "", "", ""}});
    if (cutAfter < 0)
        bytes.chop(-cutAfter);
    else
        bytes[0] = '\3';
    const QString chosen = m_dir.filePath("chosen.plz");
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    auto session = makeSession();
    session->enter("30000", 3);
    const auto before = session->table().rows();
    // The undo step count is kept to show that an open that is only asked about adds no history
    // step.
    const std::size_t steps = session->history().undoSteps();
    const OpenResult asked = session->openFile(chosen);
    QVERIFY(!asked.replaced);
    QCOMPARE(asked.rowsRead, rowsRead);
    QCOMPARE(asked.damage, damage);
    QCOMPARE(session->table().rows(), before);
    QCOMPARE(session->history().undoSteps(), steps);
    // With true, the user takes the readable rows, and only then is the table replaced.
    const OpenResult taken = session->openFile(chosen, true);
    QVERIFY(taken.replaced);
    QCOMPARE(taken.rowsRead, rowsRead);
    QCOMPARE(taken.damage, asked.damage);
    QCOMPARE(counts(*session),
             rowsRead == 1 ? QStringList{"10115=2"} : (QStringList{"10115=2", "20095=1"}));
}

// Bytes that no reading looks at are copied beside the save file before the first save drops
// them; nothing is said.
void SessionTest::unreadBytesAreKept_data()
{
    // A one-row file without its first four bytes, the row count, so the cases can put any count
    // before it.
    const QByteArray row = encodeTallyFile({{"10115", "2", "", "", ""}}).mid(4);
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("kept");
    QTest::newRow("negative count, then a row") << QByteArray("\xFB\xFF\xFF\xFF") + row << true;
    QTest::newRow("bytes after the last row")
        << encodeTallyFile({{"10115", "2", "", "", ""}}) + "junk" << true;
    QTest::newRow("no rows, then bytes") << QByteArray(4, '\0') + row << true;
    // A count alone with nothing after it leaves no bytes unread, so nothing is kept.
    QTest::newRow("negative count alone") << QByteArray("\xFB\xFF\xFF\xFF") << false;
    QTest::newRow("whole file") << encodeTallyFile({{"10115", "2", "", "", ""}}) << false;
}

void SessionTest::unreadBytesAreKept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept);
    QVERIFY(QDir().mkpath(dataFolder()));
    QFile file(dataFolder() + "plzsave2.dat");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    auto session = std::make_unique<TallySession>(m_dir.filePath("program/"), m_platform);
    // Nothing to say: the start goes on as with a whole file.
    const RestoreResult restored = session->restore();
    QCOMPARE(restored.unreadBytes, kept);
    QCOMPARE(restored.damage, QString());
    QCOMPARE(restored.keptCopy, QString());
    QCOMPARE(restored.unreadable, QString());
    QCOMPARE(restored.rowsRead, session->table().size());
    // The first save drops the unread bytes, so the copy is made here and named in the note.
    session->enter("20095");
    // The line under the controls names the copy, once.
    const QString firstLine = session->lastNote().text;
    // The second save must neither make another copy nor name the copy again.
    session->enter("20095");
    const QStringList copies = QDir(dataFolder()).entryList({"plzsave2.dat.*"});
    QCOMPARE(copies.size(), kept ? 1 : 0);
    if (kept) {
        // The copy holds the original file byte for byte.
        QCOMPARE(contentOf(dataFolder() + copies[0]), bytes);
        QVERIFY2(firstLine.endsWith("aufbewahrt als " + copies[0]), qPrintable(firstLine));
    }
    QVERIFY2(!session->lastNote().text.contains("aufbewahrt"),
             qPrintable(session->lastNote().text));
    QCOMPARE(openedRows(dataFolder() + "plzsave2.dat"), session->table().rows());
}

// Changes refused (the lock could not be written): each is taken back as a failed save is,
// while export and saving elsewhere work.
void SessionTest::refusedChangesLeaveExportAndSave()
{
    auto session = makeSession();
    session->enter("10115", 2);
    const QByteArray saved = contentOf(dataFolder() + "plzsave2.dat");
    const auto before = session->table().rows();
    // From here on every change must throw, with a message that starts with this reason.
    session->refuseChanges("Keine Sicherung möglich");
    for (const auto &change : std::vector<std::function<void()>>{
             [&] { session->enter("20095"); }, [&] { session->enter("20095", 5); },
             [&] { session->takeOneCount(0); }, [&] { session->clear(); }}) {
        try {
            change();
            QFAIL("the change was not refused");
        } catch (const FileError &error) {
            QVERIFY2(error.text().startsWith("Keine Sicherung möglich. "),
                     qPrintable(error.text()));
        }
    }
    CsvSettings csv;
    csv.skipFirstLine = false;
    // One CSV line, "20095", with the first line not skipped. The import must fail like a refused
    // change.
    CsvLines lines({"20095"}, csv);
    QCOMPARE(session->importLines(lines).failure, ImportResult::Failure::SaveFailed);
    QCOMPARE(session->table().rows(), before);
    // Neither the table nor the save file changed.
    QCOMPARE(contentOf(dataFolder() + "plzsave2.dat"), saved);

    // Saving to another file and exporting CSV still work while changes are refused.
    session->saveFile(m_dir.filePath("elsewhere.plz"));
    QCOMPARE(openedRows(m_dir.filePath("elsewhere.plz")), before);
    QVERIFY(session->exportCsv(m_dir.filePath("elsewhere.csv"), CsvSettings()));
    QVERIFY(contentOf(m_dir.filePath("elsewhere.csv")).contains("10115"));
}

// The data folder and the files the program makes there are for the user alone.
void SessionTest::newFilesAreTheOwners()
{
    // Owner-only read, write and search for the folders. modeOf drops the user flags, which depend
    // on the process.
    const auto folderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto userFlags = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    const auto modeOf = [&](const QString &path) { return QFile::permissions(path) & ~userFlags; };
    auto session = makeSession();
    session->enter("10115");
    MapPages pages(session->programFolder());
    // The offline map page is written into the program folder. Its path comes back in an optional,
    // which must be set.
    const auto page =
        pages.writeOfflineMap(session->table().rows(), session->GetProgramDir(true), {});
    QVERIFY(page);
    // Both folders the program creates, Quarnet and Brivola, are owner-only.
    QCOMPARE(modeOf(m_dir.filePath("data/Quarnet")), folderMode);
    QCOMPARE(modeOf(dataFolder()), folderMode);
    QCOMPARE(modeOf(dataFolder() + "plzsave2.dat"), privateFilePermissions);
    QCOMPARE(modeOf(*page), privateFilePermissions);
    // A file that exists keeps its mode.
    const auto shared = privateFilePermissions | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(dataFolder() + "plzsave2.dat", shared));
    session->enter("10115");
    QCOMPARE(modeOf(dataFolder() + "plzsave2.dat"), shared);
}

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
