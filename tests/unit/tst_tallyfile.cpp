// The tally file: exact bytes, round trip, and files that end early or lie about lengths.
#include <sys/stat.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "io/TallyFile.h"
#include "tally/TallyTable.h"
#include "util/BlockStrings.h"
#include "util/Errors.h"

namespace {

// Writes the value as four little-endian bytes.
QByteArray le32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray text(const QString &s)
{
    // The length is counted in UTF-16 units. Each unit follows, low byte first, so "12345" takes
    // 4+10 bytes.
    QByteArray bytes = le32(static_cast<qint32>(s.size()));
    for (QChar c : s) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Texts are placed back to back with no separator; a whole row is five such texts.
QByteArray row(const QStringList &fields)
{
    QByteArray bytes;
    for (const QString &f : fields)
        bytes += text(f);
    return bytes;
}

} // namespace

class TallyFileTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test.
    void init() { QVERIFY(m_dir.isValid()); }
    void exactBytes();
    void roundTrip();
    void damagedFiles_data();
    void damagedFiles();
    void missingFileGivesNothing();
    void rowsComeInFileOrder();
    void failedSaveIsReported();
    void sharedTextsAreThePlainTexts();

private:
    // Every call writes the same file name, so each call replaces the previous fixture.
    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("t.plz"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }

    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TallyFileTest::exactBytes()
{
    const QByteArray expected = QByteArray::fromHex("01000000"
                                                    "05000000"
                                                    "31003200330034003500"
                                                    "01000000"
                                                    "3100"
                                                    "06000000"
                                                    "310030003000"
                                                    "2c0030003000"
                                                    "00000000"
                                                    "00000000");
    QCOMPARE(expected.size(), 48);
    QCOMPARE(encodeTallyFile({{"12345", "1", "100,00", "", ""}}), expected);
    // An empty table is just a row count of zero.
    QCOMPARE(encodeTallyFile({}), QByteArray(4, '\0'));
}

void TallyFileTest::roundTrip()
{
    const std::vector<TallyRow> rows = {
        {"10115,10117", "4", "80,00", "52.5323", "13.3846"},
        {"20095", "1", "20,00", "", ""},
        {QString::fromUtf16(u"Ö\U0001F600"), "abc", "", "x", ""},
    };
    const QString path = m_dir.filePath(QStringLiteral("round.plz"));
    saveTallyFile(path, rows);
    auto content = openTallyFile(path);
    QVERIFY(content);
    QCOMPARE(content->rows, rows);
    QCOMPARE(content->damage, QString());
    // Saving over an existing file replaces all of it.
    saveTallyFile(path, {});
    content = openTallyFile(path);
    QVERIFY(content);
    QCOMPARE(content->rows.size(), std::size_t(0));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(4, '\0'));
}

void TallyFileTest::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rowsKept");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("unreadBytes");

    // Five one-character texts of 4+2 bytes each make a whole row of 30 bytes.
    const QByteArray one = row({"1", "2", "3", "4", "5"});
    // The reason, in German, says where the file broke off.
    QTest::newRow("empty file") << QByteArray() << 0 << "sie ist leer" << false;
    QTest::newRow("three bytes") << QByteArray(3, '\1') << 0
                                 << "sie ist mit 3 Bytes zu kurz für eine PLZ-Datei" << false;
    // A count of zero reads no rows. The row after it is not damage, but is reported as unread
    // bytes.
    QTest::newRow("zero rows") << le32(0) + one << 0 << QString() << true;
    // A negative count reads as no rows. With nothing after it, there are no unread bytes either.
    QTest::newRow("negative count") << le32(-3) + one << 0 << QString() << true;
    QTest::newRow("negative count alone") << le32(-3) << 0 << QString() << false;
    QTest::newRow("more rows announced")
        << le32(3) + one + one << 2 << "sie endet vor Zeile 3 von 3" << false;
    QTest::newRow("thousands of rows announced") << le32(2000) + one.repeated(1499) << 1499
                                                 << "sie endet vor Zeile 1.500 von 2.000" << false;
    QTest::newRow("ends inside a row")
        << le32(2) + one + one.left(10) << 1 << "sie endet mitten in Zeile 2 von 2" << false;
    // left(2) cuts inside the first length field of row 2.
    QTest::newRow("ends inside a row's length")
        << le32(2) + one + one.left(2) << 1 << "sie endet mitten in Zeile 2 von 2" << false;
    QTest::newRow("negative length")
        << le32(1) + le32(-1) << 0 << "in Zeile 1 von 1 steht eine Textlänge unter null" << false;
    QTest::newRow("negative length of a later text")
        << le32(2) + one + row({"1"}) + le32(-7) + one << 1
        << "in Zeile 2 von 2 steht eine Textlänge unter null" << false;
    // A length far past the remaining two bytes is reported as the row ending early.
    QTest::newRow("length past the end")
        << le32(1) + le32(0x7FFFFFFF) + "ab" << 0 << "sie endet mitten in Zeile 1 von 1" << false;
    // Extra bytes after the last announced row do not count as damage.
    QTest::newRow("bytes after the rows") << le32(1) + one + "junk" << 1 << QString() << true;
    QTest::newRow("whole") << le32(2) + one + one << 2 << QString() << false;
}

void TallyFileTest::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rowsKept);
    QFETCH(QString, error);
    QFETCH(bool, unreadBytes);
    // A damaged but existing file still gives content, with the whole rows before the break.
    const auto content = openTallyFile(write(bytes));
    QVERIFY(content);
    QCOMPARE(content->damage, error);
    QCOMPARE(content->unreadBytes, unreadBytes);
    QCOMPARE(static_cast<int>(content->rows.size()), rowsKept);
    // The rows kept are the file's first ones, whole.
    for (const TallyRow &kept : content->rows)
        QCOMPARE(kept, (TallyRow{"1", "2", "3", "4", "5"}));
}

// Nothing but a regular file is read; only a missing one gives no reason.
void TallyFileTest::missingFileGivesNothing()
{
    // The preset "-" shows that a missing file clears the reason rather than leaving it as it was.
    QString whyNot = QStringLiteral("-");
    QVERIFY(!openTallyFile(m_dir.filePath(QStringLiteral("missing.plz")), &whyNot));
    QCOMPARE(whyNot, QString());
    QVERIFY(!openTallyFile(m_dir.path(), &whyNot)); // a folder
    QVERIFY(!whyNot.isEmpty());
    const QString pipe = m_dir.filePath(QStringLiteral("pipe.plz"));
    // Opening a FIFO for reading blocks until a writer opens it, so it must be turned away before
    // it is opened.
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    whyNot.clear();
    QVERIFY(!openTallyFile(pipe, &whyNot)); // would wait for a writer
    QVERIFY(!whyNot.isEmpty());
}

void TallyFileTest::rowsComeInFileOrder()
{
    const auto content = openTallyFile(
        write(le32(2) + row({"9er", "9", "", "", ""}) + row({"10er", "10", "", "", ""})));
    QVERIFY(content);
    QCOMPARE(content->rows.size(), std::size_t(2));
    QCOMPARE(content->rows[0].PLZ, QStringLiteral("9er"));
}

void TallyFileTest::failedSaveIsReported()
{
    const QString path = m_dir.filePath(QStringLiteral("no/such/folder/t.plz"));
    // The folders in the path do not exist, so the save throws a FileError.
    QVERIFY_THROWS_EXCEPTION(FileError, saveTallyFile(path, {}));
}

// Counts and percentages equal to the previous row's share its texts: over generated files,
// whole and cut anywhere, the rows are those that reading every text afresh gives.
void TallyFileTest::sharedTextsAreThePlainTexts()
{
    QRandomGenerator random(1234);
    const QStringList texts = {"", "1", "2", "10", "12", "1,5", "21", "ä", "2147483647", "-1"};
    const auto pick = [&] { return texts[random.bounded(static_cast<int>(texts.size()))]; };
    int shared = 0;
    for (int file = 0; file < 300; ++file) {
        // 0 to 39 rows per file.
        const int rows = random.bounded(0, 40);
        QByteArray bytes = le32(rows);
        for (int i = 0; i < rows; ++i)
            bytes += row({pick(), pick(), pick(), pick(), pick()});
        // One file in three is cut at a random length from 0 up to its full size.
        if (random.bounded(3) == 0)
            bytes.truncate(random.bounded(static_cast<int>(bytes.size()) + 1));

        // The plain reading: every text read afresh, a row kept only when whole.
        std::vector<TallyRow> plain;
        QString damage;
        QByteArrayView rest(bytes);
        try {
            // A negative count runs no rows. Any FileError stops the reading, and a row is kept
            // only after all five texts are read.
            const qint32 count = readInt32(rest);
            for (qint32 i = 0; i < count; ++i) {
                TallyRow next;
                for (QString *field :
                     {&next.PLZ, &next.Anzahl, &next.Prozent, &next.Lat, &next.Lon})
                    *field = blockreadStrU(rest);
                plain.push_back(next);
            }
        } catch (const FileError &error) {
            damage = error.text();
        }

        const auto content = openTallyFile(write(bytes));
        QVERIFY(content);
        QCOMPARE(content->rows, plain);
        // Damaged exactly when the plain reading broke off, and the reason names the row after
        // the last whole one.
        QCOMPARE(content->damage.isEmpty(), damage.isEmpty());
        // A file shorter than four bytes has no row count to name in the reason.
        if (!damage.isEmpty() && bytes.size() >= 4)
            QVERIFY2(content->damage.contains(QStringLiteral("Zeile %1 von %2")
                                                  .arg(plain.size() + 1)
                                                  .arg(qFromLittleEndian<qint32>(bytes.data()))),
                     qPrintable(content->damage));
        for (std::size_t i = 1; i < content->rows.size(); ++i) {
            const QString &count = content->rows[i].Anzahl;
            // Counts the non-empty counts whose QString storage is the previous row's.
            shared += !count.isEmpty() && count.isSharedWith(content->rows[i - 1].Anzahl);
        }
    }
    // The generated files gave the sharing something to do.
    QVERIFY(shared > 100);
}

QTEST_GUILESS_MAIN(TallyFileTest)
#include "tst_tallyfile.moc"
