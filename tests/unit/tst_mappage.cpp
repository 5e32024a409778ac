// The map page: its exact bytes, which rows give markers, the escapes, the script address, and
// the files a click writes.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "geo/Coordinates.h"
#include "geo/MapPage.h"
#include "geo/MapPages.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "support/TestFiles.h"

namespace {

// Splits the page at LF and drops the empty piece after the final CR LF. Any line without its CR
// stops the test. The CRs are removed so that lines compare as plain text.
QByteArrayList pageLines(const std::vector<TallyRow> &rows)
{
    QByteArrayList lines = mapPage(rows, MapSettings()).split('\n');
    lines.removeLast(); // after the last CR LF
    for (QByteArray &line : lines) {
        if (!line.endsWith('\r'))
            qFatal("a line without CR LF");
        line.chop(1);
    }
    return lines;
}

// Counts the lines that begin with a prefix; the tests use it to count marker, info window and
// centring statements.
int linesStartingWith(const QByteArrayList &lines, const QByteArray &start)
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const QByteArray &line) { return line.startsWith(start); }));
}

} // namespace

class MapPageTest : public QObject
{
    Q_OBJECT

private slots:
    void goldenPage()
    {
        // The rows cover a plain marker, a PLZ list, every character that needs escaping with
        // padded and trailing-point coordinates, and a last row with no longitude.
        const std::vector<TallyRow> rows{
            {"55555", "4", "57,14", "", ""},
            {"10115,10117", "3", "42,86", "52.5323", "13.3846"},
            {"a\"b\\c<d>&'e\r\nf", "1<", "x", " -47.5 ", "+8."},
            {"20095", "2", "1,00", "53.5", ""},
        };
        QCOMPARE(mapPage(rows, MapSettings()),
                 contentOf(QStringLiteral(BRIVOLA_TEST_DATA "/map-page-golden.htm")));
    }

    void whichRowsGiveMarkers()
    {
        // An empty table: head and tail only.
        QCOMPARE(pageLines({}).size(), 34 + 7);
        // Row 0 without coordinates, then two with: marker1 centres, marker2 does not.
        const QByteArrayList lines = pageLines({{"a", "1", "", "", ""},
                                                {"b", "1", "", "1.5", "2"},
                                                {"c", "1", "", "3", "4"},
                                                {"d", "1", "", "5", ""}});
        // Markers are numbered by row position, so row 0, which has no coordinates, leaves no
        // marker0. Row d has a latitude but an empty longitude, so there is no marker3.
        QCOMPARE(linesStartingWith(lines, "     var marker0"), 0);
        QCOMPARE(linesStartingWith(lines, "     var marker1 = "), 1);
        QCOMPARE(linesStartingWith(lines, "     var iw2 = "), 1);
        QCOMPARE(linesStartingWith(lines, "     var marker3"), 0);
        QCOMPARE(linesStartingWith(lines, "            map.setCenter(myLatlng);"), 1);
        // Index 34 is the first line after the head. It holds row 1's LatLng, so the centring line
        // follows at 35.
        QCOMPARE(lines[35], QByteArray("            map.setCenter(myLatlng);"));
        // The first marker takes 16 lines: LatLng, centring and 14 marker lines. The second takes
        // 15, because it is not centred.
        QCOMPARE(lines.size(), 34 + 16 + 15 + 7);
    }

    // The page is built byte by byte for speed; a plain build from whole lines of text, encoded
    // once, must give the same bytes for any table.
    void pageMatchesPlainBuild()
    {
        // The reference escaping works one character at a time. It uses HTML entities for &, <, >,
        // the double quote and the apostrophe, and JavaScript escapes for backslash, CR and LF.
        // Because each character is replaced only once, a backslash becomes exactly two.
        const auto escaped = [](const QString &text) {
            QString out;
            for (const QChar c : text) {
                static const QHash<QChar, QString> escapes{
                    {u'&', "&amp;"},  {u'<', "&lt;"},  {u'>', "&gt;"}, {u'"', "&quot;"},
                    {u'\'', "&#39;"}, {u'\\', "\\\\"}, {u'\r', "\\r"}, {u'\n', "\\n"}};
                out += escapes.value(c, QString(c));
            }
            return out;
        };
        const auto plainPage = [&](const std::vector<TallyRow> &rows) {
            // Head and tail come from the page of an empty table: its first 34 lines are the head
            // and the rest the tail. The marker lines of the rows go in between.
            QStringList lines = QString::fromUtf8(mapPage({}, MapSettings())).split("\r\n");
            lines.removeLast();
            const QStringList tail = lines.mid(34);
            lines = lines.mid(0, 34);
            // Only the first row that has both coordinates centres the map.
            bool centred = false;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const TallyRow &r = rows[i];
                // Rows without two decimal numbers are skipped but still use up their index, so
                // marker and iw numbers keep following row positions.
                if (!isDecimalNumber(r.Lat) || !isDecimalNumber(r.Lon))
                    continue;
                const QString n = QString::number(i);
                // Lat and Lon go in without escaping; only texts that isDecimalNumber admits get
                // this far.
                lines << "            var myLatlng = new google.maps.LatLng(" + r.Lat + ", " +
                             r.Lon + " )";
                if (!centred)
                    lines << "            map.setCenter(myLatlng);";
                centred = true;
                lines << "     var marker" + n + " = new MarkerWithLabel({"
                      << "                map: map,"
                      << "                position: myLatlng,"
                      << "       draggable: false,"
                      << "       raiseOnDrag: false,"
                      << "       labelContent: \"" + escaped(r.Anzahl) + "\","
                      << "       labelAnchor: new google.maps.Point(22, 0),"
                      << "       labelClass: \"labels\","
                      << "       labelStyle: {opacity: 0.75}"
                      << "     });"
                      << "     var iw" + n + " = new google.maps.InfoWindow({"
                      << "       content: \"" +
                             escaped(r.PLZ + " - " + r.Anzahl + " x - " + r.Prozent + " %") + "\""
                      << "     });"
                      << "     google.maps.event.addListener(marker" + n +
                             ", \"click\", function (e) { iw" + n + ".open(map, this); });";
            }
            // Lines are joined with CR LF, closed by one more CR LF, and the whole page is encoded
            // to UTF-8 once.
            return (lines + tail).join("\r\n").append("\r\n").toUtf8();
        };
        // A fixed seed makes every round repeat, so a failing table can be found again.
        QRandomGenerator random(2026);
        // The alphabet holds coordinate characters, the characters that need escaping, non-ASCII
        // letters and an emoji of two UTF-16 units. Indexing picks single units, so texts can hold
        // a lone half of that pair, and both builds must encode it alike.
        const QString alphabet = QString::fromUtf16(u"0123456789.,- +abcXYZ&<>\"'\\\r\näöüß€") +
                                 QString::fromUtf16(u"\U0001F600");
        const auto text = [&](int longest) {
            QString t;
            // bounded excludes its upper end, so text(12) gives 0 to 11 characters.
            for (int n = random.bounded(0, longest); n > 0; --n)
                t += alphabet[random.bounded(0, int(alphabet.size()))];
            return t;
        };
        const auto coordinate = [&] {
            // One coordinate in four is random text; the others are numbers from -90 up to 90 with
            // four decimals.
            return random.bounded(0, 4) == 0 ? text(6)
                                             : QString::number(random.bounded(180.0) - 90, 'f', 4);
        };
        for (int round = 0; round < 300; ++round) {
            std::vector<TallyRow> rows;
            // Between 0 and 11 rows per round.
            for (int i = random.bounded(0, 12); i > 0; --i)
                rows.push_back(TallyRow{text(12), text(4), text(6), coordinate(), coordinate()});
            QCOMPARE(mapPage(rows, MapSettings()), plainPage(rows));
        }
    }

    // The rows fix the accepted form: spaces around the number, one optional sign, digits with at
    // most one point, and at least one digit. A comma, an exponent, a tab, a blank after the sign
    // or any other character makes the text no number.
    void decimalNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        const auto row = [](const char *text, bool isNumber) {
            QTest::newRow(text) << QString::fromUtf8(text) << isNumber;
        };
        row("52.5323", true);
        row("  -8.25 ", true);
        row("+47", true);
        row("5.", true);
        row(".5", true);
        row("", false);
        row(" ", false);
        row(".", false);
        row("-", false);
        row("1.2.3", false);
        row("52,5", false);
        row("1e5", false);
        row("- 5", false);
        row("\t5", false);
        // A text that would close the LatLng call and start another statement must be refused,
        // because coordinates go into the script unescaped.
        row("5);alert(1", false);
    }

    void decimalNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QCOMPARE(isDecimalNumber(text), isNumber);
    }

    // The host is used only as a plain name with an optional port. A host with a path, quotes or
    // markup, and an empty host, fall back to the standard address. A key is appended as &key=
    // only when it holds no quote, and otherwise it is dropped.
    void scriptAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("address");
        const QString standard = "https://maps.googleapis.com/maps/api/js?sensor=false&region=DE";
        QTest::newRow("defaults") << "maps.googleapis.com"
                                  << "" << standard;
        QTest::newRow("own host with port")
            << "maps.example.org:8443"
            << ""
            << "https://maps.example.org:8443/maps/api/js?sensor=false&region=DE";
        QTest::newRow("key") << "maps.googleapis.com"
                             << "AIza_x-1" << standard + "&key=AIza_x-1";
        QTest::newRow("host with a path") << "evil.example/x?"
                                          << "" << standard;
        QTest::newRow("host breaking out") << "a\"></script><script>"
                                           << "" << standard;
        QTest::newRow("empty host") << ""
                                    << "" << standard;
        QTest::newRow("key with a quote") << "maps.googleapis.com"
                                          << "k\"" << standard;
    }

    void scriptAddress()
    {
        QFETCH(QString, host);
        QFETCH(QString, key);
        QFETCH(QString, address);
        QCOMPARE(mapScriptAddress({host, key}), address);
    }

    // A click copies markerwithlabel.js from the program folder into Quarnet/Brivola under the
    // data folder and writes temp1.htm beside it. The call returns the page's path.
    void clickWritesBothFiles()
    {
        QTemporaryDir dir;
        FakePlatform platform;
        platform.dataFolder = dir.filePath("data");
        QDir().mkpath(dir.filePath("program"));
        QFile script(dir.filePath("program/markerwithlabel.js"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QByteArray(10000, 'm'));
        script.close();
        TallySession session(dir.filePath("program/"), platform);
        MapPages pages(session.programFolder());
        const auto write = [&] {
            return pages.writeMapPage(session.table().rows(), session.GetProgramDir(true),
                                      MapSettings());
        };
        // One entered code gives the table a row, so the page has content to compare.
        session.enter("10115");
        const auto page = write();
        QCOMPARE(page, std::optional(dir.filePath("data/Quarnet/Brivola/temp1.htm")));
        QCOMPARE(contentOf(dir.filePath("data/Quarnet/Brivola/markerwithlabel.js")),
                 QByteArray(10000, 'm'));
        // The written file must be byte for byte the page that mapPage builds for the same rows.
        QCOMPARE(contentOf(*page), mapPage(session.table().rows(), MapSettings()));

        // A second click replaces both with the table as it is then.
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("v2");
        script.close();
        session.enter("20095");
        write();
        QCOMPARE(contentOf(dir.filePath("data/Quarnet/Brivola/markerwithlabel.js")),
                 QByteArray("v2"));
        QCOMPARE(contentOf(*page), mapPage(session.table().rows(), MapSettings()));

        // No script in the program folder: the page is still written; the old copy stays.
        QFile::remove(script.fileName());
        QVERIFY(write().has_value());
        QCOMPARE(contentOf(dir.filePath("data/Quarnet/Brivola/markerwithlabel.js")),
                 QByteArray("v2"));

        // A page that cannot be created: nothing to open, nothing said.
        QFile::remove(*page);
        // A folder in the page's place makes the page impossible to create. write() must then give
        // nullopt without throwing, because an exception here would fail the test.
        QVERIFY(QDir().mkpath(*page));
        QCOMPARE(write(), std::nullopt);
        // The folder is removed so that the following writes can create the page again.
        QVERIFY(QDir().rmdir(*page));

        // A write that fails is the I/O error of the standard box, then the file and the
        // reason; the old page stays whole.
        QVERIFY(write().has_value());
        const QByteArray before = contentOf(*page);
        session.enter("30000");
        QString error;
        try {
            // While fullDisk is in scope, files are limited to 100 bytes, and the expected message
            // shows the page write then fails with EFBIG.
            const FileSizeLimit fullDisk(100);
            write();
        } catch (const FileError &failure) {
            error = failure.text();
        }
        QVERIFY2(error.startsWith(QStringLiteral("I/O error %1. Die Datei %2 konnte nicht "
                                                 "geschrieben werden: ")
                                      .arg(EFBIG)
                                      .arg(*page)),
                 qPrintable(error));
        // The page still holds what it held before 30000 was entered, so a failed write leaves no
        // shortened page behind.
        QCOMPARE(contentOf(*page), before);

        // A script copy that fails keeps the old copy and writes no page to open.
        QVERIFY(script.open(QIODevice::WriteOnly));
        // 1000 bytes is above the 100-byte limit below, so the copy fails.
        script.write(QByteArray(1000, 'n'));
        script.close();
        const QString copy = dir.filePath("data/Quarnet/Brivola/markerwithlabel.js");
        error.clear();
        try {
            const FileSizeLimit fullDisk(100);
            write();
        } catch (const FileError &failure) {
            error = failure.text();
        }
        QVERIFY2(error.contains(copy), qPrintable(error));
        QCOMPARE(contentOf(copy), QByteArray("v2"));
        // The page again keeps its earlier bytes, although the table gained a row since they were
        // written.
        QCOMPARE(contentOf(*page), before);
    }
};

QTEST_GUILESS_MAIN(MapPageTest)
#include "tst_mappage.moc"
