// The offline map's regions, the rings around the Standort and the legend's count of what the
// map shows.
#include <cmath>

#include <QRegularExpression>
#include <QTest>

#include "geo/OfflineMap.h"

namespace {

std::string page(const std::vector<TallyRow> &rows, const OutlinePaths &outlines = {},
                 std::optional<MapStandort> standort = std::nullopt)
{
    OfflineMapTexts texts{QStringLiteral("17.12.2026")};
    texts.standort = standort;
    std::string bytes;
    offlineMapPage(rows, outlines, texts, bytes);
    return bytes;
}

// The text of an element as the browser reads it: its markup taken away.
QString textOf(const std::string &bytes, const QString &start, const QString &end)
{
    const QString all = QString::fromStdString(bytes);
    const qsizetype from = all.indexOf(start);
    if (from < 0)
        return {};
    QString text = all.mid(from, all.indexOf(end, from) - from);
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text;
}

// The points of an SVG path's data as the page writes it ("M1.0 2.0L3.0 4.0Z").
std::vector<MapPoint> pathPoints(const QString &data)
{
    static const QRegularExpression pair(QStringLiteral("[ML]([-0-9.]+) ([-0-9.]+)"));
    std::vector<MapPoint> points;
    auto matches = pair.globalMatch(data);
    while (matches.hasNext()) {
        const auto match = matches.next();
        points.push_back({match.captured(1).toDouble(), match.captured(2).toDouble()});
    }
    return points;
}

} // namespace

class OfflineMapPartsTest : public QObject
{
    Q_OBJECT

private slots:
    // Entries are counts, not rows; counts of 0, below 0 or not whole are no entries.
    void legendSaysWhatIsOnTheMap_data()
    {
        QTest::addColumn<QList<int>>("placed");
        QTest::addColumn<QList<int>>("unplaced");
        QTest::addColumn<QString>("expected");
        QTest::newRow("some without coordinates")
            << QList<int>{60, 6} << QList<int>{2}
            << QStringLiteral("66 von 68 Einträgen auf der Karte – 2 ohne Koordinaten");
        QTest::newRow("all on the map") << QList<int>{40, 28} << QList<int>{}
                                        << QStringLiteral("68 von 68 Einträgen auf der Karte");
        QTest::newRow("thousands apart by points")
            << QList<int>{9999, 1} << QList<int>{1000, 234}
            << QStringLiteral("10.000 von 11.234 Einträgen auf der Karte – 1.234 ohne Koordinaten");
        QTest::newRow("millions") << QList<int>{1234567} << QList<int>{}
                                  << QStringLiteral(
                                         "1.234.567 von 1.234.567 Einträgen auf der Karte");
        QTest::newRow("one entry")
            << QList<int>{1} << QList<int>{} << QStringLiteral("1 von 1 Eintrag auf der Karte");
        QTest::newRow("none on the map")
            << QList<int>{} << QList<int>{5}
            << QStringLiteral("0 von 5 Einträgen auf der Karte – 5 ohne Koordinaten");
        QTest::newRow("no rows") << QList<int>{} << QList<int>{}
                                 << QStringLiteral("0 von 0 Einträgen auf der Karte");
    }
    void legendSaysWhatIsOnTheMap()
    {
        QFETCH(QList<int>, placed);
        QFETCH(QList<int>, unplaced);
        QFETCH(QString, expected);
        std::vector<TallyRow> rows;
        for (const int count : placed)
            rows.push_back({"10115", QString::number(count), "", "52.5", "13.4"});
        for (const int count : unplaced)
            rows.push_back({"99999", QString::number(count), "", "", ""});
        // None of these is an entry, on the map or off it.
        rows.push_back({"zero", "0", "", "50", "10"});
        rows.push_back({"below zero", "-4", "", "", ""});
        rows.push_back({"no whole number", "2.5", "", "", ""});
        QCOMPARE(
            textOf(page(rows), QStringLiteral("<text id=\"onmap\""), QStringLiteral("</text>")),
            expected);
    }

    // Regions read from regions.txt: names in UTF-8, a hole as a ring of its own, lines that do
    // not read passed over; on the page each is one path with its code and name.
    void regionsReadAndWritten()
    {
        const QByteArray text = "# credit\n"
                                "ring 1 2 3 4 5 6\n" // before any region: no owner
                                "region DE.BB Brandenburg\n"
                                "ring 11.3 51.4 14.8 51.4 14.8 53.6 11.3 53.6\n"
                                "ring 13.1 52.3 13.8 52.3 13.8 52.7 13.1 52.7\n"
                                "ring 1 2 3 4 x 6\n"
                                "region  DE.TH  Thüringen <&>\r\n"
                                "ring 9.9 50.2 12.6 50.2 12.6 51.6\r\n"
                                "region AT.WI\n"; // no name: not a region
        const std::vector<RegionOutline> regions = readRegions(text);
        QCOMPARE(regions.size(), std::size_t(2));
        QCOMPARE(regions[0].code, QStringLiteral("DE.BB"));
        QCOMPARE(regions[0].name, QStringLiteral("Brandenburg"));
        QCOMPARE(regions[0].rings.size(), std::size_t(2));
        QCOMPARE(regions[1].name, QStringLiteral("Thüringen <&>"));
        QCOMPARE(regions[1].rings.size(), std::size_t(1));

        const std::string bytes = page({}, outlinePaths({}, regions));
        const QString all = QString::fromStdString(bytes);
        static const QRegularExpression path(QStringLiteral(
            "<path data-region=\"([^\"]*)\" data-name=\"([^\"]*)\" d=\"([^\"]*)\"/>"));
        std::vector<QRegularExpressionMatch> found;
        for (auto matches = path.globalMatch(all); matches.hasNext();)
            found.push_back(matches.next());
        QCOMPARE(found.size(), std::size_t(2));
        QCOMPARE(found[0].captured(1), QStringLiteral("DE.BB"));
        QCOMPARE(found[0].captured(3).count(u'M'), 2);
        QCOMPARE(found[1].captured(2), QStringLiteral("Thüringen &lt;&amp;&gt;"));
        const MapPoint corner = projectToMap(9.9, 50.2);
        QCOMPARE(pathPoints(found[1].captured(3)).front().x, std::round(corner.x * 10) / 10);
        // Inside the regions' group, so that the script finds them.
        QVERIFY(all.indexOf(u"<g id=\"regions\">") < all.indexOf(u"data-region"));
    }

    // A ring at each distance band around the Standort: round on the map (the projection is
    // conformal), and as far from it as a degree of latitude (111.2 km) says.
    void standortRings_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::newRow("Kassel") << 51.3127 << 9.4797;
        QTest::newRow("Wien") << 48.2085 << 16.3721;
        QTest::newRow("Zürich") << 47.3717 << 8.5423;
    }
    void standortRings()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        const std::vector<TallyRow> rows{{"10115", "3", "", "52.5", "13.4"}};
        QVERIFY(page(rows).find("id=\"standort\"") == std::string::npos);
        const QString all =
            QString::fromStdString(page(rows, {}, MapStandort{"34117 Kassel", lat, lon}));
        static const QRegularExpression band(
            QStringLiteral("<path class=\"band\" data-km=\"([0-9]+)\" d=\"([^\"]*)\"/>"));
        const MapPoint centre = projectToMap(lon, lat);
        // Map units per kilometre there, from a point 100 km north along the meridian.
        const MapPoint north = projectToMap(lon, lat + 100 / 111.195);
        const double unitsPerKm = std::hypot(north.x - centre.x, north.y - centre.y) / 100;
        std::vector<int> bands;
        for (auto matches = band.globalMatch(all); matches.hasNext();) {
            const auto match = matches.next();
            const int km = match.captured(1).toInt();
            bands.push_back(km);
            const std::vector<MapPoint> points = pathPoints(match.captured(2));
            QVERIFY(points.size() >= 36);
            for (const MapPoint &p : points) {
                const double distance = std::hypot(p.x - centre.x, p.y - centre.y) / unitsPerKm;
                QVERIFY2(std::abs(distance - km) <= 0.01 * km + 0.15,
                         qPrintable(QStringLiteral("%1 km ring at %2 km").arg(km).arg(distance)));
            }
            QVERIFY(all.contains(QStringLiteral(">%1 km</text>").arg(km)));
        }
        QCOMPARE(bands, (std::vector<int>{10, 25, 50, 100, 250}));
        QVERIFY(all.contains(u"data-name=\"34117 Kassel\""));
    }
};

QTEST_GUILESS_MAIN(OfflineMapPartsTest)
#include "tst_offlinemapparts.moc"
