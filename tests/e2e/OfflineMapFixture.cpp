// Writes an offline map and prints, as JSON, its path and where each row's circle must stand.
// Arguments: the program folder (holding borders.txt), the user data folder, the table, and
// optionally a Standort ("lat,lon,name") and a title. The tables:
//   hostile  a few rows whose texts try everything a file from elsewhere could put into a page
//   tally    a morning's tally at a counter, for the README's screenshot
//   large    10,000 rows spread over the region
//   places-N N places of the country files in the program folder, each counted a few times
//   towns    towns of the country files: Karlsruhe's 210 entries in thirteen codes around
//            Pforzheim's 40 in one, Stutensee, Bruchsal and smaller towns near and far
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "geo/CoordinateTable.h"
#include "geo/MapPages.h"
#include "geo/OfflineMap.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"

namespace {

// N places drawn from the country files, as a tally of that many places would have them.
std::vector<TallyRow> realPlaces(const QString &programFolder, int wanted)
{
    std::vector<TallyRow> all;
    std::set<std::pair<QString, QString>> seen;
    for (int country = 0; country < 3; ++country) {
        CoordinateTable table(programFolder);
        table.ReadInFiles(country);
        table.forEachPlace([&](const QString &plz, const CoordinateTable::Place &place) {
            if (seen.insert({place.lat, place.lon}).second)
                all.push_back({plz, QString(), QString(), place.lat, place.lon});
        });
    }
    std::mt19937 random(static_cast<unsigned>(wanted));
    std::shuffle(all.begin(), all.end(), random);
    if (static_cast<int>(all.size()) > wanted)
        all.resize(static_cast<std::size_t>(wanted));
    for (TallyRow &row : all) {
        const auto pick = std::uniform_int_distribution<>(0, 99)(random);
        row.Anzahl = QString::number(pick < 80 ? 1 + pick % 3 : 1 + pick % 40);
        row.Prozent = QStringLiteral("0,01");
    }
    return all;
}

std::vector<TallyRow> towns(const QString &programFolder)
{
    const std::map<QString, int> counts{
        {"76131", 26}, {"76133", 23}, {"76135", 23}, {"76137", 20}, {"76139", 18}, {"76149", 16},
        {"76185", 15}, {"76187", 15}, {"76189", 14}, {"76199", 12}, {"76227", 10}, {"76228", 9},
        {"76229", 9},  {"75172", 40}, {"76297", 22}, {"76646", 19}, {"76275", 12}, {"63505", 3},
        {"69181", 4},  {"10115", 30}, {"20095", 25}, {"80331", 28}, {"50667", 20}, {"01067", 8},
        {"04109", 6},  {"28195", 5},  {"24103", 5},  {"90402", 7},  {"70173", 15}, {"60311", 11},
        {"30159", 9},  {"99084", 2},  {"18055", 2},  {"79098", 6},  {"97070", 4},  {"34117", 3},
    };
    CoordinateTable table(programFolder);
    table.ReadInFiles(0);
    std::vector<TallyRow> rows;
    table.forEachPlace([&](const QString &plz, const CoordinateTable::Place &place) {
        const auto count = counts.find(plz);
        if (count != counts.end())
            rows.push_back({plz, QString::number(count->second), "0,01", place.lat, place.lon});
    });
    std::stable_sort(rows.begin(), rows.end(), [](const TallyRow &a, const TallyRow &b) {
        return a.Anzahl.toInt() > b.Anzahl.toInt();
    });
    return rows;
}

std::vector<TallyRow> table(const QString &name, const QString &programFolder)
{
    if (name == u"towns")
        return towns(programFolder);
    if (name.startsWith(u"places-"))
        return realPlaces(programFolder, name.sliced(7).toInt());
    if (name == u"hostile") {
        return {
            {"10115,10117", "30", "42,86", "52.5323", "13.3846"},
            {"</script><script>window.ran('caption')</script>", "20", "28,57", "48.1374",
             "11.5755"},
            {"<img src=x onerror=\"window.ran('img')\">",
             "<b onmouseover=window.ran('count')>1</b>", "14,29", "50.9375", "6.9603"},
            {"nowhere", "1", "0,00", "", ""},
            {"quote \" and ' and \\ back\r\nnext", "5", "7,14", " 53.5511", "10.0014 "},
            {"1010", "12", "17,14", "48.2085", "16.3721"},
            {"8001", "3", "4,29", "47.3717", "8.5423"},
            {"9490", "1", "1,43", "47.1410", "9.5215"},
        };
    }
    if (name == u"tally") {
        return {
            {"10115,10117", "14", "23,33", "52.5323", "13.3846"},
            {"20095", "8", "13,33", "53.5494", "10.0059"},
            {"80331", "7", "11,67", "48.1345", "11.5710"},
            {"50667", "6", "10,00", "50.9387", "6.9547"},
            {"1010", "5", "8,33", "48.2085", "16.3721"},
            {"60311", "4", "6,67", "50.1112", "8.6831"},
            {"8001", "4", "6,67", "47.3717", "8.5423"},
            {"70173", "3", "5,00", "48.7726", "9.1800"},
            {"01067", "2", "3,33", "51.0547", "13.7269"},
            {"04109", "2", "3,33", "51.3397", "12.3731"},
            {"28195", "1", "1,67", "53.0793", "8.8017"},
            {"90402", "1", "1,67", "49.4521", "11.0767"},
            {"5020", "1", "1,67", "47.8095", "13.0550"},
            {"3011", "1", "1,67", "46.9480", "7.4474"},
            {"24103", "1", "1,67", "54.3233", "10.1228"},
        };
    }
    std::vector<TallyRow> rows;
    for (int i = 0; i < 10000; ++i) {
        rows.push_back({QStringLiteral("%1").arg(10000 + i * 7 % 90000, 5, 10, QChar(u'0')),
                        QString::number(1 + (i * 37) % 500), QStringLiteral("0,01"),
                        QString::number(47.0 + (i % 100) * 0.08, 'f', 4),
                        QString::number(6.0 + (i / 100) * 0.09, 'f', 4)});
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 4)
        return 2;
    FakePlatform platform;
    platform.dataFolder = QString::fromLocal8Bit(argv[2]);
    TallySession session(QString::fromLocal8Bit(argv[1]), platform);
    const std::vector<TallyRow> rows =
        table(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[1]));
    QJsonArray circles;
    for (const TallyRow &row : rows) {
        session.model().appendRow(row);
        bool latOk = false;
        bool lonOk = false;
        const double lat = row.Lat.trimmed().toDouble(&latOk);
        const double lon = row.Lon.trimmed().toDouble(&lonOk);
        if (!latOk || !lonOk)
            continue;
        const MapPoint at = projectToMap(lon, lat);
        circles.append(
            QJsonObject{{QStringLiteral("info"),
                         QString(row.PLZ + u" - " + row.Anzahl + u" x - " + row.Prozent + u" %")},
                        {QStringLiteral("x"), at.x},
                        {QStringLiteral("y"), at.y},
                        {QStringLiteral("lon"), lon},
                        {QStringLiteral("code"), row.PLZ},
                        {QStringLiteral("count"), row.Anzahl.toInt()},
                        {QStringLiteral("lat"), lat}});
    }
    // An optional fourth argument "lat,lon,name" sets a Standort (an empty one none), a fifth
    // the title.
    OfflineMapTexts texts{QStringLiteral("17.12.2026")};
    if (argc > 5)
        texts.title = QString::fromLocal8Bit(argv[5]);
    if (argc > 4) {
        const QStringList standort = QString::fromLocal8Bit(argv[4]).split(u',');
        if (standort.size() == 3)
            texts.standort =
                MapStandort{standort[2], standort[0].toDouble(), standort[1].toDouble()};
    }
    const auto page =
        MapPages(session.programFolder())
            .writeOfflineMap(session.table().rows(), session.GetProgramDir(true), texts);
    if (!page)
        return 1;
    const QJsonObject result{{QStringLiteral("page"), *page}, {QStringLiteral("circles"), circles}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
