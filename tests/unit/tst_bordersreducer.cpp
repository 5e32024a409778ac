/*
 * Tests the borders reducer step by step on a small hand-made TopoJSON topology: decoding
 * quantized arcs, stitching arcs into rings, clipping rings to the region box, simplifying them,
 * and writing the text the map reads. decodesArcs and stitchesRings take the fixture's arcs
 * directly through fixtureArcs. writesFixture and rejectsMalformedInput run the whole
 * reduceCountries path, the latter on copies of the fixture with one string swapped by
 * fixtureWith. Rings are compared through points and rotatedLike, since a clipped or simplified
 * ring may start at any of its points. reducesNaturalEarth reduces the real outline file when it
 * is installed, reads the output back with parseBorders and checks cities with contains.
 */
#include <algorithm>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QTest>

#include "tools/borders_reducer.h"

using borders::Point;
using borders::Ring;

namespace {

// A topology quantized with a transform whose axes differ (lon = 2 + x/2, lat = 44 + y/4):
//   arc 0  (6 48) (6 51) (6 54) (12 54)        Germany's west and north, a collinear point
//   arc 1  (12 54) (12 51) (12 48)             the border Germany and Austria share
//   arc 2  (8 50) (10 50) (10 52) (8 52) ...   closed: a hole in Germany, used backwards
//   arc 3  (19 50) (20 50) (20 51) (19 51) ... closed: an island across the box's east edge
//   arc 4  (12 54) (18 54) (18 48) (12 48)     the rest of Austria
//   arc 5  (12 48) (6 48)                      Germany's south
//   arc 6  around (31 30.5)                    France, far outside the box
//   arc 7  around (14.5 50.5)                  a country that is not selected
//   arc 8  (14 46) (15 46) (15 47) (14 47) ... Czechia, a neighbour
//   arc 9  (16 46) (17 46) (16 47) ...         Czechia's triangle, too few points to keep
// The geometries are in another order than the output's.
const char fixture[] = R"({
  "type": "Topology",
  "transform": {"scale": [0.5, 0.25], "translate": [2, 44]},
  "objects": {"countries": {"type": "GeometryCollection", "geometries": [
    {"type": "MultiPolygon", "id": "203", "properties": {"name": "Czechia"},
     "arcs": [[[8]], [[9]]]},
    {"type": "Polygon", "id": "999", "properties": {"name": "Elsewhere"}, "arcs": [[7]]},
    {"type": "Polygon", "id": "040", "properties": {"name": "Austria"}, "arcs": [[-2, 4]]},
    {"type": "Polygon", "id": "250", "properties": {"name": "France"}, "arcs": [[6]]},
    {"type": "MultiPolygon", "id": "276", "properties": {"name": "Germany"},
     "arcs": [[[0, 1, 5], [-3]], [[3]]]}
  ]}},
  "arcs": [
    [[8, 16], [0, 12], [0, 12], [12, 0]],
    [[20, 40], [0, -12], [0, -12]],
    [[12, 24], [4, 0], [0, 8], [-4, 0], [0, -8]],
    [[34, 24], [2, 0], [0, 4], [-2, 0], [0, -4]],
    [[20, 40], [12, 0], [0, -24], [-12, 0]],
    [[20, 16], [-12, 0]],
    [[56, -56], [4, 0], [0, 4], [-4, 0], [0, -4]],
    [[24, 24], [2, 0], [0, 4], [-2, 0], [0, -4]],
    [[24, 8], [2, 0], [0, 4], [-2, 0], [0, -4]],
    [[28, 8], [2, 0], [-2, 4], [0, -4]]
  ]
})";

// Must match byte for byte the first line bordersText writes; writesFixture and formatsDegrees put
// it in front of their expected texts.
const QByteArray header = "# Country outlines from Natural Earth (public domain) via the npm "
                          "package world-atlas 2.0.2 (ISC), clipped to the region and simplified "
                          "for Brivola's offline map.\n";

// Swaps only the first occurrence of `from`, so each malformed case changes one spot; a pattern
// that is no longer found aborts the run through qFatal instead of feeding the untouched, valid
// fixture to a test that expects a failure.
QByteArray fixtureWith(const char *from, const char *to)
{
    QByteArray json(fixture);
    const qsizetype at = json.indexOf(from);
    if (at < 0)
        qFatal("the fixture holds no %s", from);
    return json.replace(at, qsizetype(qstrlen(from)), to);
}

// Decodes the fixture's arcs afresh on each call. Arc 0 starts at quantized (8, 16), which the
// transform turns into lon 2 + 8·0.5 = 6 and lat 44 + 16·0.25 = 48.
std::vector<std::vector<Point>> fixtureArcs()
{
    QString error;
    const auto arcs = borders::decodeArcs(QJsonDocument::fromJson(fixture).object(), &error);
    if (!arcs)
        qFatal("the fixture's arcs do not decode: %s", qPrintable(error));
    return *arcs;
}

// Builds a ring whose points are all unpinned, then pins the points at the given indices; each
// index must lie within the point list, since operator[] does not check it.
Ring ring(const QList<QPointF> &points, const QList<int> &pinned = {})
{
    Ring result;
    for (const QPointF &p : points)
        result.push_back({p.x(), p.y(), false});
    for (const int i : pinned)
        result[static_cast<std::size_t>(i)].pinned = true;
    return result;
}

// Turns points into QPointF with x as longitude and y as latitude, dropping the pinned flag, so
// QCOMPARE can compare and print whole rings.
QList<QPointF> points(const std::vector<Point> &line)
{
    QList<QPointF> result;
    for (const Point &p : line)
        result.append(QPointF(p.lon, p.lat));
    return result;
}

// A ring has no first point: turns `actual` to start where `expected` starts.
QList<QPointF> rotatedLike(QList<QPointF> actual, const QList<QPointF> &expected)
{
    // When the expected first point is missing (indexOf gives -1) or already first, the list comes
    // back unchanged, so a wrong ring still fails the comparison and shows its own order.
    if (expected.isEmpty())
        return actual;
    const qsizetype start = actual.indexOf(expected.first());
    if (start > 0)
        std::rotate(actual.begin(), actual.begin() + start, actual.end());
    return actual;
}

// One country as read back: whether its country line marked it as a home country, and each ring
// line's points as (lon, lat).
struct ParsedCountry
{
    bool home = false;
    QList<QList<QPointF>> rings;
};

// Reads borders.txt back as the map would: country lines and the ring lines below them.
QMap<QString, ParsedCountry> parseBorders(const QByteArray &text)
{
    QMap<QString, ParsedCountry> countries;
    ParsedCountry *current = nullptr;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // A country line needs at least four fields (keyword, code, home flag, name); shorter ones
        // are skipped. Ring lines before any country line are dropped, because current is still
        // null.
        if (fields.first() == "country" && fields.size() >= 4) {
            // operator[] inserts the country the first time its code appears; a repeated code
            // reuses the same entry, so its rings accumulate.
            current = &countries[QString::fromLatin1(fields[1])];
            current->home = fields[2] == "1";
        } else if (fields.first() == "ring" && current) {
            QList<QPointF> points;
            // Reads coordinates in pairs after the keyword; an odd last field is left out by the i
            // + 1 bound.
            for (qsizetype i = 1; i + 1 < fields.size(); i += 2)
                points.append(QPointF(fields[i].toDouble(), fields[i + 1].toDouble()));
            current->rings.append(points);
        }
    }
    return countries;
}

// Even–odd over all of a country's rings, so that holes count.
bool contains(const QList<QList<QPointF>> &rings, QPointF p)
{
    bool inside = false;
    for (const QList<QPointF> &r : rings) {
        // j trails i, so each edge (r[j], r[i]) is visited once, the closing edge included. The
        // toggle happens when the horizontal ray to the right of p cuts the edge; the first
        // condition also keeps b.y() − a.y() from being zero. A point in a hole crosses the outer
        // ring and the hole, toggles twice and counts as outside.
        for (qsizetype i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const QPointF a = r[i];
            const QPointF b = r[j];
            if ((a.y() > p.y()) != (b.y() > p.y()) &&
                p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x())
                inside = !inside;
        }
    }
    return inside;
}

} // namespace

class TestBordersReducer : public QObject
{
    Q_OBJECT

private slots:
    void decodesArcs_data();
    void decodesArcs();
    void stitchesRings_data();
    void stitchesRings();
    void clipsRings_data();
    void clipsRings();
    void cutsSharedBorderAlike();
    void simplifiesRings_data();
    void simplifiesRings();
    void writesFixture();
    void formatsDegrees_data();
    void formatsDegrees();
    void rejectsMalformedInput_data();
    void rejectsMalformedInput();
    void reducesNaturalEarth_data();
    void reducesNaturalEarth();
};

// The expected points follow the fixture's transform: arc 1 starts at (20, 40), which is lon 2 +
// 10 = 12 and lat 44 + 10 = 54, and each (0, -12) step lowers lat by 3. Arc 6 starts at y = -56,
// which gives lat 44 − 14 = 30, below the translate.
void TestBordersReducer::decodesArcs_data()
{
    QTest::addColumn<int>("arc");
    QTest::addColumn<QList<QPointF>>("expected");

    QTest::newRow("positive deltas") << 0 << QList<QPointF>{{6, 48}, {6, 51}, {6, 54}, {12, 54}};
    QTest::newRow("negative deltas") << 1 << QList<QPointF>{{12, 54}, {12, 51}, {12, 48}};
    QTest::newRow("closed arc") << 2
                                << QList<QPointF>{{8, 50}, {10, 50}, {10, 52}, {8, 52}, {8, 50}};
    QTest::newRow("below the translate")
        << 6 << QList<QPointF>{{30, 30}, {32, 30}, {32, 31}, {30, 31}, {30, 30}};
}

void TestBordersReducer::decodesArcs()
{
    QFETCH(int, arc);
    QFETCH(QList<QPointF>, expected);
    const std::vector<Point> decoded = fixtureArcs().at(static_cast<std::size_t>(arc));
    QCOMPARE(points(decoded), expected);
    // Only the ends, where arcs may meet, are pinned.
    for (std::size_t i = 0; i < decoded.size(); ++i)
        QCOMPARE(decoded[i].pinned, i == 0 || i + 1 == decoded.size());
}

// Negative indices follow TopoJSON: -n is arc n − 1 walked backwards, so -2 is arc 1 from (12, 48)
// up to (12, 54). Stitched rings hold each shared end once and do not repeat the first point at
// the end. pinned lists where arcs meet: for arcs 0, 1, 5 these are indices 0, 3 and 5 of six
// points.
void TestBordersReducer::stitchesRings_data()
{
    QTest::addColumn<QList<qint64>>("indices");
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::addColumn<QList<int>>("pinned");

    QTest::newRow("three arcs forward")
        << QList<qint64>{0, 1, 5}
        << QList<QPointF>{{6, 48}, {6, 51}, {6, 54}, {12, 54}, {12, 51}, {12, 48}}
        << QList<int>{0, 3, 5};
    QTest::newRow("reversed arc first")
        << QList<qint64>{-2, 4} << QList<QPointF>{{12, 48}, {12, 51}, {12, 54}, {18, 54}, {18, 48}}
        << QList<int>{0, 2};
    // A closed arc on its own has its two ends at the same point, so the ring's only pinned point
    // is its start.
    QTest::newRow("closed arc reversed")
        << QList<qint64>{-3} << QList<QPointF>{{8, 50}, {8, 52}, {10, 52}, {10, 50}}
        << QList<int>{0};
    QTest::newRow("closed arc forward")
        << QList<qint64>{3} << QList<QPointF>{{19, 50}, {20, 50}, {20, 51}, {19, 51}}
        << QList<int>{0};
}

void TestBordersReducer::stitchesRings()
{
    QFETCH(QList<qint64>, indices);
    QFETCH(QList<QPointF>, expected);
    QFETCH(QList<int>, pinned);
    QString error;
    const auto stitched = borders::stitchRing(
        fixtureArcs(), std::vector<qint64>(indices.begin(), indices.end()), &error);
    QVERIFY2(stitched, qPrintable(error));
    QCOMPARE(points(*stitched), expected);
    QList<int> actualPinned;
    for (std::size_t i = 0; i < stitched->size(); ++i) {
        if ((*stitched)[i].pinned)
            actualPinned.append(static_cast<int>(i));
    }
    QCOMPARE(actualPinned, pinned);
}

// The expected points put the box's edges at west 3.5, east 19.5, south 44.5 and north 55.5. Cuts
// lie on the crossing segment: from (4.5, 53) to (3, 50), the west edge at 3.5 is reached after
// two thirds of the run, at lat 53 − 3·2/3 = 51.
void TestBordersReducer::clipsRings_data()
{
    QTest::addColumn<QList<QPointF>>("input");
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::addColumn<int>("cuts"); // points the box made, all pinned

    QTest::newRow("inside") << QList<QPointF>{{5, 45}, {6, 45}, {6, 46}}
                            << QList<QPointF>{{5, 45}, {6, 45}, {6, 46}} << 0;
    QTest::newRow("across the east edge")
        << QList<QPointF>{{19, 50}, {20, 50}, {20, 51}, {19, 51}}
        << QList<QPointF>{{19, 50}, {19.5, 50}, {19.5, 51}, {19, 51}} << 2;
    QTest::newRow("across the west edge, slanted")
        << QList<QPointF>{{3, 50}, {4.5, 50}, {4.5, 53}}
        << QList<QPointF>{{3.5, 50}, {4.5, 50}, {4.5, 53}, {3.5, 51}} << 2;
    QTest::newRow("across the south edge, slanted")
        << QList<QPointF>{{10, 44}, {12, 44}, {12, 46}}
        << QList<QPointF>{{10.5, 44.5}, {12, 44.5}, {12, 46}} << 2;
    QTest::newRow("across the north edge, slanted")
        << QList<QPointF>{{15, 55}, {16, 55}, {15, 56.5}}
        << QList<QPointF>{{15, 55}, {16, 55}, {15 + 2.0 / 3, 55.5}, {15, 55.5}} << 2;
    // Over the corner, two edge cuts and the corner (19.5, 55.5) itself are new, which gives three
    // pinned points.
    QTest::newRow("over the north-east corner")
        << QList<QPointF>{{18, 54}, {21, 54}, {21, 57}, {18, 57}}
        << QList<QPointF>{{18, 54}, {19.5, 54}, {19.5, 55.5}, {18, 55.5}} << 3;
    QTest::newRow("outside") << QList<QPointF>{{30, 30}, {32, 30}, {32, 31}} << QList<QPointF>{}
                             << 0;
    // Near the corner but outside it, no segment enters the box, so nothing is left and no corner
    // point is added.
    QTest::newRow("outside beside a corner")
        << QList<QPointF>{{19.2, 56}, {20, 56}, {20, 55.2}} << QList<QPointF>{} << 0;
}

void TestBordersReducer::clipsRings()
{
    QFETCH(QList<QPointF>, input);
    QFETCH(QList<QPointF>, expected);
    QFETCH(int, cuts);
    // Clipped against the production box borders::region, so these expectations depend on its
    // edges.
    const Ring clipped = borders::clipRing(ring(input), borders::region);
    // The input has no pinned points, so the count checks that every point the box made is pinned,
    // and no other point.
    QCOMPARE(rotatedLike(points(clipped), expected), expected);
    const auto pinned =
        std::count_if(clipped.begin(), clipped.end(), [](const Point &p) { return p.pinned; });
    QCOMPARE(static_cast<int>(pinned), cuts);
}

// Two neighbours walk their shared border in opposite directions; the box must cut it at the very
// same point for both, or the map would show a hairline gap. (For this segment, the textbook
// formula gives two results a bit apart.)
void TestBordersReducer::cutsSharedBorderAlike()
{
    // The two rings share the segment (2.84, 49.5)–(4.04, 45.63), walked in opposite directions.
    // It meets the west edge at lon 3.5, where t = 0.66 / 1.2 = 0.55 and lat ≈ 49.5 − 0.55·3.87 ≈
    // 47.37, which is why the search looks between 47 and 48.
    const Ring west = ring({{2.84, 49.5}, {4.04, 45.63}, {2.0, 45.0}});
    const Ring east = ring({{4.04, 45.63}, {2.84, 49.5}, {5.0, 50.0}});
    const auto cutOnSharedBorder = [](const Ring &clipped) {
        for (const Point &p : clipped) {
            if (p.lon == borders::region.west && p.lat > 47 && p.lat < 48)
                return p.lat;
        }
        // 0.0 stands for no cut found; the QVERIFY on fromWest rules this out before the two
        // values are compared.
        return 0.0;
    };
    const double fromWest = cutOnSharedBorder(borders::clipRing(west, borders::region));
    const double fromEast = cutOnSharedBorder(borders::clipRing(east, borders::region));
    QVERIFY(fromWest != 0.0);
    // Compared with ==, not QCOMPARE's fuzzy check for doubles, since only identical values leave
    // no gap; the message shows the difference.
    QVERIFY2(fromWest == fromEast, qPrintable(QString::number(fromWest - fromEast)));
}

void TestBordersReducer::simplifiesRings_data()
{
    QTest::addColumn<QList<QPointF>>("input");
    QTest::addColumn<QList<int>>("pinned");
    QTest::addColumn<QList<QPointF>>("expected");

    const QList<QPointF> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    QTest::newRow("corners only") << square << QList<int>{} << square;
    QTest::newRow("collinear points go")
        << QList<QPointF>{{0, 0}, {0.5, 0}, {1, 0}, {1, 0.25}, {1, 0.5}, {1, 1}, {0, 1}}
        << QList<int>{} << square;
    QTest::newRow("wiggle below the tolerance goes")
        << QList<QPointF>{{0, 0}, {0.5, 0.009}, {1, 0}, {1, 1}, {0, 1}} << QList<int>{} << square;
    QTest::newRow("wiggle above the tolerance stays")
        << QList<QPointF>{{0, 0}, {0.5, 0.011}, {1, 0}, {1, 1}, {0, 1}} << QList<int>{}
        << QList<QPointF>{{0, 0}, {0.5, 0.011}, {1, 0}, {1, 1}, {0, 1}};
    // (1.5, 1) lies on the edge from (2, 1) to (1, 1), and (0, 1) lies on the edge from (0, 2) to
    // (0, 0), so both go, while the concave corner (1, 1) stays.
    QTest::newRow("inner corner stays")
        << QList<QPointF>{{0, 0}, {2, 0}, {2, 1}, {1.5, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 1}}
        << QList<int>{} << QList<QPointF>{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    QTest::newRow("pinned points stay")
        << QList<QPointF>{{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0, 1}} << QList<int>{1, 3}
        << QList<QPointF>{{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0, 1}};
    // The pinned point (0.5, 0) lies on a straight edge between two corners and must stay all the
    // same.
    QTest::newRow("pinned mid-edge point as the only anchor")
        << QList<QPointF>{{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}} << QList<int>{1}
        << QList<QPointF>{{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}};
}

void TestBordersReducer::simplifiesRings()
{
    QFETCH(QList<QPointF>, input);
    QFETCH(QList<int>, pinned);
    QFETCH(QList<QPointF>, expected);
    // Uses the production tolerance, so the wiggle rows test its actual value.
    const Ring simplified = borders::simplifyRing(ring(input, pinned), borders::toleranceDegrees);
    QCOMPARE(rotatedLike(points(simplified), expected), expected);
}

// Germany keeps its corners, its hole and the part of its island inside the box; Austria walks
// the shared border the other way; France lies outside and the unselected country is left out.
void TestBordersReducer::writesFixture()
{
    // Germany's outer ring drops the collinear (6, 51) and (12, 51) from its six stitched points,
    // its hole is arc 2 reversed, and its island ends at the east edge 19.5. Numeric ids come out
    // as three-letter codes (276 as DEU), with 1 for home countries and 0 for the neighbour
    // Czechia, whose triangle is left out.
    const QByteArray expected =
        header + "country DEU 1 Germany\n"
                 "ring 6.0000 48.0000 6.0000 54.0000 12.0000 54.0000 12.0000 48.0000\n"
                 "ring 8.0000 50.0000 8.0000 52.0000 10.0000 52.0000 10.0000 50.0000\n"
                 "ring 19.0000 50.0000 19.5000 50.0000 19.5000 51.0000 19.0000 51.0000\n"
                 "country AUT 1 Austria\n"
                 "ring 12.0000 48.0000 12.0000 54.0000 18.0000 54.0000 18.0000 48.0000\n"
                 "country CZE 0 Czechia\n"
                 "ring 14.0000 46.0000 15.0000 46.0000 15.0000 47.0000 14.0000 47.0000\n";
    // Reduced twice, to check that a second call on the same input writes the same bytes.
    for (int run = 0; run < 2; ++run) {
        QString error;
        const auto countries = borders::reduceCountries(fixture, &error);
        QVERIFY2(countries, qPrintable(error));
        QCOMPARE(borders::bordersText(*countries), expected);
    }
}

void TestBordersReducer::formatsDegrees_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QByteArray>("expected");

    // Each coordinate is written rounded to four decimals. The rows cover padding, rounding both
    // ways, and a value that rounds to zero from below, which must come out without a minus sign.
    QTest::newRow("pads to four decimals") << 8.1 << QByteArray("8.1000");
    QTest::newRow("rounds up") << 13.40496 << QByteArray("13.4050");
    QTest::newRow("rounds down") << 47.37004 << QByteArray("47.3700");
    QTest::newRow("negative") << -3.14159 << QByteArray("-3.1416");
    QTest::newRow("tiny negative is no negative zero") << -0.00004 << QByteArray("0.0000");
}

void TestBordersReducer::formatsDegrees()
{
    QFETCH(double, degrees);
    QFETCH(QByteArray, expected);
    borders::Country country;
    country.iso3 = QStringLiteral("LIE");
    country.home = true;
    country.name = QStringLiteral("Liechtenstein");
    // The tested value is put in both coordinate slots of a two-point ring, first as a longitude
    // and then as a latitude, so the expected line holds the formatted text twice.
    country.rings.push_back({{degrees, 47.0, false}, {9.5, degrees, false}});
    QCOMPARE(borders::bordersText({country}),
             QByteArray(header + "country LIE 1 Liechtenstein\nring " + expected +
                        " 47.0000 9.5000 " + expected + '\n'));
}

void TestBordersReducer::rejectsMalformedInput_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");

    // Cutting the JSON after 200 bytes leaves it unparsable. Each other row breaks one thing
    // through fixtureWith and expects the error to name it: the transform, the countries object,
    // the arc (as "arc 5"), or the country whose geometry is wrong (by its id, 040).
    QTest::newRow("not JSON") << QByteArray(fixture).left(200) << "not JSON";
    QTest::newRow("a list") << QByteArray("[1, 2]") << "no TopoJSON";
    QTest::newRow("no transform") << fixtureWith("\"transform\"", "\"transfer\"") << "transform";
    QTest::newRow("transform without translate")
        << fixtureWith("\"translate\"", "\"translation\"") << "transform";
    QTest::newRow("no countries") << fixtureWith("\"countries\"", "\"land\"") << "countries";
    QTest::newRow("arc index out of range")
        << fixtureWith("[[-2, 4]]", "[[-2, 10]]") << "arc index 10 out of range";
    // -11 stands for arc 10, one past the fixture's ten arcs, just as the plain index 10 above
    // does.
    QTest::newRow("reversed arc index out of range")
        << fixtureWith("[[-2, 4]]", "[[-11, 4]]") << "arc index -11 out of range";
    QTest::newRow("fractional arc index") << fixtureWith("[[-2, 4]]", "[[-2, 4.5]]") << "040";
    QTest::newRow("ring without arcs") << fixtureWith("[[-2, 4]]", "[[]]") << "040";
    QTest::newRow("arc with one position")
        << fixtureWith("[[20, 16], [-12, 0]]", "[[20, 16]]") << "arc 5";
    QTest::newRow("position without y")
        << fixtureWith("[[20, 16], [-12, 0]]", "[[20, 16], [-12]]") << "arc 5";
    // The two 1e308 deltas add up past the largest double, and the error must name arc 5.
    QTest::newRow("position beyond the range of numbers")
        << fixtureWith("[[20, 16], [-12, 0]]", "[[20, 16], [-12, 1e308], [0, 1e308]]") << "arc 5";
    QTest::newRow("selected line") << fixtureWith("\"type\": \"Polygon\", \"id\": \"040\"",
                                                  "\"type\": \"LineString\", \"id\": \"040\"")
                                   << "040";
    QTest::newRow("selected country without name")
        << fixtureWith("{\"name\": \"Austria\"}", "{}") << "040";
}

void TestBordersReducer::rejectsMalformedInput()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!borders::reduceCountries(json, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestBordersReducer::reducesNaturalEarth_data()
{
    QTest::addColumn<QString>("iso3");
    QTest::addColumn<QPointF>("city");

    QTest::newRow("Berlin") << QStringLiteral("DEU") << QPointF(13.40, 52.52);
    QTest::newRow("Vienna") << QStringLiteral("AUT") << QPointF(16.37, 48.21);
    QTest::newRow("Zurich") << QStringLiteral("CHE") << QPointF(8.54, 47.37);
    QTest::newRow("Vaduz") << QStringLiteral("LIE") << QPointF(9.52, 47.14);
}

// Each home country is there with its capital (or Zurich) inside it and in no other country;
// every ring is worth drawing and lies in the box.
void TestBordersReducer::reducesNaturalEarth()
{
    QFETCH(QString, iso3);
    QFETCH(QPointF, city);
    // The path is fixed at build time through the source-directory macro; when the package is not
    // installed, every row is skipped rather than failed.
    QFile file(QStringLiteral(BRIVOLA_SOURCE_DIR "/node_modules/world-atlas/countries-10m.json"));
    if (!file.exists())
        QSKIP("no world-atlas in node_modules (run npm ci)");
    // Reduced once for all rows: the file is large.
    static const QByteArray text = [&file] {
        QString error;
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        const auto countries = borders::reduceCountries(file.readAll(), &error);
        if (!countries)
            qWarning("%s", qPrintable(error));
        return countries ? borders::bordersText(*countries) : QByteArray();
    }();
    // text is a function-local static, built once on the first row from that row's file. Later
    // rows reuse it, and a failed read or reduction leaves it empty for all of them, so each row
    // fails here.
    QVERIFY(!text.isEmpty());
    // The output must stay under 200 KiB, that is 204800 bytes; the message shows the actual size.
    QVERIFY2(text.size() < 200 * 1024, QByteArray::number(text.size()).constData());

    const QMap<QString, ParsedCountry> parsed = parseBorders(text);
    QVERIFY(parsed.contains(iso3));
    QVERIFY(parsed[iso3].home);
    for (auto it = parsed.cbegin(); it != parsed.cend(); ++it) {
        // The city must be inside the expected country and outside every other parsed country, so
        // misassigned or overlapping rings make this fail.
        QVERIFY2(contains(it.value().rings, city) == (it.key() == iso3), qPrintable(it.key()));
        for (const QList<QPointF> &r : it.value().rings) {
            // Each ring needs at least four points, so no triangle or smaller ring may survive the
            // reduction of the real data.
            QVERIFY(r.size() >= 4);
            for (const QPointF &p : r) {
                QVERIFY(p.x() >= borders::region.west && p.x() <= borders::region.east);
                QVERIFY(p.y() >= borders::region.south && p.y() <= borders::region.north);
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestBordersReducer)
#include "tst_bordersreducer.moc"
