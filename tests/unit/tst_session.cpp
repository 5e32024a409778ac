// The session: every change saved or taken back, damaged save files kept, files replaced safely.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "io/TallyFile.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "support/OpenedRows.h"
#include "support/TestFiles.h"
#include "util/Errors.h"

namespace {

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

private:
    QString dataFolder() const { return m_dir.filePath("data/Quarnet/Brivola/"); }
    std::unique_ptr<TallySession> makeSession();

    std::unique_ptr<QTemporaryDir> m_temporary;
    QDir m_dir;
    FakePlatform m_platform;
};

void SessionTest::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    m_dir.setPath(m_temporary->path());
    m_platform = FakePlatform();
    m_platform.dataFolder = m_dir.filePath("data");
}

std::unique_ptr<TallySession> SessionTest::makeSession()
{
    auto session = std::make_unique<TallySession>(m_dir.filePath("program/"), m_platform);
    session->restore();
    return session;
}

void SessionTest::failedSaveTakesTheChangeBack_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("operation");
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
    const std::vector<TallyRow> before = session->table().rows();
    const QByteArray saved = contentOf(dataFolder() + "plzsave2.dat");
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
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == "full disk") {
            limit = std::make_unique<FileSizeLimit>(2);
        } else {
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
    QCOMPARE(session->table().rows(), before);
    const QString undone = operation.startsWith("enter") ? QStringLiteral("nicht gezählt")
                                                         : QStringLiteral("nicht übernommen");
    QVERIFY2(reason.contains(undone), qPrintable(reason));
    QVERIFY2(!reason.contains("Unbekannt") && !reason.contains("Unknown"), qPrintable(reason));

    // Once the cause is gone the same change is made once.
    if (failure != "full disk") {
        QFile::remove(m_dir.filePath("data"));
    } else {
        QCOMPARE(contentOf(dataFolder() + "plzsave2.dat"), saved);
    }
    change();
    QCOMPARE(openedRows(dataFolder() + "plzsave2.dat"), session->table().rows());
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
    const QByteArray caption(reinterpret_cast<const char *>(u"20095"), 10);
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
    for (int start = 0; start < 3; ++start) {
        session = std::make_unique<TallySession>(m_dir.filePath("program/"), m_platform);
        try {
            session->restore();
            QFAIL("no error");
        } catch (const DamagedFileError &error) {
            QCOMPARE(error.text(), QStringLiteral("Read beyond end of file"));
            QVERIFY(QFileInfo(error.keptCopy()).fileName().startsWith("plzsave2.dat.beschädigt-"));
            QVERIFY(!kept.contains(error.keptCopy()));
            kept << error.keptCopy();
        }
        QCOMPARE(counts(*session), QStringList{"10115=2"});
    }
    // The next change writes the save file anew; the copies stay as they are.
    session->enter("10115");
    for (const QString &copy : kept)
        QCOMPARE(contentOf(copy), damaged);

    // Opening a damaged file of the user's changes no file.
    const QString chosen = m_dir.filePath("chosen.plz");
    QFile::copy(kept[0], chosen);
    const QByteArray autosaved = contentOf(dataFolder() + "plzsave2.dat");
    QVERIFY_THROWS_EXCEPTION(FileError, session->openFile(chosen));
    QCOMPARE(contentOf(chosen), damaged);
    QCOMPARE(contentOf(dataFolder() + "plzsave2.dat"), autosaved);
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
    QVERIFY(QFile::link(bystander, save + ".new"));
    // A folder of that name does not block the save either.
    QVERIFY(QDir().mkpath(save + ".tmp"));
    session->enter("20095");
    QCOMPARE(contentOf(bystander), QByteArray());

    // A save file that is a link: the target is written and the link stays.
    const QString target = m_dir.filePath("elsewhere/plzsave2.dat");
    QDir().mkpath(m_dir.filePath("elsewhere"));
    QVERIFY(QFile::rename(save, target));
    QVERIFY(QFile::link(target, save));
    session->enter("30000");
    QVERIFY(QFileInfo(save).isSymLink());
    QCOMPARE(openedRows(target), session->table().rows());

    // A write-protected save file stays write-protected.
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(target, readOnly));
    session->enter("40000");
    // (The "user" flags tell what this process may do; as root that is everything.)
    const auto userFlags = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    QCOMPARE(QFile::permissions(target) & ~userFlags, readOnly);
}

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
