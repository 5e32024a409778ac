// The one rule of "this row stands at that place": the row places of the index against the two
// rules the program had before, over the cases where they differed, and the entry's use of it.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "geo/MapPages.h"
#include "geo/PlaceIndex.h"
#include "support/CountryFixtures.h"
#include "tally/Entry.h"
#include "tally/TallyRow.h"

namespace {

bool samePlace(const FilePlace &a, const FilePlace &b)
{
    return a.lat == b.lat && a.lon == b.lon && a.name == b.name && a.region == b.region;
}

// Two countries' places of one code 12 km apart (Feldkirch and Vaduz), beside the fixtures.
QString borderFolder(const QTemporaryDir &dir)
{
    const QString program = dir.filePath(QStringLiteral("border/"));
    if (!writeCountryFixtures(program))
        return QString();
    QFile at(program + QStringLiteral("at.txt"));
    QFile ch(program + QStringLiteral("ch.txt"));
    if (!at.open(QIODevice::Append) || !ch.open(QIODevice::Append))
        return QString();
    at.write("4\t8\tFeldkirch\tFeldkirch\t47.2381\t9.5981\tVorarlberg\t9999\n");
    ch.write("5\tLI\tVaduz\tVaduz\t47.1410\t9.5215\tLiechtenstein\t9999\n");
    return program;
}

// The two rules the program had for a row's place, kept here to show where the one rule differs:
// the offline map's names took the first country whose place had exactly the row's coordinate
// texts; the list's place columns and the export took the first country within 50 km.
int exactRule(PlaceIndex &index, const QString &code, const QString &lat, const QString &lon)
{
    for (int country = 0; country < 3; ++country) {
        const auto place = index.place(code, country);
        if (place && place->lat == lat && place->lon == lon)
            return country;
    }
    return -1;
}

int nearRule(PlaceIndex &index, const QString &code, const QString &lat, const QString &lon)
{
    bool numbers[2] = {};
    const double rowLat = lat.trimmed().toDouble(&numbers[0]);
    const double rowLon = lon.trimmed().toDouble(&numbers[1]);
    for (int country = 0; numbers[0] && numbers[1] && country < 3; ++country) {
        const auto place = index.place(code, country);
        if (place &&
            distanceKm(rowLat, rowLon, place->lat.toDouble(), place->lon.toDouble()) <= samePlaceKm)
            return country;
    }
    return -1;
}

} // namespace

class PlaceRuleTest : public QObject
{
    Q_OBJECT

private slots:
    void rowPlaceRule_data();
    void rowPlaceRule();
    void placeMatch_data();
    void placeMatch();
};

void PlaceRuleTest::rowPlaceRule_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lon");
    QTest::addColumn<int>("exactly"); // the offline map's old rule
    QTest::addColumn<int>("near");    // the old rule of the place columns and the export
    QTest::addColumn<int>("country"); // the one rule: exactly first, else near
    QTest::addColumn<QString>("names");
    QTest::newRow("at Vaduz, Feldkirch 12 km off") << "9999"
                                                   << "47.1410"
                                                   << "9.5215" << 2 << 1 << 2 << "9999 Vaduz";
    QTest::newRow("at Feldkirch") << "9999"
                                  << "47.2381"
                                  << "9.5981" << 1 << 1 << 1 << "9999 Feldkirch";
    QTest::newRow("between both, at neither") << "9999"
                                              << "47.19"
                                              << "9.56" << -1 << 1 << 1 << "9999 Feldkirch";
    QTest::newRow("30 km off Lausanne") << "1010"
                                        << "46.7900"
                                        << "6.6323" << -1 << 2 << 2 << "1010 Lausanne";
    QTest::newRow("Dresden spelt with a trailing zero")
        << "01067"
        << "51.04930"
        << "13.7381" << -1 << 0 << 0 << "01067 Dresden";
    QTest::newRow("exponent: no decimal number") << "01067"
                                                 << "5.10493e1"
                                                 << "13.7381" << -1 << 0 << -1 << "";
    QTest::newRow("60 km off") << "01067"
                               << "51.5893"
                               << "13.7381" << -1 << -1 << -1 << "";
    QTest::newRow("at Bregenz") << "6900"
                                << "47.5031"
                                << "9.7471" << 1 << 1 << 1 << "6900 Bregenz";
}

// The one rule against both old ones, over the cases where they differed (and two where they
// agreed): the row's place, the list's and the export's, and its name on the offline map.
void PlaceRuleTest::rowPlaceRule()
{
    QFETCH(QString, code);
    QFETCH(QString, lat);
    QFETCH(QString, lon);
    QFETCH(int, exactly);
    QFETCH(int, near);
    QFETCH(int, country);
    QFETCH(QString, names);
    QTemporaryDir dir;
    const QString program = borderFolder(dir);
    QVERIFY(!program.isEmpty());
    const auto index = std::make_shared<PlaceIndex>(program);
    QCOMPARE(exactRule(*index, code, lat, lon), exactly);
    QCOMPARE(nearRule(*index, code, lat, lon), near);
    const auto found = index->placeOfRow(code, lat, lon);
    QCOMPARE(found ? found->country : -1, country);
    if (found)
        QVERIFY(samePlace(found->place, *index->place(code, country)));
    const TallyRow row{code, "1", "", lat, lon};
    QCOMPARE(index->placeNames(row), names);
    QCOMPARE(MapPages(index).placeNames(row), names);
}

void PlaceRuleTest::placeMatch_data()
{
    QTest::addColumn<QString>("rowLat");
    QTest::addColumn<QString>("rowLon");
    QTest::addColumn<QString>("placeLat");
    QTest::addColumn<QString>("placeLon");
    QTest::addColumn<int>("match");
    QTest::addColumn<bool>("takes"); // rowTakesCode: the entry counts the code in the row
    const int exactly = int(PlaceMatch::Exactly);
    const int near = int(PlaceMatch::Near);
    const int far = int(PlaceMatch::Far);
    const int unreadable = int(PlaceMatch::Unreadable);
    QTest::newRow("same texts") << "51.0493"
                                << "13.7381"
                                << "51.0493"
                                << "13.7381" << exactly << true;
    QTest::newRow("same texts, no numbers") << "x"
                                            << "y"
                                            << "x"
                                            << "y" << exactly << true;
    QTest::newRow("other spelling") << "51.04930"
                                    << "+13.7381"
                                    << "51.0493"
                                    << "13.7381" << near << true;
    QTest::newRow("blanks around") << " 51.0493 "
                                   << "13.7381"
                                   << "51.0493"
                                   << "13.7381" << near << true;
    QTest::newRow("49 km north") << "51.4900"
                                 << "13.7381"
                                 << "51.0493"
                                 << "13.7381" << near << true;
    QTest::newRow("51 km north") << "51.5080"
                                 << "13.7381"
                                 << "51.0493"
                                 << "13.7381" << far << false;
    QTest::newRow("Austria's 6900 from Lugano") << "47.5031"
                                                << "9.7471"
                                                << "46.0037"
                                                << "8.9511" << far << false;
    QTest::newRow("decimal comma") << "51,0493"
                                   << "13,7381"
                                   << "51.0493"
                                   << "13.7381" << unreadable << true;
    // Read by the entry's own parser before, which took exponents and "nan": now neither is a
    // coordinate anywhere, so such a row takes the code as any row without numbers does.
    QTest::newRow("far, exponent") << "4.6e1"
                                   << "7"
                                   << "51.0493"
                                   << "13.7381" << unreadable << true;
    QTest::newRow("nan") << "nan"
                         << "nan"
                         << "51.0493"
                         << "13.7381" << unreadable << true;
    QTest::newRow("file without numbers") << "51.0493"
                                          << "13.7381"
                                          << "?"
                                          << "13.7381" << unreadable << true;
}

// The one rule of a row standing at a place, and the entry's use of it.
void PlaceRuleTest::placeMatch()
{
    QFETCH(QString, rowLat);
    QFETCH(QString, rowLon);
    QFETCH(QString, placeLat);
    QFETCH(QString, placeLon);
    QFETCH(int, match);
    QFETCH(bool, takes);
    QCOMPARE(int(::placeMatch(rowLat, rowLon, placeLat, placeLon)), match);
    const TallyRow row{"01067", "1", "", rowLat, rowLon};
    QCOMPARE(rowTakesCode(row, std::optional(CodePlace{placeLat, placeLon})), takes);
}

QTEST_GUILESS_MAIN(PlaceRuleTest)
#include "tst_placerule.moc"
