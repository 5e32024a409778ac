// The offline map: outlines read from borders.txt, the projection, and the page for a table.
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "geo/Coordinates.h"
#include "geo/MapPages.h"
#include "geo/OfflineMap.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "support/TestFiles.h"

namespace {

// Builds the offline page for rows and outlines with a fixed text argument into a string. Outlines
// default to none.
std::string page(const std::vector<TallyRow> &rows,
                 const std::vector<CountryOutline> &outlines = {})
{
    std::string bytes;
    offlineMapPage(rows, outlinePaths(outlines), {QStringLiteral("17.12.2026")}, bytes);
    return bytes;
}

// Even-odd test over every ring of a country, on the map.
bool inside(const CountryOutline &country, MapPoint point)
{
    bool in = false;
    for (const auto &ring : country.rings) {
        // j trails i by one, starting at the last point, so every edge is tested once, including
        // the closing one from the last point back to the first. A crossing to the right of the
        // point flips the result.
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const MapPoint a = projectToMap(ring[i].lon, ring[i].lat);
            const MapPoint b = projectToMap(ring[j].lon, ring[j].lat);
            // The division is reached only when the edge's ends lie on opposite sides of point.y,
            // so b.y - a.y is never zero there.
            if ((a.y > point.y) != (b.y > point.y) &&
                point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
    }
    return in;
}

// One circle read from the page: its data-info text, its centre and its radius.
struct Drawn
{
    QString info;
    double x;
    double y;
    double r;
};

// Reads the row circles in page order. data-count must be digits and data-names may be absent.
std::vector<Drawn> circles(const std::string &bytes)
{
    static const QRegularExpression circle(
        QStringLiteral("<circle class=\"row\" cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\" "
                       "r=\"([0-9.]+)\" data-count=\"[0-9]+\" data-info=\"([^\"]*)\"( "
                       "data-names=\"[^\"]*\")?/>"));
    std::vector<Drawn> found;
    auto matches = circle.globalMatch(QString::fromStdString(bytes));
    while (matches.hasNext()) {
        const auto match = matches.next();
        found.push_back({match.captured(4), match.captured(1).toDouble(),
                         match.captured(2).toDouble(), match.captured(3).toDouble()});
    }
    return found;
}

} // namespace

class OfflineMapTest : public QObject
{
    Q_OBJECT

private slots:
    void goldenPage()
    {
        // The outlines hold a home country and a non-home one whose id needs escaping. The rows
        // hold a PLZ list, every character that needs escaping with padded and trailing-point
        // coordinates, and a row with no place.
        const std::vector<CountryOutline> outlines{
            {"DEU", true, {{{6, 47.5}, {15, 47.5}, {15, 55}, {6, 55}}}},
            {"<FRA>", false, {{{4, 45}, {7.5, 45}, {7.5, 49}}}},
        };
        const std::vector<TallyRow> rows{
            {"10115,10117", "4", "57,14", "52.5323", "13.3846"},
            {"a\"b\\c<d>&'e\r\nf", "1", "x<", " 47.5 ", "+8."},
            {"20095", "16", "1,00", "53.5494", "10.0059"},
            {"nowhere", "7", "", "", ""},
        };
        QByteArray bytes = QByteArray::fromStdString(page(rows, outlines));
        // The style and the script are the page's resource files as they are; the golden file
        // holds the rest, with "…" in their place.
        for (const char *file : {":/pages/offline-map.css", ":/pages/offline-map.js"}) {
            const QByteArray text = contentOf(QString::fromLatin1(file));
            // The length check makes sure a real resource was read, since an empty text would be
            // contained in any page.
            QVERIFY(text.size() > 1000);
            QVERIFY(bytes.contains(text));
        }
        for (const auto &[open, close] :
             {std::pair{"<style>\n", "</style>"}, std::pair{"<script>\n", "</script>"}}) {
            // If the opening tag is missing, indexOf gives -1 and from becomes strlen(open) - 1,
            // which the next check rejects.
            const qsizetype from = bytes.indexOf(open) + qsizetype(std::strlen(open));
            const qsizetype to = bytes.indexOf(close, from);
            QVERIFY(from >= qsizetype(std::strlen(open)) && to > from);
            bytes.replace(from, to - from, "…\n");
        }
        // After a wanted change: BRIVOLA_WRITE_GOLDEN=1 writes the new page; look at it.
        if (qEnvironmentVariableIsSet("BRIVOLA_WRITE_GOLDEN")) {
            QFile golden(QStringLiteral(BRIVOLA_TEST_DATA "/offline-map-golden.htm"));
            QVERIFY(golden.open(QIODevice::WriteOnly));
            golden.write(bytes);
        }
        QCOMPARE(bytes, contentOf(QStringLiteral(BRIVOLA_TEST_DATA "/offline-map-golden.htm")));
    }

    void circlesByCount()
    {
        const std::vector<TallyRow> rows{
            {"small", "1", "", "50", "10"},   {"large", "100", "", "51", "11"},
            {"middle", "25", "", "52", "12"}, {"no whole number", "2.5", "", "50", "10"},
            {"zero", "0", "", "50", "10"},    {"below zero", "-4", "", "50", "10"},
            {"no place", "9", "", "", "10"},  {"no number", "9", "", "50", "1O"},
        };
        const std::vector<Drawn> drawn = circles(page(rows));
        // Only three rows are drawn. 2.5 is no whole count, 0 and -4 are not above zero, one row
        // has no latitude, and "1O" holds a letter O and is no number.
        QCOMPARE(drawn.size(), std::size_t(3));
        // Largest first, so that small ones stay on top; area in proportion to the count.
        QCOMPARE(drawn[0].info, QStringLiteral("large - 100 x -  %"));
        QCOMPARE(drawn[1].info, QStringLiteral("middle - 25 x -  %"));
        QCOMPARE(drawn[2].info, QStringLiteral("small - 1 x -  %"));
        // The radius follows the square root of the count: 100 gives 48, 25 gives 48 × 0.5 = 24,
        // and 1 gives 48 × 0.1 = 4.8.
        QCOMPARE(drawn[0].r, 48.0);
        QCOMPARE(drawn[1].r, 24.0);
        QCOMPARE(drawn[2].r, 4.8);
        const MapPoint small = projectToMap(10, 50);
        // The circle's centre must lie within 0.05 of the projected place in both directions.
        QVERIFY(std::abs(drawn[2].x - small.x) <= 0.05 && std::abs(drawn[2].y - small.y) <= 0.05);
        // Without rows nothing is drawn, in the legend neither.
        QVERIFY(page({}).find("<circle") == std::string::npos);
        // The legend counts every whole count above 0, with or without a place, and says how
        // many the map leaves out.
        QVERIFY(page(rows).find("<tspan>126 von 144 Einträgen </tspan><tspan x=\"12\" "
                                "dy=\"17.0\">auf der Karte </tspan><tspan x=\"12\" "
                                "dy=\"17.0\">– 18 ohne Koordinaten</tspan>") != std::string::npos);
    }

    // However many places, the circles of the whole map cover little of the home countries:
    // the scale follows the number of entries, not only the largest count.
    void circlesLeaveTheLandVisible_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<int>("largestCount");
        QTest::newRow("one place") << 1 << 1;
        QTest::newRow("fifty") << 50 << 3;
        QTest::newRow("five thousand, one large") << 5000 << 400;
        QTest::newRow("twenty thousand") << 20000 << 2;
    }
    void circlesLeaveTheLandVisible()
    {
        QFETCH(int, places);
        QFETCH(int, largestCount);
        // Seeding with the number of places makes each data row draw the same table every run.
        std::mt19937 random(static_cast<unsigned>(places));
        std::vector<TallyRow> rows;
        for (int i = 0; i < places; ++i) {
            // Places are spread over latitudes 46.5 to 54.5 and longitudes 6.5 to 16.5, each
            // written with four decimals.
            const int count = i == 0 ? largestCount : std::uniform_int_distribution<>(1, 3)(random);
            rows.push_back(
                {QString::number(i), QString::number(count), "",
                 QString::number(std::uniform_real_distribution<>(46.5, 54.5)(random), 'f', 4),
                 QString::number(std::uniform_real_distribution<>(6.5, 16.5)(random), 'f', 4)});
        }
        const std::vector<Drawn> drawn = circles(page(rows));
        // Every place must give a circle, however many there are.
        QCOMPARE(drawn.size(), std::size_t(places));
        double area = 0;
        for (const Drawn &circle : drawn) {
            // Radii stay between 2 and 48, so no circle vanishes and none grows past the size of a
            // single place.
            QVERIFY(circle.r <= 48);
            QVERIFY(circle.r >= 2);
            area += std::numbers::pi * circle.r * circle.r;
        }
        // A quarter of Germany, Austria and Switzerland on the map, with the smallest circles'
        // room on top.
        QVERIFY2(area <= 307900 / 4 + places * std::numbers::pi * 4,
                 qPrintable(QString::number(area)));
        // One place alone is a circle that is easily seen.
        if (places == 1)
            QCOMPARE(drawn[0].r, 48.0);
    }

    // Each place carries the names of its codes, from the country file whose coordinates are
    // the row's; codes of one name are listed together.
    void placesAreNamed()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("program"));
        const auto write = [&](const char *name, const QByteArray &bytes) {
            QFile file(dir.filePath(QStringLiteral("program/") + QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // The lines are Latin-1: byte 0xFC appears as ü in the expected names. Two Berlin codes
        // share a name and coordinates, and a third code has the same coordinates but another
        // name.
        write("de.txt", "1\tBE\tBerlin\tBerlin\t52.5323\t13.3846\tBerlin\t10115\n"
                        "2\tBE\tBerlin\tBerlin\t52.5323\t13.3846\tBerlin\t10117\n"
                        "3\tBE\tMitte\tMitte\t52.5323\t13.3846\tBerlin\t10119\n"
                        "4\tBY\tM\xfcnchen\tM\xfcnchen\t48.1374\t11.5755\tBayern\t80331\n");
        write("at.txt", "1\t09\tWien\tWien\t48.2085\t16.3721\tWien\t1010\n");
        // Code 1010 is in both at.txt and ch.txt, with different coordinates, so only the row's
        // coordinates decide between them.
        write("ch.txt", "1\tZH\tZ\xfcrich\tZ\xfcrich\t47.3717\t8.5423\tZ\xfcrich\t1010\n");
        MapPages pages(dir.filePath("program/"));
        const std::vector<TallyRow> rows{
            {"10115,10117,10119", "3", "", "52.5323", "13.3846"},
            {"80331", "2", "", "48.1374", "11.5755"},
            {"1010", "1", "", "47.3717", "8.5423"}, // the Swiss code, not the Austrian one
            {"80331", "1", "", "50.0", "10.0"},     // elsewhere: no name
            {"99999", "1", "", "52.5323", "13.3846"},
        };
        // Codes of one name are joined with a comma, and names with a semicolon. A code at other
        // coordinates, or an unknown code, gives an empty text.
        for (const auto &[row, names] : std::vector<std::pair<TallyRow, QString>>{
                 {rows[0], "10115, 10117 Berlin; 10119 Mitte"},
                 {rows[1], "80331 München"},
                 {rows[2], "1010 Zürich"},
                 {rows[3], ""},
                 {rows[4], ""}})
            QCOMPARE(pages.placeNames(row), names);
        const auto path = pages.writeOfflineMap(rows, dir.filePath("data/"), {"1.1.2027"});
        // A missing data folder is not created; the write gives nothing.
        QVERIFY(!path); // no data folder yet
        QVERIFY(QDir(dir.path()).mkpath("data"));
        const auto written = pages.writeOfflineMap(rows, dir.filePath("data/"), {"1.1.2027"});
        QVERIFY(written);
        // The written page carries the same names in the circle's data-names attribute.
        QVERIFY(contentOf(*written).contains(
            QString("data-names=\"10115, 10117 Berlin; 10119 Mitte\"").toUtf8()));
    }

    void hostileTextsStayText()
    {
        const std::vector<TallyRow> rows{
            {"</script><script>alert(1)</script>", "3", "<b>", "50", "10"},
            {"\" onmouseover=\"alert(2)", "2", "'", "51", "11"},
            {"<img src=x onerror=alert(3)>", "1", "&amp;", "52", "12"},
        };
        // The outline's id carries markup as well, so escaping must cover outline ids as well as
        // row texts.
        const std::string bytes = page(rows, {{"<svg onload=alert(4)>", true, {}}});
        for (const char *hostile : {"<script>alert", "onmouseover=\"alert", "<img", "onload="})
            QVERIFY2(bytes.find(hostile) == std::string::npos, hostile);
        // Exactly the page's own script; nothing of the table inside it.
        QCOMPARE(QString::fromStdString(bytes).count(QStringLiteral("<script>")), 1);
        const auto drawn = circles(bytes);
        // Every part of the info text is escaped, the Prozent column's <b> as well.
        QCOMPARE(drawn[0].info,
                 QStringLiteral(
                     "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt; - 3 x - &lt;b&gt; %"));
        // The page asks for nothing: no address, no file beside it.
        const std::string plain = page({{"10115", "1", "100,00", "52.5", "13.4"}},
                                       {{"DEU", true, {{{6, 47.5}, {15, 47.5}, {15, 55}}}}});
        // None of these markers of an outside reference may appear in the page, so it loads
        // nothing over the network or from disk.
        for (const char *reference : {" src=", " href=", "url(", "http://", "https://", "@import"})
            QVERIFY2(plain.find(reference) == std::string::npos, reference);
    }

    void projectionPlacesCities()
    {
        const MapPoint berlin = projectToMap(13.40, 52.52);
        const MapPoint wien = projectToMap(16.37, 48.21);
        const MapPoint zuerich = projectToMap(8.54, 47.37);
        const MapPoint vaduz = projectToMap(9.52, 47.14);
        for (const MapPoint city : {berlin, wien, zuerich, vaduz}) {
            QVERIFY(city.x > 0 && city.x < mapWidth);
            QVERIFY(city.y > 0 && city.y < mapHeight);
        }
        // x grows to the east and y to the south: Wien is east of Berlin, and Berlin lies north of
        // the two Alpine cities.
        QVERIFY(wien.x > berlin.x && berlin.x > vaduz.x && vaduz.x > zuerich.x);
        QVERIFY(berlin.y < wien.y && wien.y < zuerich.y && zuerich.y < vaduz.y);
        // A conic projection: meridians converge to the north, so a parallel bends.
        QVERIFY(projectToMap(10.5, 50).y > projectToMap(5.5, 50).y);

        QFile file(QStringLiteral(BRIVOLA_BORDERS_FILE));
        if (!file.open(QIODevice::ReadOnly))
            QSKIP("no borders.txt in the build folder (run npm ci and build)");
        const std::vector<CountryOutline> outlines = readOutlines(file.readAll());
        // An id that is not found gives an empty outline, and inside() is false for it.
        const auto country = [&](const char *id) {
            for (const CountryOutline &outline : outlines) {
                if (outline.id == QLatin1String(id))
                    return outline;
            }
            return CountryOutline();
        };
        // The cities must fall inside their own outlines and outside the neighbour's.
        QVERIFY(inside(country("DEU"), berlin));
        QVERIFY(inside(country("AUT"), wien));
        QVERIFY(inside(country("CHE"), zuerich));
        QVERIFY(inside(country("LIE"), vaduz));
        QVERIFY(!inside(country("DEU"), wien));
        QVERIFY(!inside(country("CHE"), vaduz));
    }

    // The coordinate reader against Qt's own conversion of the same texts.
    void decimalValueMatchesQt()
    {
        std::mt19937 random(11);
        // The alphabet is ten digits followed by the point, the plus, the minus, a space and an x.
        // pick runs from 0 to 100, so 21 picks in 101 take one of the last five.
        const QString alphabet = QStringLiteral("0123456789.+- x");
        for (int round = 0; round < 100000; ++round) {
            QString text;
            // Every tenth text may be up to 70 characters, which tests long digit runs.
            const int length =
                std::uniform_int_distribution<>(0, round % 10 == 0 ? 70 : 12)(random);
            for (int i = 0; i < length; ++i) {
                const int pick = std::uniform_int_distribution<>(0, 100)(random);
                text += pick < 80 ? alphabet[pick % 10] : alphabet[10 + pick % 5];
            }
            const auto value = decimalValue(text);
            // decimalValue must give a value exactly for the texts that isDecimalNumber accepts,
            // and that value must match Qt's conversion of the text without its blanks.
            QCOMPARE(value.has_value(), isDecimalNumber(text));
            if (value)
                QCOMPARE(*value, text.trimmed().toDouble());
        }
    }

    // The map pages keep the outlines between pages; its pages must be those made afresh, also
    // after borders.txt has changed.
    void keptOutlinesMatchFreshOnes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakePlatform platform;
        platform.dataFolder = dir.filePath("data");
        TallySession session(dir.filePath("program/"), platform);
        MapPages pages(session.programFolder());
        // The program folder is made only after the session and the MapPages exist, so the files
        // they read appear while both are alive.
        QDir(dir.path()).mkpath("program");
        std::mt19937 random(3);
        const auto coordinate = [&](double low, double high) {
            return QString::number(std::uniform_real_distribution<>(low, high)(random), 'f', 4);
        };
        for (int round = 0; round < 40; ++round) {
            QByteArray borders;
            // Each round writes 0 to 3 countries. Each country has two rings of 3 to 7 points, and
            // the home flag alternates between 1 and 0.
            const int countries = std::uniform_int_distribution<>(0, 3)(random);
            for (int c = 0; c < countries; ++c) {
                borders +=
                    "country C" + QByteArray::number(c) + ' ' + QByteArray::number(c % 2) + " x\n";
                for (int r = 0; r < 2; ++r) {
                    borders += "ring";
                    for (int p = 0; p < 3 + round % 5; ++p)
                        borders += ' ' + coordinate(4, 19).toLatin1() + ' ' +
                                   coordinate(45, 55).toLatin1();
                    borders += '\n';
                }
            }
            // Every seventh round removes borders.txt. The text is then cleared, so the fresh page
            // is built without outlines, as the kept one must be too.
            if (round % 7 != 6) {
                QFile file(dir.filePath("program/borders.txt"));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(borders);
            } else {
                QFile::remove(dir.filePath("program/borders.txt"));
                borders.clear();
            }
            // The country files change too, now and then: their names must follow.
            if (round % 3 == 0) {
                QFile file(dir.filePath("program/de.txt"));
                QVERIFY(file.open(QIODevice::WriteOnly));
                // Codes are 0, 2, 4 up to below round, all at 50/10, and the names change with the
                // round, so a kept name from an earlier version would show.
                for (int code = 0; code < round; code += 2)
                    file.write("1\tBE\tOrt" + QByteArray::number(round + code / 4) +
                               "\tx\t50.0000\t10.0000\tLand\t" + QByteArray::number(code) + '\n');
                file.close();
                // A new file time for every version, as any real change brings.
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(round),
                                         QFileDevice::FileModificationTime));
            }
            // The table is refilled each round: even rows lie at 50/10, where de.txt puts its
            // codes, and every third row holds two codes.
            session.model().removeAllRows();
            for (int row = 0; row < round; ++row) {
                // Every other row lies where the country file puts its codes.
                const bool known = row % 2 == 0;
                session.model().appendRow(
                    {row % 3 == 0 ? QString::number(row) + u',' + QString::number(row + 2)
                                  : QString::number(row),
                     QString::number(1 + row % 9), "", known ? "50.0000" : coordinate(46, 55),
                     known ? "10.0000" : coordinate(5, 17)});
            }
            // Each table is written twice, so the second page is made from state kept by the
            // first.
            for (int again = 0; again < 2; ++again) {
                const auto path =
                    pages.writeOfflineMap(session.table().rows(), session.GetProgramDir(true),
                                          {QStringLiteral("1.1.2027")});
                QVERIFY(path);
                std::string fresh;
                // The fresh page is built from a new MapPages and from the borders text just
                // written, with nothing kept from earlier rounds.
                MapPages freshPages(session.programFolder());
                offlineMapPage(session.table().rows(), outlinePaths(readOutlines(borders)),
                               {QStringLiteral("1.1.2027")}, fresh, nullptr,
                               [&](const TallyRow &row) { return freshPages.placeNames(row); });
                QCOMPARE(contentOf(*path), QByteArray::fromStdString(fresh));
            }
        }
    }

    // Pages made with the places of earlier pages against pages made afresh, over tables that
    // change between pages as a tally does: rows counted, moved, added, removed, given other
    // places or texts that are no places.
    void keptPlacesMatchFreshOnes()
    {
        std::mt19937 random(8);
        const auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<>(low, high)(random);
        };
        // The latitudes include padded, signed and negative numbers, texts that are no number, and
        // an empty text.
        const QStringList latitudes = {"47.1", "50.1109", " 52.5 ", "+48", "-1", "x", "", "89.5"};
        std::vector<TallyRow> rows;
        // places lives across all 2000 rounds, so every kept page is made from places left by
        // earlier tables.
        PlaceCache places;
        for (int round = 0; round < 2000; ++round) {
            // Each round makes one change: it adds a row, removes one, swaps one with the last
            // row, gives one another latitude, or gives one another count.
            switch (pick(0, 4)) {
            case 0:
                rows.push_back({QString::number(round), QString::number(pick(-2, 50)), "1,00",
                                latitudes[pick(0, latitudes.size() - 1)],
                                QString::number(5 + pick(0, 120) / 10.0)});
                break;
            case 1:
                if (!rows.empty())
                    rows.erase(rows.begin() + pick(0, static_cast<int>(rows.size()) - 1));
                break;
            case 2:
                if (rows.size() > 1)
                    std::swap(
                        rows[static_cast<std::size_t>(pick(0, static_cast<int>(rows.size()) - 1))],
                        rows.back());
                break;
            case 3:
                if (!rows.empty())
                    rows[static_cast<std::size_t>(pick(0, static_cast<int>(rows.size()) - 1))].Lat =
                        latitudes[pick(0, latitudes.size() - 1)];
                break;
            default:
                if (!rows.empty())
                    rows[static_cast<std::size_t>(pick(0, static_cast<int>(rows.size()) - 1))]
                        .Anzahl = QString::number(pick(0, 99));
            }
            std::string kept;
            std::string fresh;
            // The kept page uses the cache, while the fresh one is made without it; they must be
            // equal in every round. A failure reports the round number.
            offlineMapPage(rows, {}, {}, kept, &places);
            offlineMapPage(rows, {}, {}, fresh);
            QVERIFY2(kept == fresh, qPrintable(QString::number(round)));
        }
    }

    void outlinesRead()
    {
        const QByteArray text = "# a comment\n"
                                "ring 1 2 3 4 5 6\n" // before any country: no owner
                                "country DEU 1 Germany\n"
                                "ring 6.0000 47.5000 15 47.5 15 55\n"
                                "ring 1 2 3\n"        // a pair short
                                "ring 1 2 3 4 x 6\n"  // no number
                                "ring 1 2 3 4 5 95\n" // no latitude
                                "country  FRA 0  France\r\n"
                                "ring 4 45 7.5 45 7.5 49 4 49\r\n";
        const std::vector<CountryOutline> outlines = readOutlines(text);
        // Only rings after a country line belong to it, and the ring before DEU is dropped.
        QCOMPARE(outlines.size(), std::size_t(2));
        QCOMPARE(outlines[0].id, QStringLiteral("DEU"));
        QVERIFY(outlines[0].home);
        // DEU keeps only its first ring, whose six numbers give three points; the three bad rings
        // after it are dropped.
        QCOMPARE(outlines[0].rings.size(), std::size_t(1));
        QCOMPARE(outlines[0].rings[0].size(), std::size_t(3));
        QCOMPARE(outlines[0].rings[0][1].lon, 15.0);
        // Doubled blanks and CR LF line ends are accepted, and a home flag of 0 marks a country as
        // not home.
        QCOMPARE(outlines[1].id, QStringLiteral("FRA"));
        QVERIFY(!outlines[1].home);
        QCOMPARE(outlines[1].rings[0].size(), std::size_t(4));
        // Empty text gives no outlines.
        QVERIFY(readOutlines("").empty());
    }
};

QTEST_GUILESS_MAIN(OfflineMapTest)
#include "tst_offlinemap.moc"
