// The evaluation's tables for a small tally, against figures worked out by hand.
#include <QTemporaryDir>
#include <QTest>

#include "geo/KreisFile.h"
#include "geo/PlaceIndex.h"
#include "geo/RegionNames.h"
#include "io/TallyFile.h"
#include "session/Evaluation.h"
#include "session/TallySession.h"
#include "session/Workbooks.h"
#include "support/CountryFixtures.h"
#include "support/FakePlatform.h"
#include "util/Cp1252.h"

namespace {

// Great-circle distances from Dresden (51.0493, 13.7381), worked out separately.
constexpr double berlinKm = 165.862;
// The 80 % radius below must match this figure, and the 50 % radius must match Berlin's, each to
// within 0.01 km.
constexpr double muenchenKm = 359.336;

// 25 entries: 22 with coordinates, 3 without; 5 of them in no known place.
std::vector<TallyRow> fixtureRows()
{
    // The counts add up as 7+6+4+3+2+2+1 = 25, because the two Hamburg rows add nothing. Every row
    // except 99999's 3 has coordinates, which leaves 22 located. The 5 in no place are 99999's 3
    // and 12345's 2. Each row holds the codes, the count as text, an empty field, then latitude
    // and longitude.
    return {
        {"01067", "7", "", "51.0493", "13.7381"},
        {"10115,10117", "6", "", "52.5244", "13.3800"},
        {"80331", "4", "", "48.1372", "11.5755"},
        {"99999", "3", "", "", ""},
        // A code no file holds, with coordinates: located, but in no region.
        {"12345", "2", "", "51.0493", "13.7381"},
        {"50667", "2", "", "50.9333", "6.9500"},
        {"1010", "1", "", "48.2085", "16.3721"},
        // Neither a count that is no number nor one below zero adds to any share.
        {"20095", "x", "", "53.5511", "9.9937"},
        {"20095", "-4", "", "53.5511", "9.9937"},
    };
}

// Around Karlsruhe: the city's codes on lines of their own and two on one line, Pforzheim with
// more entries than any one Karlsruhe code, Stutensee in the Landkreis that GeoNames names
// "Karlsruhe" too, and two towns named Neustadt in two Länder.
bool writeKarlsruheFixture(const QString &folder)
{
    // Fields are tab-separated and the last field holds the codes. Karlsruhe's third line carries
    // two codes joined by a comma, so four Karlsruhe codes sit on three lines. The text goes
    // through cp1252::encode before it is written.
    const QString de = "1\tBW\tKarlsruhe\tKarlsruhe\t49.0078\t8.4199\tBaden-Württemberg\t76131\n"
                       "2\tBW\tKarlsruhe\tKarlsruhe\t49.0083\t8.3979\tBaden-Württemberg\t76133\n"
                       "3\tBW\tKarlsruhe\tKarlsruhe\t48.9907\t8.3719\tBaden-Württemberg\t"
                       "76135,76137\n"
                       "4\tBW\tPforzheim\tPforzheim\t48.8922\t8.6946\tBaden-Württemberg\t75172\n"
                       "5\tBW\tStutensee\tStutensee\t49.0650\t8.4870\tBaden-Württemberg\t76297\n"
                       "6\tRP\tNeustadt\tNeustadt\t49.3500\t8.1400\tRheinland-Pfalz\t67433\n"
                       "7\tSN\tNeustadt\tNeustadt\t51.0200\t14.2100\tSachsen\t01844\n";
    // Each line holds a code, a Kreis key and a name. The name Karlsruhe appears under two keys,
    // 08212 and 08215. Neither Neustadt code appears here, so both stay without a Kreis.
    const QByteArray kreise = "76131\t08212\tKarlsruhe\n"
                              "76133\t08212\tKarlsruhe\n"
                              "76135\t08212\tKarlsruhe\n"
                              "76137\t08212\tKarlsruhe\n"
                              "76297\t08215\tKarlsruhe\n"
                              "75172\t08231\tPforzheim\n";
    // mkpath also creates the parent folders; if that fails, nothing is written.
    if (!QDir().mkpath(folder))
        return false;
    QFile file(folder + "de.txt");
    QFile kreisFile(folder + "kreise.txt");
    // The && chain stops at the first failure, so kreise.txt is never opened if de.txt could not
    // be written. de.txt only has to be non-empty, but kreise.txt must be written in full.
    return file.open(QIODevice::WriteOnly) && file.write(cp1252::encode(de)) > 0 &&
           kreisFile.open(QIODevice::WriteOnly) && kreisFile.write(kreise) == kreise.size();
}

// 153 entries, 6 of them in no place.
std::vector<TallyRow> karlsruheRows()
{
    // The counts add up as 40+30+26+23+22+5+3+3+1 = 153. The entries without a place are 99999's 5
    // and 88888's 1, which makes 6. Karlsruhe's own codes add up to 40+26+23 = 89.
    return {
        {"76135,76137", "40", "", "48.9907", "8.3719"},
        {"75172", "30", "", "48.8922", "8.6946"},
        {"76131", "26", "", "49.0078", "8.4199"},
        {"76133", "23", "", "49.0083", "8.3979"},
        {"76297", "22", "", "49.0650", "8.4870"},
        {"99999", "5", "", "", ""},
        {"67433", "3", "", "49.3500", "8.1400"},
        {"01844", "3", "", "51.0200", "14.2100"},
        {"88888", "1", "", "", ""},
    };
}

} // namespace

// Tests the evaluation's tables against hand-worked figures. initTestCase builds a single
// PlaceIndex over the fixture files in a temporary folder, and most tests read from it. The range
// tests also need the session and journal that countThreeWeeks builds.
class EvaluationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void distanceBandsAndRadii();
    void bandOfOnePoint_data();
    void bandOfOnePoint();
    void regionsWithoutPlace();
    void placesWithShares();
    void townsWithTheirCodes();
    void kreiseUnderTheirLand();
    void kreiseOfOneNameApart_data();
    void kreiseOfOneNameApart();
    void landOfKreisKey_data();
    void landOfKreisKey();
    void standortFromItsCountry_data();
    void standortFromItsCountry();
    void dayTotalsWithEntriesWithoutTime();
    void rangeFiguresOfEveryPart_data();
    void rangeFiguresOfEveryPart();
    void rangeOfEachChoice_data();
    void rangeOfEachChoice();

private:
    // A counter's journal over three weeks (see rangeFiguresOfEveryPart_data).
    void countThreeWeeks();

    // The temporary folder lives as long as the test object, so every file written into it stays
    // readable until all tests have run.
    QTemporaryDir m_temporary;
    // Set once in initTestCase and shared by all tests except townsWithTheirCodes, which builds
    // its own index from the Karlsruhe folder.
    std::unique_ptr<PlaceIndex> m_places;
    FakePlatform m_platform;
    // Empty until countThreeWeeks runs; it opens the same program folder as m_places and uses
    // m_platform.
    std::unique_ptr<TallySession> m_session;
};

void EvaluationTest::initTestCase()
{
    QVERIFY(m_temporary.isValid());
    // The trailing slash matters, because helpers such as writeKarlsruheFixture append file names
    // straight onto the folder.
    const QString folder = m_temporary.filePath("program/");
    QVERIFY(writeCountryFixtures(folder));
    QVERIFY(writeKreisFixture(folder));
    m_places = std::make_unique<PlaceIndex>(folder);
}

void EvaluationTest::distanceBandsAndRadii()
{
    // Country 0 is the one whose file holds 01067 Dresden (see standortFromItsCountry_data).
    const auto standort = findStandort(*m_places, "01067", 0);
    QVERIFY(standort);
    const DistanceTable table =
        distanceTable(entryPoints(fixtureRows()), standort->lat, standort->lon);
    // Band 0 gets 9: Dresden's 7 plus 12345's 2, which share Dresden's coordinates. Band 4 gets
    // Berlin's 6 at 165.9 km. Band 5 gets 7: München's 4, Köln's 2 and Wien's 1, all beyond 250
    // km. The total 9+6+7 equals the 22 located.
    const std::array<std::int64_t, bandCount> bands{9, 0, 0, 0, 6, 7};
    QCOMPARE(table.bands, bands);
    QCOMPARE(table.located, 22);
    QCOMPARE(table.unlocated, 3);
    // Shares are percentages of the located entries only, leaving out the 3 without coordinates.
    // Band 0 has 9/22 = 40.9 %, and band 5 has 7/22 = 31.8 %.
    QVERIFY(qAbs(table.share(0) - 900.0 / 22) < 1e-9);
    QVERIFY(qAbs(table.share(5) - 700.0 / 22) < 1e-9);
    // Half of 22 is reached with Berlin's 6 (9 + 6 = 15), 80 % (17.6) with München's 4 (19).
    QVERIFY(table.radius50);
    // QVERIFY2 prints the radius on failure, so a miss shows how far off it was.
    QVERIFY2(qAbs(*table.radius50 - berlinKm) < 0.01, qPrintable(QString::number(*table.radius50)));
    QVERIFY(table.radius80);
    QVERIFY2(qAbs(*table.radius80 - muenchenKm) < 0.01,
             qPrintable(QString::number(*table.radius80)));

    // A single point without coordinates holding 5 entries. With nothing located there is no
    // radius, and a share comes out as 0 rather than a division by zero.
    const DistanceTable none = distanceTable({{0, 0, false, 5}}, standort->lat, standort->lon);
    QCOMPARE(none.unlocated, 5);
    QVERIFY(!none.radius50);
    QCOMPARE(none.share(0), 0.0);
}

void EvaluationTest::bandOfOnePoint_data()
{
    QTest::addColumn<double>("km");
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("caption");
    // The band limits are 10, 25, 50, 100 and 250 km. The 9.9 and 10.1 rows sit on either side of
    // the first limit, to show which band a value near the edge falls into.
    QTest::newRow("at the Standort") << 0.0 << 0 << "0–10 km";
    QTest::newRow("9.9 km") << 9.9 << 0 << "0–10 km";
    QTest::newRow("10.1 km") << 10.1 << 1 << "10–25 km";
    QTest::newRow("30 km") << 30.0 << 2 << "25–50 km";
    QTest::newRow("99 km") << 99.0 << 3 << "50–100 km";
    QTest::newRow("101 km") << 101.0 << 4 << "100–250 km";
    QTest::newRow("600 km") << 600.0 << 5 << "über 250 km";
}

void EvaluationTest::bandOfOnePoint()
{
    QFETCH(double, km);
    QFETCH(int, band);
    QFETCH(QString, caption);
    // Due north along a meridian: one degree of latitude is 6371.0088 * pi / 180 km.
    const double degrees = km / (6371.0088 * M_PI / 180.0);
    // A single point with 3 entries puts all 3 into one band, and it makes the 50 % radius exactly
    // that point's distance. The check to 1e-6 km holds only if distanceTable uses the same Earth
    // radius.
    const DistanceTable table = distanceTable({{50.0 + degrees, 10.0, true, 3}}, 50.0, 10.0);
    // The index is cast because std::array is indexed with size_t.
    for (int i = 0; i < bandCount; ++i)
        QCOMPARE(table.bands[static_cast<std::size_t>(i)], i == band ? 3 : 0);
    QCOMPARE(bandCaption(band), caption);
    // Every row here has exactly one located point, so radius50 is always set and can be read
    // without a check.
    QVERIFY(qAbs(*table.radius50 - km) < 1e-6);
}

void EvaluationTest::regionsWithoutPlace()
{
    const auto rows = fixtureRows();
    // workbookPlaces resolves each row's place first; regionTable then adds up the entries per
    // country and region.
    const RegionTable table = regionTable(rows, workbookPlaces(rows, *m_places));
    // The total includes the 3 entries without coordinates. withoutPlace is 99999's 3 plus 12345's
    // 2.
    QCOMPARE(table.total, 25);
    QCOMPARE(table.withoutPlace, 5);
    QStringList lines;
    for (const RegionLine &line : table.lines)
        lines << QStringLiteral("%1/%2/%3/%4")
                     .arg(line.country, line.region)
                     .arg(line.entries)
                     .arg(line.share, 0, 'f', 1);
    // Each country's regions by their entries, the most first.
    const QStringList expected{
        "Deutschland/Sachsen/7/28.0", "Deutschland/Berlin/6/24.0",
        "Deutschland/Bayern/4/16.0",  "Deutschland/Nordrhein-Westfalen/2/8.0",
        "Deutschland//19/76.0",       "Österreich/Wien/1/4.0",
        "Österreich//1/4.0",
    };
    // Shares are taken of all 25 entries: Sachsen 7/25 = 28.0 and Österreich's Wien 1/25 = 4.0. A
    // country's line with an empty region is its sum: Germany's 7+6+4+2 = 19, or 76.0. Hamburg has
    // no line, because both of its rows count 0.
    QCOMPARE(lines, expected);
}

void EvaluationTest::placesWithShares()
{
    const auto rows = fixtureRows();
    // Gives one line per row, in the rows' order. Rows without a place or without entries still
    // get a line.
    const auto lines = placeTable(rows, workbookPlaces(rows, *m_places));
    QCOMPARE(lines.size(), rows.size());
    QCOMPARE(lines[1].codes, "10115,10117");
    QCOMPARE(lines[1].name, "Berlin");
    QCOMPARE(lines[1].country, "Deutschland");
    QCOMPARE(lines[1].entries, 6);
    // Berlin's 6 of 25 entries is 24 %.
    QCOMPARE(lines[1].share, 24.0);
    // Row 6 is the 1010 entry, and it lands in Österreich.
    QCOMPARE(lines[6].country, "Österreich");
    QVERIFY(lines[3].name.isEmpty());
    // 99999 has no place and so no name, yet it still shows its 3/25 = 12 % share.
    QCOMPARE(lines[3].share, 12.0);
    // Row 8's count of -4 is read as 0 entries.
    QCOMPARE(lines[8].entries, 0);
}

void EvaluationTest::townsWithTheirCodes()
{
    const QString folder = m_temporary.filePath("karlsruhe/");
    QVERIFY(writeKarlsruheFixture(folder));
    // A separate index over the Karlsruhe files only, so m_places stays untouched.
    PlaceIndex places(folder);
    const auto rows = karlsruheRows();
    const std::vector<PlaceLine> lines = placeTable(rows, workbookPlaces(rows, places));
    // townTable merges place lines of one town. Karlsruhe's codes come out ordered by entries:
    // 76135 76137 (40), 76131 (26), 76133 (23), for 89 in all. The towns themselves go from most
    // entries to fewest. Codes without a place are not merged, and the two Neustadts stay apart.
    const std::vector<TownLine> towns = townTable(lines);
    QStringList got;
    for (const TownLine &town : towns)
        got << QStringLiteral("%1/%2/%3/%4")
                   .arg(town.name, town.country, town.codes.join(u' '))
                   .arg(town.entries);
    // Karlsruhe's codes in one line, by their entries; a code without a place stays a line of
    // its own; the two Neustadts lie in two Länder.
    const QStringList expected{
        "Karlsruhe/Deutschland/76135 76137 76131 76133/89",
        "Pforzheim/Deutschland/75172/30",
        "Stutensee/Deutschland/76297/22",
        "//99999/5",
        "Neustadt/Deutschland/67433/3",
        "Neustadt/Deutschland/01844/3",
        "//88888/1",
    };
    QCOMPARE(got, expected);
    // Karlsruhe's share is 89 of 153, about 58.17 %.
    QVERIFY(qAbs(towns[0].share - 8900.0 / 153) < 1e-9);

    // The evaluation carries them, and its Kreise tell the city from the Landkreis.
    const Evaluation evaluation =
        evaluate(rows, places, std::nullopt, RangeCounts{}, QDate(2026, 12, 17));
    QCOMPARE(evaluation.towns.size(), expected.size());
    QCOMPARE(evaluation.towns[0].entries, 89);
    QStringList kreise;
    for (const KreisLine &line : evaluation.regions.kreise.lines)
        kreise << line.name + u'/' + line.key + u'/' + QString::number(line.entries);
    // The name Karlsruhe is told apart by key: 08212 becomes (Stadt) with 89 entries, and 08215
    // becomes (Land) with Stutensee's 22. The lines here come in name order, not by entries.
    // Neither Neustadt has a Kreis.
    QCOMPARE(kreise, QStringList({"Karlsruhe (Land)/08215/22", "Karlsruhe (Stadt)/08212/89",
                                  "Pforzheim/08231/30"}));
}

void EvaluationTest::kreiseOfOneNameApart_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    const QByteArray karlsruhe = "76131\t08212\tKarlsruhe\n"
                                 "76297\t08215\tKarlsruhe\n"
                                 "75172\t08231\tPforzheim\n";
    QTest::newRow("kreisfreie Stadt") << karlsruhe << "76131"
                                      << "Karlsruhe (Stadt)";
    QTest::newRow("Landkreis") << karlsruhe << "76297"
                               << "Karlsruhe (Land)";
    QTest::newRow("a name of its own") << karlsruhe << "75172"
                                       << "Pforzheim";
    // The key tells, not the file's order.
    const QByteArray bamberg = "96103\t09471\tBamberg\n"
                               "96047\t09461\tBamberg\n";
    // The Landkreis key is listed first here, yet each code still gets the suffix of its own key.
    QTest::newRow("Landkreis first in the file") << bamberg << "96103"
                                                 << "Bamberg (Land)";
    QTest::newRow("town second in the file") << bamberg << "96047"
                                             << "Bamberg (Stadt)";
    // One name in two Regierungsbezirke is no town and its Landkreis.
    const QByteArray apart = "11111\t05111\tNeustadt\n"
                             "22222\t07316\tNeustadt\n";
    // When the two keys are not a town and its Landkreis, the name carries the key in parentheses
    // instead of (Stadt) or (Land).
    QTest::newRow("two Bezirke") << apart << "22222"
                                 << "Neustadt (07316)";
}

void EvaluationTest::kreiseOfOneNameApart()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, code);
    QFETCH(QString, name);
    // The test looks a code up in the parsed file and checks only the name it carries.
    const auto kreis = KreisFile::parse(file)->find(code);
    QVERIFY(kreis);
    QCOMPARE(kreis->name, name);
}

// Germany's 19 entries of the fixture plus a second Dresden row (22 of 28): Dresden's two rows
// in one Kreis, Berlin's merged row by its 10117, Köln; München's damaged lines leave its 4
// without a Kreis; Wien's 1 is Austrian although the Kreis file names its code.
void EvaluationTest::kreiseUnderTheirLand()
{
    auto rows = fixtureRows();
    // A second Dresden row of 3 raises the total to 28. It also raises Germany's placed entries to
    // 19+3 = 22.
    rows.push_back({"01067", "3", "", "51.0493", "13.7381"});
    const RegionTable regions = regionTable(rows, workbookPlaces(rows, *m_places));
    const KreisTable &table = regions.kreise;
    QStringList lines;
    for (const KreisLine &line : table.lines)
        lines << QStringLiteral("%1/%2/%3/%4/%5")
                     .arg(line.land, line.key, line.name)
                     .arg(line.entries)
                     .arg(line.share, 0, 'f', 1);
    const QStringList expected{
        "Berlin/11000/Berlin, Stadt/6/21.4",
        "Nordrhein-Westfalen/05315/Kreisfreie Stadt Köln/2/7.1",
        "Sachsen/14612/Kreisfreie Stadt Dresden/10/35.7",
    };
    // Dresden's two rows add up to 7+3 = 10, which is 35.7 % of 28. Berlin's 6 is 21.4 % and
    // Köln's 2 is 7.1 %. The lines are ordered by Land.
    QCOMPARE(lines, expected);
    // München's 4 have no Kreis, so german is 6+2+10+4 = 22. Wien and the unplaced 99999 and 12345
    // are not counted as German.
    QCOMPARE(table.withoutKreis, 4);
    QCOMPARE(table.german, 22);
    QCOMPARE(table.total, 28);
    // The share is taken of all 28 entries, not of the 22 German ones: 4/28 is 14.3, where 4/22
    // would be 18.2.
    QCOMPARE(QString::number(table.share(table.withoutKreis), 'f', 1), "14.3");
    // Germany's line among the regions holds as many as its Kreise and those without one.
    const auto germany =
        std::find_if(regions.lines.begin(), regions.lines.end(), [](const RegionLine &line) {
            return line.country == "Deutschland" && line.region.isEmpty();
        });
    QVERIFY(germany != regions.lines.end());
    // The Kreise's 18 plus the 4 without a Kreis match Germany's regional total of 22.
    QCOMPARE(germany->entries, table.german);

    // The workbook's figures carry the same table.
    const WorkbookFigures figures = workbookFigures(
        rows, workbookPlaces(rows, *m_places), std::nullopt, RangeCounts{}, QDate(2026, 12, 17));
    QCOMPARE(figures.kreise.lines.size(), table.lines.size());
    QCOMPARE(figures.kreise.withoutKreis, 4);
}

void EvaluationTest::landOfKreisKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("land");
    QTest::newRow("first Land") << "01001"
                                << "Schleswig-Holstein";
    QTest::newRow("Brandenburg") << "12066"
                                 << "Brandenburg";
    QTest::newRow("last Land") << "16077"
                               << "Thüringen";
    QTest::newRow("no Land 00") << "00123"
                                << "";
    QTest::newRow("no Land 17") << "17000"
                                << "";
    QTest::newRow("one digit") << "1"
                               << "";
    QTest::newRow("not digits") << "x1000"
                                << "";
}

void EvaluationTest::landOfKreisKey()
{
    QFETCH(QString, key);
    QFETCH(QString, land);
    // The :: is needed because this slot has the same name and would hide the free function.
    QCOMPARE(::landOfKreisKey(key), land);
}

void EvaluationTest::standortFromItsCountry_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("country");
    QTest::addColumn<QString>("caption");
    // The surrounding spaces are expected to be trimmed before the lookup, since the caption shows
    // the bare code.
    QTest::newRow("Dresden") << " 01067 " << 0 << "01067 Dresden";
    // 1010 is Wien in Austria and Lausanne in Switzerland.
    QTest::newRow("Wien") << "1010" << 1 << "1010 Wien";
    QTest::newRow("Lausanne") << "1010" << 2 << "1010 Lausanne";
    // Country 0's file has no 1010, so there is no Standort and the caption is empty.
    QTest::newRow("not in the file") << "1010" << 0 << "";
    // 5 is not a country index the PlaceIndex holds.
    QTest::newRow("no country") << "01067" << 5 << "";
}

void EvaluationTest::standortFromItsCountry()
{
    QFETCH(QString, code);
    QFETCH(int, country);
    QFETCH(QString, caption);
    const auto standort = findStandort(*m_places, code, country);
    // An empty caption in the data means no Standort is expected.
    QCOMPARE(standort.has_value(), !caption.isEmpty());
    if (standort)
        QCOMPARE(standortCaption(*standort), caption);
}

void EvaluationTest::dayTotalsWithEntriesWithoutTime()
{
    TimeCounts counts;
    counts.from = QDate(2026, 12, 1);
    counts.to = QDate(2026, 12, 17);
    counts.perDay = {
        {QDate(2026, 11, 30), "DE", 5}, // before the range: left out
        {QDate(2026, 12, 1), "DE", 3},
        {QDate(2026, 12, 14), "DE", 2}, // the Monday of the week of the 17th
        {QDate(2026, 12, 14), "AT", 1},
        {QDate(2026, 12, 17), "", 4},
    };
    counts.withoutTime = 25;
    const DayTotals totals = dayTotals(counts, QDate(2026, 12, 17));
    // From 1 to 17 December gives 17 days, indexed from the range's start. The 5 on 30 November
    // lie outside the range and count nowhere.
    QCOMPARE(totals.perDay.size(), 17u);
    QCOMPARE(totals.perDay[0], 3);
    // Index 13 is 14 December, where DE's 2 and AT's 1 add up regardless of country. The 4 with an
    // empty country still counts on the 17th.
    QCOMPARE(totals.perDay[13], 3);
    QCOMPARE(totals.perDay[16], 4);
    QCOMPARE(std::accumulate(totals.perDay.begin(), totals.perDay.end(), std::int64_t{0}), 10);
    QCOMPARE(totals.withTime, 10);
    QCOMPARE(totals.withoutTime, 25);
    QCOMPARE(totals.today, 4);
    // This week runs from Monday the 14th to the 17th, giving 3+4. This month covers the 1st to
    // the 17th, giving 3+3+4.
    QCOMPARE(totals.thisWeek, 7);
    QCOMPARE(totals.thisMonth, 10);

    // Nothing from the journal: every entry is one without time.
    TimeCounts untimed;
    untimed.withoutTime = 25;
    // from and to are left invalid, which yields no days at all. withoutTime is still passed
    // through unchanged.
    const DayTotals empty = dayTotals(untimed, QDate(2026, 12, 17));
    QVERIFY(empty.perDay.empty());
    QCOMPARE(empty.withTime, 0);
    QCOMPARE(empty.withoutTime, 25);
}

// The session's table and journal after an opened file and three weeks at a counter, today
// being Thursday 17 December 2026:
//   opened (no time)  99999 ×3 (no place), 01067 Dresden ×4
//   Sat 28.11.        10115 Berlin ×2, 80331 München ×1
//   Tue 01.12.        01067 ×1, 10117 ×1 (joins Berlin's row), 50667 Köln ×2
//   Mon 14.12.        80331 ×2 and one of them taken back, 1010 Wien ×1
//   Thu 17.12.        01067 ×3, 99999 ×1
// 20 entries: 13 with a time, 7 without.
void EvaluationTest::countThreeWeeks()
{
    // The counter gets a folder of its own, separate from the program files.
    m_platform = FakePlatform::inFolder(m_temporary.filePath("counter"));
    m_session = std::make_unique<TallySession>(m_temporary.filePath("program/"), m_platform);
    // The clock is shared through a pointer, so the journal's callback reads each time the helper
    // sets. It starts on 27 November, before any counting day.
    auto now = std::make_shared<QDateTime>(QDate(2026, 11, 27), QTime(9, 0));
    m_session->openJournal("Kasse", [now] { return *now; });
    const QString opened = m_temporary.filePath("opened.plz");
    // The 7 entries of the opened file carry no time. Only what is entered later gets a journal
    // time.
    saveTallyFile(opened, {{"99999", "3", "", "", ""}, {"01067", "4", "", "51.0493", "13.7381"}});
    QVERIFY(m_session->openFile(opened).replaced);
    // Each counting day sets the clock to 10:00 and the country, then reads the files in before
    // entering the codes.
    const auto at = [&](QDate day, std::initializer_list<std::pair<const char *, int>> codes,
                        int country = 0) {
        *now = QDateTime(day, QTime(10, 0));
        m_session->setCountry(country);
        m_session->ReadInFiles();
        for (const auto &[code, count] : codes)
            m_session->enter(QString::fromLatin1(code), count);
    };
    at(QDate(2026, 11, 28), {{"10115", 2}, {"80331", 1}});
    at(QDate(2026, 12, 1), {{"01067", 1}, {"10117", 1}, {"50667", 2}});
    at(QDate(2026, 12, 14), {{"80331", 2}});
    const std::vector<TallyRow> &rows = m_session->table().rows();
    const auto muenchen = std::find_if(rows.begin(), rows.end(),
                                       [](const TallyRow &row) { return row.PLZ == "80331"; });
    QVERIFY(muenchen != rows.end());
    // The clock still reads 14 December, so the taken-back entry leaves München with 1+2-1 = 2.
    m_session->takeOneCount(static_cast<int>(muenchen - rows.begin()));
    // Country 1 is the one where 1010 is Wien (see standortFromItsCountry_data).
    at(QDate(2026, 12, 14), {{"1010", 1}}, 1);
    at(QDate(2026, 12, 17), {{"01067", 3}, {"99999", 1}});
    // The total is 7 untimed plus 3, 4, 2 and 4 timed on the four counting days, which makes 20.
    QCOMPARE(m_session->table().totalCount(), 20);
    QVERIFY(m_session->journal()->isWriting());
}

void EvaluationTest::rangeFiguresOfEveryPart_data()
{
    // QtTest runs the _data function before the test function, so the session exists for every row
    // below.
    countThreeWeeks();
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("total");
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QStringList>("regions");
    // Entries per band from Dresden, then those without coordinates.
    QTest::addColumn<QList<qint64>>("bands");
    // With a time, without (counted), the days shown, their first, today, this week, this month.
    QTest::addColumn<QString>("days");
    // Berlin's row after 10117 joined it, as the table writes it.
    const std::vector<TallyRow> &rows = m_session->table().rows();
    // Berlin's row text is read from the table, not assumed, because the way the two codes are
    // joined depends on the table.
    const auto berlin = std::find_if(rows.begin(), rows.end(), [](const TallyRow &row) {
        return row.PLZ.startsWith("10115") && row.PLZ.contains("10117");
    });
    QVERIFY(berlin != rows.end());
    // The trailing space lets each row append its count directly, as in joined + "3".
    const QString joined = berlin->PLZ + u' ';
    // Dresden 0 km, Berlin 165.9 km, München 359.3, Wien 368.4, Köln 475.1.
    QTest::newRow("Alles") << QDate() << QDate() << 20
                           << QStringList{"01067 8", "1010 1",  "50667 2",
                                          "80331 2", "99999 4", joined + "3"}
                           << QStringList{"Bayern 2",       "Berlin 3",
                                          "Deutschland 15", "Nordrhein-Westfalen 2",
                                          "Sachsen 8",      "Wien 1",
                                          "Österreich 1",   "ohne Zuordnung 4"}
                           << QList<qint64>{8, 0, 0, 0, 3, 5, 4} << "13 7 20 28.11. 4 6 10 alles";
    // Limited to December, the untimed entries drop out: 01067 gives 1+3 and 99999 gives only the
    // 17th's 1. The days' today, week and month stay 4, 6 and 10, because they follow today rather
    // than the range.
    QTest::newRow("December to today")
        << QDate(2026, 12, 1) << QDate(2026, 12, 17) << 10
        << QStringList{"01067 4", "1010 1", "50667 2", "80331 1", "99999 1", joined + "1"}
        << QStringList{"Bayern 1",  "Berlin 1", "Deutschland 8", "Nordrhein-Westfalen 2",
                       "Sachsen 4", "Wien 1",   "Österreich 1",  "ohne Zuordnung 1"}
        << QList<qint64>{4, 0, 0, 0, 1, 4, 1} << "10 0 17 01.12. 4 6 10 Zeitraum";
    // Berlin had only its first code then.
    QTest::newRow("November") << QDate(2026, 11, 1) << QDate(2026, 11, 30) << 3
                              << QStringList{"10115 2", "80331 1"}
                              << QStringList{"Bayern 1", "Berlin 2", "Deutschland 3",
                                             "ohne Zuordnung 0"}
                              << QList<qint64>{0, 0, 0, 0, 2, 1, 0}
                              << "3 0 30 01.11. 4 6 10 Zeitraum";
    // The entry taken back that day is gone from its place.
    QTest::newRow("one day") << QDate(2026, 12, 14) << QDate(2026, 12, 14) << 2
                             << QStringList{"1010 1", "80331 1"}
                             << QStringList{"Bayern 1", "Deutschland 1", "Wien 1", "Österreich 1",
                                            "ohne Zuordnung 0"}
                             << QList<qint64>{0, 0, 0, 0, 0, 2, 0}
                             << "2 0 1 14.12. 4 6 10 Zeitraum";
    QTest::newRow("from a day on")
        << QDate(2026, 12, 14) << QDate() << 6
        << QStringList{"01067 3", "1010 1", "80331 1", "99999 1"}
        << QStringList{"Bayern 1", "Deutschland 4", "Sachsen 3",
                       "Wien 1",   "Österreich 1",  "ohne Zuordnung 1"}
        << QList<qint64>{3, 0, 0, 0, 0, 2, 1} << "6 0 4 14.12. 4 6 10 Zeitraum";
    // Nothing was counted: not even the entries without a time.
    QTest::newRow("October") << QDate(2026, 10, 1) << QDate(2026, 10, 31) << 0 << QStringList()
                             << QStringList{"ohne Zuordnung 0"}
                             << QList<qint64>{0, 0, 0, 0, 0, 0, 0}
                             << "0 0 31 01.10. 4 6 10 Zeitraum";
}

// For each range, the on-screen evaluation and the range's workbook must agree on places, regions,
// bands and days.
void EvaluationTest::rangeFiguresOfEveryPart()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, total);
    QFETCH(QStringList, places);
    QFETCH(QStringList, regions);
    QFETCH(QList<qint64>, bands);
    QFETCH(QString, days);
    const QDate today(2026, 12, 17);
    const auto standort = findStandort(*m_places, "01067", 0);
    QVERIFY(standort);
    // The source hands each range to the session's journal, and readRangeCounts asks it for the
    // chosen range relative to today.
    const CountSource source = [this](const DayRange &range) {
        return m_session->timeCounts(range);
    };
    const Evaluation evaluation = evaluate(m_session->table().rows(), *m_places, standort,
                                           readRangeCounts(source, {from, to}, today), today);
    // The page's header and the regions' total.
    QCOMPARE(evaluation.regions.total, total);
    QStringList placeLines;
    std::int64_t placed = 0;
    for (const PlaceLine &line : evaluation.places) {
        placeLines << line.codes + u' ' + QString::number(line.entries);
        placed += line.entries;
    }
    // Both lists are sorted, because this test checks the figures, not the order of the lines.
    placeLines.sort();
    places.sort();
    QCOMPARE(placeLines, places);
    // Every entry of the range has exactly one place line, so the lines add up to the total.
    QCOMPARE(placed, total);
    QStringList regionLines;
    for (const RegionLine &line : evaluation.regions.lines)
        regionLines << (line.region.isEmpty() ? line.country : line.region) + u' ' +
                           QString::number(line.entries);
    // The unplaced entries are added as one more line, so they are compared together with the
    // regions.
    regionLines << QStringLiteral("ohne Zuordnung %1").arg(evaluation.regions.withoutPlace);
    regionLines.sort();
    regions.sort();
    QCOMPARE(regionLines, regions);
    QList<qint64> bandEntries(evaluation.distances.bands.begin(), evaluation.distances.bands.end());
    // The unlocated entries are appended after the six bands, which gives the seven numbers of the
    // data column.
    bandEntries << evaluation.distances.unlocated;
    QCOMPARE(bandEntries, bands);
    const DayTotals &shown = evaluation.days;
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                 .arg(shown.withTime)
                 .arg(shown.all ? shown.withoutTime : 0)
                 .arg(shown.perDay.size())
                 .arg(shown.from.toString("dd.MM."))
                 .arg(shown.today)
                 .arg(shown.thisWeek)
                 .arg(shown.thisMonth)
                 .arg(shown.all ? QStringLiteral("alles") : QStringLiteral("Zeitraum")),
             days);
    // Each timed entry of the range falls on exactly one of the days shown.
    QCOMPARE(std::accumulate(shown.perDay.begin(), shown.perDay.end(), std::int64_t{0}),
             shown.withTime);
    // The workbook of the range counts the same.
    // The rows may be the counts' own: they must outlive them.
    const RangeCounts rangeCounts = readRangeCounts(source, {from, to}, today);
    const std::vector<TallyRow> &rows = rangeRows(m_session->table().rows(), rangeCounts);
    // The workbook is built from the range's rows, so its bands, Kreis total and days must equal
    // the evaluation's.
    const WorkbookFigures figures =
        workbookFigures(rows, workbookPlaces(rows, *m_places), standort, rangeCounts, today);
    QCOMPARE(figures.distances.bands, evaluation.distances.bands);
    QCOMPARE(figures.kreise.total, total);
    QCOMPARE(figures.days.perDay, shown.perDay);
}

void EvaluationTest::rangeOfEachChoice_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    const QDate today(2026, 1, 15);
    // Alles gives two invalid dates, meaning no limit on either side.
    QTest::newRow("Alles") << int(RangeChoice::All) << today << QDate() << QDate();
    QTest::newRow("Dieser Monat") << int(RangeChoice::ThisMonth) << today << QDate(2026, 1, 1)
                                  << today;
    // On 15 January 2026, last month is the whole of December 2025.
    QTest::newRow("Letzter Monat over the year's turn")
        << int(RangeChoice::LastMonth) << today << QDate(2025, 12, 1) << QDate(2025, 12, 31);
    // 2028 is a leap year, so last month from 1 March ends on the 29th.
    QTest::newRow("Letzter Monat of February") << int(RangeChoice::LastMonth) << QDate(2028, 3, 1)
                                               << QDate(2028, 2, 1) << QDate(2028, 2, 29);
    QTest::newRow("Dieses Jahr") << int(RangeChoice::ThisYear) << today << QDate(2026, 1, 1)
                                 << today;
    // Only this choice returns the chosen dates, and it does so whatever today is.
    QTest::newRow("Von bis") << int(RangeChoice::Chosen) << today << QDate(2024, 5, 6)
                             << QDate(2024, 6, 7);
}

void EvaluationTest::rangeOfEachChoice()
{
    QFETCH(int, choice);
    QFETCH(QDate, today);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // The same chosen range is passed for every row; all choices but Chosen must ignore it.
    const DayRange chosen{QDate(2024, 5, 6), QDate(2024, 6, 7)};
    // The choice round-trips through int because the data column holds int. The extra parentheses
    // keep the comma inside DayRange{from, to} from splitting the macro's arguments.
    QCOMPARE(rangeOfChoice(static_cast<RangeChoice>(choice), today, chosen), (DayRange{from, to}));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The .moc include supplies the
// meta-object code for the class declared in this file.
QTEST_GUILESS_MAIN(EvaluationTest)
#include "tst_evaluation.moc"
