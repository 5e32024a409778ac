// The one index of the country files: against a plain reading of the files (the real ones and
// generated ones), the coordinate table filled from it, and a file that changes on disk.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "geo/CoordinateTable.h"
#include "geo/Countries.h"
#include "geo/MapPages.h"
#include "geo/PlaceIndex.h"
#include "support/CountryFixtures.h"
#include "tally/TallyRow.h"

namespace {

// Builds a lookup code of 0 to 6 characters drawn from digits, a blank, a comma, umlauts, ß,
// letters and a tab, so lookups also meet empty codes, codes holding separators and non-ASCII
// codes.
QString randomCode(QRandomGenerator &random)
{
    static const QString alphabet = QStringLiteral("0123456789 ,ÄäöüßAx\t");
    QString code;
    // The upper bound is exclusive: the length runs from 0 to 6, so about one draw in seven gives
    // an empty code.
    const int length = random.bounded(0, 7);
    for (int i = 0; i < length; ++i)
        code += alphabet[random.bounded(static_cast<int>(alphabet.size()))];
    return code;
}

// A generated country file: codes drawn from a small set so that many repeat across lines (the
// first line must win), odd names, empty regions, an occasional broken line.
QByteArray randomCountryFile(QRandomGenerator &random)
{
    // Each call writes 300 lines; with one to three codes per line drawn from only 300 values,
    // most codes occur on several lines.
    QByteArray bytes;
    for (int line = 0; line < 300; ++line) {
        // The first two arg calls fill %1 and %2; the remaining %3, %4 and %5 are then filled by
        // the next three calls as latitude, longitude and region. The trailing tab leaves column 7
        // for the codes, matching the columns plainReading reads.
        QString text =
            QStringLiteral("%1\tXX\tn\tOrt %2 ä\t%3\t%4\t%5\t").arg(line).arg(random.bounded(1000));
        // Latitude falls in 45 to 55 and longitude in 5 to 17, each with four decimals; about one
        // line in three gets an empty region.
        text = text.arg(45.0 + random.bounded(10.0), 0, 'f', 4)
                   .arg(5.0 + random.bounded(12.0), 0, 'f', 4)
                   .arg(random.bounded(3) == 0 ? QString() : QStringLiteral("Land ü"));
        // Between one and three codes per line, each in 1000 to 1299, joined by commas with no
        // comma before the first.
        const int codes = random.bounded(1, 4);
        for (int i = 0; i < codes; ++i)
            text += (i ? "," : "") + QString::number(random.bounded(1000, 1300));
        // About one line in twenty is cut at a random point, which can drop columns or cut a
        // coordinate short, giving a broken line.
        if (random.bounded(20) == 0)
            text.truncate(random.bounded(static_cast<int>(text.size())));
        // About one line in ten ends with CR LF rather than LF alone.
        bytes += cp1252::encode(text) + (random.bounded(10) == 0 ? "\r\n" : "\n");
    }
    return bytes;
}

// The string is sized one UTF-16 unit per input byte, and cp1252::decode writes straight into that
// buffer.
QString decoded(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    cp1252::decode(bytes, reinterpret_cast<char16_t *>(text.data()));
    return text;
}

// The plain reading of a country file free of NUL and end-of-file bytes: lines cut at LF with
// every CR dropped, columns at TAB, codes at commas; a line needs all eight columns and both
// coordinates; a text longer than 255 bytes is none.
std::vector<FilePlace> plainReading(const QByteArray &bytes, QStringList &codes)
{
    // Texts over this many bytes count as absent: an overlong coordinate drops the line, and an
    // overlong name or region becomes empty.
    constexpr qsizetype longest = 255;
    std::vector<FilePlace> places;
    // Each line is taken by value so the CR removal below edits a copy; a final LF leaves an empty
    // last piece, which the column check then skips.
    for (QByteArray line : bytes.split('\n')) {
        // Every CR goes, not only one at the line's end.
        line.replace('\r', QByteArray());
        const QByteArrayList columns = line.split('\t');
        // More than eight columns are allowed; only columns 3 to 7 are read.
        if (columns.size() < 8 || columns[4].isEmpty() || columns[5].isEmpty() ||
            columns[4].size() > longest || columns[5].size() > longest)
            continue;
        // Name and region are optional: too long, they turn empty instead of dropping the line.
        const auto optional = [](const QByteArray &text) {
            return text.size() > longest ? QString() : decoded(text);
        };
        const QByteArrayList lineCodes = columns[7].split(',');
        // At most 100 comma slots per line are looked at, counting empty ones; "7777,,7778" has
        // three slots, the empty middle one is skipped, and two records result.
        for (qsizetype i = 0; i < lineCodes.size() && i < 100; ++i) {
            if (lineCodes[i].isEmpty() || lineCodes[i].size() > longest)
                continue;
            // codes and places grow in step, so codes[i] is the code of places[i]; a line with
            // three codes gives three records sharing one place.
            codes << decoded(lineCodes[i]);
            places.push_back({decoded(columns[4]), decoded(columns[5]), optional(columns[3]),
                              optional(columns[6])});
        }
    }
    return places;
}

bool samePlace(const FilePlace &a, const FilePlace &b)
{
    // Coordinates compare as text, so "13.38" and "13.3800" differ here.
    return a.lat == b.lat && a.lon == b.lon && a.name == b.name && a.region == b.region;
}

QString describe(const QString &code, const FilePlace &place)
{
    // A readable record for failure messages: code, latitude, longitude, name and region joined by
    // blanks.
    return code + u' ' + place.lat + u' ' + place.lon + u' ' + place.name + u' ' + place.region;
}

// Every record of a file in order, and each code's place as its first line gives it, in the
// index and in the coordinate table filled from it; returns an empty text or the first fault.
QString compareWithPlainReading(const QString &program, int country, const QByteArray &bytes)
{
    QStringList codes;
    const std::vector<FilePlace> plain = plainReading(bytes, codes);
    PlaceIndex index(program);
    const auto file = index.countryFile(country);
    // The record count is checked first, so the loop below can index both sequences alike.
    if (file->size() != plain.size())
        return QStringLiteral("%1 records, plainly %2").arg(file->size()).arg(plain.size());
    // Maps each code to the index of its first record, which is the place every lookup must give
    // for it.
    QHash<QString, std::size_t> first;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const QString &code = codes[static_cast<qsizetype>(i)];
        if (!first.contains(code))
            first.insert(code, i);
        // Records must match the plain reading one by one, in file order.
        if (file->code(i) != code || !samePlace(file->place(i), plain[i]))
            return QStringLiteral("record %1: %2").arg(i).arg(describe(code, file->place(i)));
    }
    // The table gets its own PlaceIndex over the same folder, so its answers do not share a
    // reading with index above.
    CoordinateTable table(program, nullptr, std::make_shared<PlaceIndex>(program));
    table.ReadInFiles(country);
    // Every distinct code is asked three ways: the index, the table's findPlace and the table's
    // getlatlon, and all must give the first line's place.
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        const auto found = index.place(it.key(), country);
        const auto inTable = table.findPlace(it.key(), country);
        QString lat;
        QString lon;
        const FilePlace &want = plain[it.value()];
        if (!found || !samePlace(*found, want) || !inTable || !samePlace(*inTable, want) ||
            !table.getlatlon(lat, lon, it.key(), country) || lat != want.lat || lon != want.lon)
            return QStringLiteral("code %1 is not at %2").arg(it.key(), describe(it.key(), want));
    }
    // An empty text means every check passed.
    return QString();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QVERIFY and QCOMPARE here return only from this helper on failure; the failure is still
    // recorded for the test that called it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Each slot ending in _data fills the rows that QTest feeds to the slot of the same name without
// it.
class PlaceIndexTest : public QObject
{
    Q_OBJECT

private slots:
    void realFilesReadAsPlainly_data();
    void realFilesReadAsPlainly();
    void generatedFilesReadAsPlainly();
    void answersAsTheCoordinateTable();
    void placeOfRow_data();
    void placeOfRow();
    void readOncePerStamp();
    void kreisOfRow_data();
    void kreisOfRow();
    void kreisLinesDamaged_data();
    void kreisLinesDamaged();
    void kreisFileReadOncePerStamp();
    void realKreisFile();
};

void PlaceIndexTest::realFilesReadAsPlainly_data()
{
    // The row names give the file that each country number stands for throughout these tests: 0, 1
    // and 2.
    QTest::addColumn<int>("country");
    QTest::newRow("de.txt") << 0;
    QTest::newRow("at.txt") << 1;
    QTest::newRow("ch.txt") << 2;
}

// Every code of the country files the build made, as a plain reading of the same bytes gives it.
void PlaceIndexTest::realFilesReadAsPlainly()
{
    QFETCH(int, country);
    // The trailing slash matters: file names are appended straight to this folder text.
    const QString program = QStringLiteral(BRIVOLA_PROGRAM_DIR "/");
    QFile file(program + countryFileName(country));
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("the build made no country files (no GeoNames extracts)");
    const QByteArray bytes = file.readAll();
    // The plain reading takes no heed of NUL or end-of-file bytes, so the comparison only holds
    // for a file free of both.
    QVERIFY(!bytes.contains('\0') && !bytes.contains('\x1a'));
    // A nearly empty extract would pass the comparison trivially; this demands a real-sized file.
    QVERIFY(bytes.size() > 10000);
    const QString fault = compareWithPlainReading(program, country, bytes);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Generated files: codes repeated across lines (the first line wins), CR LF, broken lines, empty
// regions, overlong names.
void PlaceIndexTest::generatedFilesReadAsPlainly()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath("program/");
    QVERIFY(QDir().mkpath(program));
    // A fixed seed draws the same 40 files on every run, so a failing round number reproduces.
    QRandomGenerator random(1712);
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes = randomCountryFile(random);
        // In rounds 1, 5, 9 and on, a line with a 300-byte name is added, which becomes an empty
        // name, and its codes have an empty slot between them, giving two records.
        if (round % 4 == 1)
            bytes += "9\tXX\t" + QByteArray(300, 'N') + "\t45.1\t7.2\tLand\t7777,,7778\n";
        // Written as ch.txt and compared as country 2, the pairing set in
        // realFilesReadAsPlainly_data.
        writeFile(program + "ch.txt", bytes);
        const QString fault = compareWithPlainReading(program, 2, bytes);
        QVERIFY2(fault.isEmpty(), qPrintable(QString::number(round) + u' ' + fault));
    }
}

void PlaceIndexTest::answersAsTheCoordinateTable()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath("program/");
    QRandomGenerator random(20261217);
    // Round 0 uses the fixture files; rounds 1 to 7 overwrite all three country files with
    // generated ones.
    for (int round = 0; round < 8; ++round) {
        if (round == 0) {
            QVERIFY(writeCountryFixtures(program));
        } else {
            for (const char *name : {"de.txt", "at.txt", "ch.txt"}) {
                QFile file(program + name);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(randomCountryFile(random));
            }
        }
        // A new index each round, built after the files are written, so it reads this round's
        // files.
        PlaceIndex index(program);
        for (int country = 0; country < 3; ++country) {
            CoordinateTable table(program);
            table.ReadInFiles(country);
            QStringList codes;
            // Codes 1000 to 1399 cover all generated codes and 100 that never occur, mixed with
            // 400 random odd codes.
            for (int i = 0; i < 400; ++i)
                codes << QString::number(1000 + i) << randomCode(random);
            // Codes known to the fixtures, plus a six-unit code that is 1010 followed by a NUL and
            // an x; whatever the table answers for it, the index must answer the same.
            codes << "01067"
                  << "10117"
                  << "6900"
                  << "1010" << QString::fromUtf16(u"1010\0x", 6);
            for (const QString &code : codes) {
                const auto plain = table.findPlace(code, country);
                const auto fast = index.place(code, country);
                // Presence must agree first; only then are the four fields compared.
                QVERIFY2(bool(plain) == bool(fast), qPrintable(code));
                if (plain) {
                    QCOMPARE(fast->lat, plain->lat);
                    QCOMPARE(fast->lon, plain->lon);
                    QCOMPARE(fast->name, plain->name);
                    QCOMPARE(fast->region, plain->region);
                }
            }
        }
    }
}

void PlaceIndexTest::placeOfRow_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lon");
    // The country also tells the expected outcome: 0, 1 or 2 is the country the place lies in.
    QTest::addColumn<int>("country"); // -1: no place
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("region");
    // The expected results show that the row's coordinates choose between countries (6900 in
    // Austria or Switzerland), that a longitude of 13.38 still matches Berlin, and that 01067 at
    // 51.5893 gets no place.
    QTest::newRow("leading zero") << "01067"
                                  << "51.0493"
                                  << "13.7381" << 0 << "Dresden"
                                  << "Sachsen";
    QTest::newRow("merged caption") << "10115,10117"
                                    << "52.5244"
                                    << "13.3800" << 0 << "Berlin"
                                    << "Berlin";
    QTest::newRow("first code unknown") << "99999,10117"
                                        << "52.5244"
                                        << "13.38" << 0 << "Berlin"
                                        << "Berlin";
    QTest::newRow("6900 at Bregenz") << "6900"
                                     << "47.5031"
                                     << "9.7471" << 1 << "Bregenz"
                                     << "Vorarlberg";
    QTest::newRow("6900 at Lugano") << "6900"
                                    << "46.0037"
                                    << "8.9511" << 2 << "Lugano"
                                    << "Ticino";
    QTest::newRow("1010 near Lausanne, 30 km off") << "1010"
                                                   << "46.7900"
                                                   << "6.6323" << 2 << "Lausanne"
                                                   << "Vaud";
    QTest::newRow("umlauts") << "8001"
                             << "47.3769"
                             << "8.5417" << 2 << "Zürich"
                             << "Kanton Zürich";
    QTest::newRow("60 km off") << "01067"
                               << "51.5893"
                               << "13.7381" << -1 << ""
                               << "";
    QTest::newRow("no coordinates") << "01067"
                                    << ""
                                    << "" << -1 << ""
                                    << "";
    QTest::newRow("code of no country") << "99999"
                                        << "51.0493"
                                        << "13.7381" << -1 << ""
                                        << "";
}

void PlaceIndexTest::placeOfRow()
{
    QFETCH(QString, codes);
    QFETCH(QString, lat);
    QFETCH(QString, lon);
    QFETCH(int, country);
    QFETCH(QString, name);
    QFETCH(QString, region);
    QTemporaryDir folder;
    QVERIFY(writeCountryFixtures(folder.filePath("program/")));
    PlaceIndex index(folder.filePath("program/"));
    // placeOfRow takes the row's code text, which may hold several codes, with its latitude and
    // longitude; name and region are checked only when a place is found.
    const auto found = index.placeOfRow(codes, lat, lon);
    QCOMPARE(found ? found->country : -1, country);
    if (found) {
        QCOMPARE(found->place.name, name);
        QCOMPARE(found->place.region, region);
    }
}

// Each file is read once per stamp: questions and reloads of an unchanged file keep the reading;
// a changed file is read again by the next refresh, which the coordinate table's reload and the
// offline map make; a vanished file leaves its country without places.
void PlaceIndexTest::readOncePerStamp()
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program/"));
    QVERIFY(writeCountryFixtures(program));
    // The data folder takes the offline map written further down.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data")));
    // One shared index serves the table and the map pages, so a refresh made through either one
    // reaches both.
    const auto index = std::make_shared<PlaceIndex>(program);
    CoordinateTable table(program, nullptr, index);
    MapPages pages(index);
    const TallyRow dresden{"01067", "1", "", "51.0493", "13.7381"};
    QCOMPARE(pages.placeNames(dresden), QStringLiteral("01067 Dresden"));
    // The raw pointer identifies the reading: the same pointer after a reload and a refresh shows
    // the file was not read again.
    const CountryPlaces *read = index->countryFile(0).get();
    table.ReadInFiles(0);
    index->refresh();
    QCOMPARE(index->countryFile(0).get(), read);
    // The modification time is pushed a set number of seconds ahead, so each rewrite carries a
    // stamp unlike the last one, even at the same size.
    const auto rewrite = [&](const QByteArray &bytes, int seconds) {
        QFile file(program + QStringLiteral("de.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                                 QFileDevice::FileModificationTime));
    };
    // The same size, another time: a change all the same.
    rewrite("1\tSN\tDresden\tDresdem\t51.0493\t13.7381\tSachsen\t01067\n", 10);
    // No refresh has run yet, so the index still answers from the earlier reading.
    QCOMPARE(index->place(u"01067", 0)->name, QStringLiteral("Dresden"));
    // The table's reload refreshes the shared index, so the table and the map pages both see the
    // new name.
    table.ReadInFiles(0);
    QCOMPARE(table.findPlace(QStringLiteral("01067"), 0)->name, QStringLiteral("Dresdem"));
    QCOMPARE(pages.placeNames(dresden), QStringLiteral("01067 Dresdem"));
    // Moved 2 km: the row at the old place is still the code's place.
    rewrite("1\tSN\tDresden\tNeustadt\t51.0650\t13.7500\tSachsen\t01067,01099\n", 20);
    // Writing the offline map makes the refresh this time, without the table being reloaded.
    QVERIFY(pages.writeOfflineMap({dresden}, dir.filePath(QStringLiteral("data/")),
                                  {QStringLiteral("1.1.2027")}));
    QCOMPARE(pages.placeNames(dresden), QStringLiteral("01067 Neustadt"));
    // The index already knows the new code 01099, while the table still answers from its own
    // earlier load until ReadInFiles runs again.
    QCOMPARE(index->place(u"01099", 0)->lat, QStringLiteral("51.0650"));
    QString lat;
    QString lon;
    QVERIFY(!table.getlatlon(lat, lon, QStringLiteral("01099"), 0));
    table.ReadInFiles(0);
    QVERIFY(table.getlatlon(lat, lon, QStringLiteral("01099"), 0));
    QCOMPARE(lat, QStringLiteral("51.0650"));
    QVERIFY(QFile::remove(program + QStringLiteral("de.txt")));
    // With de.txt gone, the reload leaves the table with no codes and the index with no German
    // place.
    table.ReadInFiles(0);
    QCOMPARE(table.plzs.count, 0u);
    QVERIFY(!index->place(u"01067", 0));
    // Austria's file is untouched, so only the vanished file's country loses its places.
    QCOMPARE(index->place(u"1010", 1)->name, QStringLiteral("Wien"));
}

void PlaceIndexTest::kreisOfRow_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lon");
    // The expected text is the Kreis key and name joined by a blank.
    QTest::addColumn<QString>("kreis"); // "key name", empty: none
    QTest::newRow("a code in two Kreise: its first line") << "01067"
                                                          << "51.0493"
                                                          << "13.7381"
                                                          << "14612 Kreisfreie Stadt Dresden";
    QTest::newRow("merged row: the first code the file holds") << "10115,10117"
                                                               << "52.5244"
                                                               << "13.3800"
                                                               << "11000 Berlin, Stadt";
    QTest::newRow("blanks around the codes") << " 10115 , 10117 "
                                             << "52.5244"
                                             << "13.3800"
                                             << "11000 Berlin, Stadt";
    QTest::newRow("CR LF, umlaut") << "50667"
                                   << "50.9333"
                                   << "6.9500"
                                   << "05315 Kreisfreie Stadt Köln";
    QTest::newRow("a code the file lacks") << "10115"
                                           << "52.5244"
                                           << "13.3800"
                                           << "";
    QTest::newRow("damaged lines only") << "80331"
                                        << "48.1372"
                                        << "11.5755"
                                        << "";
    QTest::newRow("an Austrian row") << "1010"
                                     << "48.2085"
                                     << "16.3721"
                                     << "";
    QTest::newRow("no place: 60 km off") << "01067"
                                         << "51.5893"
                                         << "13.7381"
                                         << "";
    QTest::newRow("no coordinates") << "01067"
                                    << ""
                                    << ""
                                    << "";
}

// A row's Kreis: the row must stand at a German place, then the first of its codes that the
// Kreis file holds gives it.
void PlaceIndexTest::kreisOfRow()
{
    QFETCH(QString, codes);
    QFETCH(QString, lat);
    QFETCH(QString, lon);
    QFETCH(QString, kreis);
    QTemporaryDir folder;
    const QString program = folder.filePath("program/");
    QVERIFY(writeCountryFixtures(program));
    // The Kreis file is written beside the country files as kreise.txt, which is removed below.
    QVERIFY(writeKreisFixture(program));
    PlaceIndex index(program);
    const auto found = index.kreisOfRow(codes, lat, lon);
    QCOMPARE(found ? found->key + u' ' + found->name : QString(), kreis);
    // Without the Kreis file no row has a Kreis, and nothing else changes.
    QVERIFY(QFile::remove(program + "kreise.txt"));
    // A fresh index after the removal, so no earlier reading of the Kreis file carries over.
    PlaceIndex without(program);
    QVERIFY(!without.kreisOfRow(codes, lat, lon));
    // Only whether a place is found is compared, with and without the Kreis file.
    QCOMPARE(bool(without.placeOfRow(codes, lat, lon)), bool(index.placeOfRow(codes, lat, lon)));
}

void PlaceIndexTest::kreisLinesDamaged_data()
{
    QTest::addColumn<QByteArray>("line");
    // Whether the line counts as a record once it sits between two good lines.
    QTest::addColumn<bool>("used");
    // The rows show the rules: exactly three columns; a non-empty code with no blank or comma; a
    // key of digits only, where 17 digits is too long; a name that is not all blank, is valid
    // UTF-8 and is not 201 bytes long; a final CR is allowed.
    QTest::newRow("whole") << QByteArray("01945\t12066\tLandkreis Oberspreewald-Lausitz") << true;
    QTest::newRow("CR LF") << QByteArray("01945\t12066\tOSL\r") << true;
    QTest::newRow("blank in the name") << QByteArray("01945\t12066\t Lausitz ") << true;
    QTest::newRow("no name column") << QByteArray("01945\t12066") << false;
    QTest::newRow("a fourth column") << QByteArray("01945\t12066\tOSL\tBB") << false;
    QTest::newRow("empty code") << QByteArray("\t12066\tOSL") << false;
    QTest::newRow("blank in the code") << QByteArray("01945 \t12066\tOSL") << false;
    QTest::newRow("comma in the code") << QByteArray("01945,01946\t12066\tOSL") << false;
    QTest::newRow("empty key") << QByteArray("01945\t\tOSL") << false;
    QTest::newRow("key not digits") << QByteArray("01945\t1206x\tOSL") << false;
    QTest::newRow("blank name") << QByteArray("01945\t12066\t  ") << false;
    QTest::newRow("not UTF-8") << QByteArray("01945\t12066\tL\xfc"
                                             "bben")
                               << false;
    QTest::newRow("overlong name") << QByteArray("01945\t12066\t" + QByteArray(201, 'L')) << false;
    QTest::newRow("overlong key") << QByteArray("01945\t" + QByteArray(17, '1') + "\tOSL") << false;
}

// Each damaged line is skipped alone: the lines around it stay.
void PlaceIndexTest::kreisLinesDamaged()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, used);
    const auto file =
        KreisFile::parse(QByteArray("01067\t14612\tDresden\n" + line + "\n10117\t11000\tBerlin"));
    // The two good lines around the tested one must always count, used or not.
    QCOMPARE(file->size(), used ? 3u : 2u);
    QCOMPARE(bool(file->find(u"01945")), used);
    QCOMPARE(file->find(u"01067")->name, QStringLiteral("Dresden"));
    QCOMPARE(file->find(u"10117")->key, QStringLiteral("11000"));
}

// The Kreis file is read on the first question, again only after its stamp changed; a vanished
// file, or one larger than any real one, leaves every row without a Kreis.
void PlaceIndexTest::kreisFileReadOncePerStamp()
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program/"));
    QVERIFY(writeCountryFixtures(program));
    // The index is built before any Kreis file exists.
    PlaceIndex index(program);
    const auto kreisOfDresden = [&index] {
        const auto kreis = index.kreisOfRow(u"01067", u"51.0493", u"13.7381");
        return kreis ? kreis->name : QString();
    };
    // The first question reads the Kreis file and stamps its absence.
    QCOMPARE(kreisOfDresden(), QString());
    QVERIFY(writeKreisFixture(program));
    // Not read again without a refresh, and the absence was stamped too.
    QCOMPARE(kreisOfDresden(), QString());
    index.refresh();
    QCOMPARE(kreisOfDresden(), QStringLiteral("Kreisfreie Stadt Dresden"));
    // Kept to prove that a refresh of an unchanged file keeps the same reading.
    const KreisFile *read = index.kreisFile().get();
    index.refresh();
    QCOMPARE(index.kreisFile().get(), read);
    QFile file(program + QStringLiteral("kreise.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("01067\t14612\tDresden, Stadt\n") > 0);
    // The stamp is set a set number of seconds ahead so the refresh sees a change.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(10),
                             QFileDevice::FileModificationTime));
    file.close();
    index.refresh();
    QCOMPARE(kreisOfDresden(), QStringLiteral("Dresden, Stadt"));
    // A sparse file past the limit: not read at all.
    QVERIFY(file.resize(KreisFile::maxFileBytes + 1));
    index.refresh();
    QCOMPARE(kreisOfDresden(), QString());
    QVERIFY(QFile::remove(program + QStringLiteral("kreise.txt")));
    index.refresh();
    QCOMPARE(kreisOfDresden(), QString());
}

// The Kreis file the build made from GeoNames' German extract, beside de.txt.
void PlaceIndexTest::realKreisFile()
{
    const QString program = QStringLiteral(BRIVOLA_PROGRAM_DIR "/");
    if (!QFile::exists(program + "de.txt"))
        QSKIP("the build made no country files (no GeoNames extracts)");
    PlaceIndex index(program);
    // The real file must hold over 8000 records.
    QVERIFY(index.kreisFile()->size() > 8000);
    // The row takes the coordinates de.txt gives the code, so it stands at that code's German
    // place, as kreisOfRow requires.
    const auto place = index.place(u"01945", 0);
    QVERIFY(place);
    const auto kreis = index.kreisOfRow(u"01945", place->lat, place->lon);
    QVERIFY(kreis);
    QCOMPARE(kreis->key, QStringLiteral("12066"));
    QCOMPARE(kreis->name, QStringLiteral("Landkreis Oberspreewald-Lausitz"));
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(PlaceIndexTest)
#include "tst_placeindex.moc"
