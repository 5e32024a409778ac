// Where the program keeps its files: the program folder and the application data folder.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "util/AppFolders.h"
#include "util/Errors.h"

class AppFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    // programFolder is expected to keep the path up to and including its last slash and drop the
    // executable's name; at the root this leaves "/", not an empty string.
    void programFolderEndsInSlash()
    {
        QCOMPARE(programFolder("/opt/brivola/bin/brivola"), QStringLiteral("/opt/brivola/bin/"));
        QCOMPARE(programFolder("/brivola"), QStringLiteral("/"));
    }

    // Each row gives applicationDataFolder an optional user folder and "/prog/" as the program
    // folder. A trailing slash on the user folder must not double, an empty one yields a relative
    // path, and an absent one falls back to the program folder exactly as passed.
    void dataFolder_data()
    {
        QTest::addColumn<bool>("located");
        QTest::addColumn<QString>("userFolder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << true << "/home/u/.local/share"
                               << "/home/u/.local/share/Quarnet/Brivola/";
        QTest::newRow("trailing slash kept single") << true << "/home/u/.local/share/"
                                                    << "/home/u/.local/share/Quarnet/Brivola/";
        QTest::newRow("empty gives a relative folder") << true << ""
                                                       << "Quarnet/Brivola/";
        QTest::newRow("not located gives the program folder") << false << ""
                                                              << "/prog/";
    }

    void dataFolder()
    {
        QFETCH(bool, located);
        QFETCH(QString, userFolder);
        QFETCH(QString, expected);
        // Without located, the row's userFolder is ignored and nullopt is passed.
        const auto folder = located ? std::optional(userFolder) : std::nullopt;
        // The last argument false keeps the call from creating anything, so these made-up paths
        // never touch the disk.
        QCOMPARE(applicationDataFolder(folder, "/prog/", false), expected);
    }

    // The same path comes back whether or not creation is asked for; only after the call with true
    // must the folder, two levels below the temporary one, exist. QTemporaryDir removes it all
    // when the test ends.
    void createMakesMissingFoldersOnlyWhenAsked()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString expected = dir.path() + "/Quarnet/Brivola/";
        QCOMPARE(applicationDataFolder(dir.path(), "/prog/", false), expected);
        QVERIFY(!QDir(expected).exists());
        QCOMPARE(applicationDataFolder(dir.path(), "/prog/", true), expected);
        QVERIFY(QDir(expected).exists());
    }

    // No full stop is added after one that is already there, after a blank or after a quote; a
    // slash still gets one, and empty text stays empty.
    void standardErrorTextAddsFullStop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Read beyond end of file"
                               << "Read beyond end of file.";
        QTest::newRow("ends in full stop") << "Done."
                                           << "Done.";
        QTest::newRow("ends in blank") << "Done "
                                       << "Done ";
        QTest::newRow("ends in slash") << "a/"
                                       << "a/.";
        QTest::newRow("ends in quote") << "''x''"
                                       << "''x''";
        QTest::newRow("empty") << ""
                               << "";
    }

    void standardErrorTextAddsFullStop()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(standardErrorText(text), shown);
    }
};

QTEST_GUILESS_MAIN(AppFoldersTest)
#include "tst_appfolders.moc"
