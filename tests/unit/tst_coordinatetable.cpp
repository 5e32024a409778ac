/*
 * Tests a table that maps the codes in per-country tab-separated files to latitude and longitude
 * text, and the parser that reads those files. The two fixtures are written once into a temporary
 * folder by initTestCase. Each test then builds its own CoordinateTable over a folder: the table
 * reads a country's file on its first lookup and again only when ReadInFiles is called. The data
 * rows of lookup pin down how columns, commas, line ends, NUL bytes, overlong fields and the
 * end-of-file byte are treated. A randomized test checks that the whole-line scan hands out the
 * same records as the byte-by-byte scan, however the file is cut into blocks.
 */
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "geo/CoordinateTable.h"
#include "geo/CountryFileParser.h"

namespace {

// Country indices for getlatlon, findPlace and ReadInFiles. The lookups below show that index 0
// reads de.txt and index 1 reads at.txt; no file is ever written for index 2.
constexpr int germany = 0;
constexpr int austria = 1;
constexpr int switzerland = 2;

// One line of a country file: column 3 the place name, 4 and 5 the coordinates, 6 the state,
// 7 the codes.
QByteArray line(const QByteArray &lat, const QByteArray &lon, const QByteArray &codes,
                const QByteArray &end = "\n", const QByteArray &name = "name",
                const QByteArray &state = "state")
{
    // The end is appended as given, so an empty end leaves the line open and the caller can append
    // further columns before its own line break, as the wide line and the no-line-end case do.
    return "id\tST\tascii\t" + name + '\t' + lat + '\t' + lon + '\t' + state + '\t' + codes + end;
}

// The German fixture: every case that the reader has to get right, each on its own line.
QByteArray germanFixture()
{
    // Each line below serves one or more rows of lookup_data, and the order matters:
    // duplicateCodeFindsFirstLine reads the codes back in this order.
    QByteArray bytes;
    // A byte-order mark is no mark to this reader, and a title line is data.
    bytes += "\xEF\xBB\xBF" + line("Latitude", "Longitude", "Codes", "\r\n");
    // CRLF ending: the lookup of 10115 must give "13.40" with no trailing CR.
    bytes += line("52.52", "13.40", "10115,10117", "\r\n");
    // Leading, doubled and trailing commas must not store empty codes, so 20115 and 20117 come out
    // next to each other.
    bytes += line("52.53", "13.41", ",20115,,20117,");
    // The blank after the comma is kept, so only " 30117" is found and "30117" is not.
    bytes += line("52.54", "13.42", "30115, 30117");
    // An empty longitude drops the whole line, so 40115 and 40117 are never stored.
    bytes += line("52.55", "", "40115,40117");
    // Only seven columns, so the codes column is absent and 50115 is not found.
    bytes += "id\tST\tascii\tname\t52.56\t13.43\t50115\n"; // only 7 columns
    // A second 10115; lookups must still answer with the first line's 52.52, while both
    // occurrences are stored.
    bytes += line("1.0", "2.0", "10115");
    // Used to show that codes keep their letter case: AB12 is found, ab12 is not.
    bytes += line("7.1", "7.2", "AB12");
    // Lone CRs inside fields are dropped, giving latitude "8.1" and code "80115".
    bytes += line("8.\r1", "8.2", "80\r115");
    // Bytes above 0x7F are taken one character each from Windows-1252, so "M\xC3\xA4" gives two
    // characters and not one decoded UTF-8 character.
    bytes += line("9.1", "9.2", "Z\x80,M\xC3\xA4");
    // Empty end, then 300 extra TAB columns and the line break: the code in its usual column must
    // still be found on a line this wide.
    QByteArray wide = line("10.1", "10.2", "C100", QByteArray());
    for (int i = 0; i < 300; ++i)
        wide += "\tx";
    bytes += wide + '\n';
    // 150 codes K0 to K149, each followed by a comma. Only the first 100 are kept, so K99 is found
    // and K100 is not.
    QByteArray codes;
    for (int i = 0; i < 150; ++i)
        codes += 'K' + QByteArray::number(i) + ',';
    // The TAB after the codes opens one more column, and its text must not be taken as a code.
    bytes += line("11.1", "11.2", codes + "\tcolumn 8");
    // Explicit lengths keep the NULs, which a plain literal would cut. Each field ends at its
    // first NUL: latitude "12.1", code "N1". Then N2 is stored, but "\0N3" is empty up to its NUL
    // and is not.
    bytes += line(QByteArray("12.1\0junk", 9), "12.2", QByteArray("N1\0tail,N2,\0N3", 14));
    // A latitude that is empty up to its NUL drops the line, so N4 is not found.
    bytes += line(QByteArray("\0x", 2), "13.2", "N4");
    // The 300-character code is skipped, yet L1 behind it on the same line is still stored.
    bytes += line("14.1", "14.2", QByteArray(300, 'L') + ",L1");
    // An overlong latitude drops the whole line, so L2 is not found.
    bytes += line(QByteArray(300, '5'), "15.2", "L2");
    // The German 1010, which changeOfCountryReloads expects to answer with 16.1 before it switches
    // to the Austrian file.
    bytes += line("16.1", "16.2", "1010");
    // The last line has no line end and must still be read.
    bytes += line("17.1", "17.2", "LAST", QByteArray()); // no line end
    return bytes;
}

// The 0x1A byte between the second and third lines ends reading, so 1010 and 1020 are found and
// 1030 never is.
QByteArray austrianFixture()
{
    return line("47.1", "15.4", "1010") + line("47.2", "15.5", "1020") + '\x1A' +
           line("47.3", "15.6", "1030");
}

// Every record a parser hands out for these bytes, fed in blocks of the given sizes in turn.
QByteArrayList parse(const QByteArray &bytes, CountryFileParser::LineScan scan,
                     const std::vector<int> &blockSizes)
{
    // Each record becomes one string of code, latitude, longitude, name and region joined by '|',
    // so that two runs can be compared as whole lists.
    QByteArrayList records;
    CountryFileParser parser(
        [&records](const CountryFileParser::Record &record) {
            records << QByteArrayList{record.code.toByteArray(), record.lat.toByteArray(),
                                      record.lon.toByteArray(), record.name.toByteArray(),
                                      record.region.toByteArray()}
                           .join('|');
            return true;
        },
        scan);
    qsizetype at = 0;
    // Block sizes are used in turn, and the last block is cut to what is left. For a 20-byte file
    // and sizes {3, 10}, the blocks are 3, 10, 3 and 4.
    for (std::size_t i = 0; at < bytes.size(); ++i) {
        const qsizetype size =
            std::min<qsizetype>(blockSizes[i % blockSizes.size()], bytes.size() - at);
        // A false from feed stops feeding, but finish is still called, so the records handed out
        // so far are kept.
        if (!parser.feed(QByteArrayView(bytes).sliced(at, size)))
            break;
        at += size;
    }
    parser.finish();
    return records;
}

// A country file of random lines, mostly well formed, seasoned with the bytes that need care:
// TAB, CR, LF, NUL, the end-of-file byte, commas, bytes above 0x7F and overlong texts.
QByteArray randomCountryFile(QRandomGenerator &random)
{
    // The explicit length 9 keeps the NUL in the middle. The comma appears twice, so it is
    // inserted twice as often as the other bytes.
    static const QByteArray odd("\t\r\n\0\x1A,,\x80\xE4", 9);
    const auto text = [&random](int longest) {
        QByteArray bytes;
        // bounded(0, longest) yields 0 to longest - 1, so text(9) gives at most 8 characters drawn
        // from the 12 digits and signs.
        for (int n = random.bounded(0, longest); n > 0; --n)
            bytes += "0123456789.-"[random.bounded(0, 12)];
        return bytes;
    };
    const auto word = [&random](int longest) {
        QByteArray bytes;
        for (int n = random.bounded(0, longest); n > 0; --n)
            bytes += "Abz \xE4\xFC-"[random.bounded(0, 7)];
        return bytes;
    };
    QByteArray file;
    // Up to 29 lines; zero lines gives an empty file, which both scans must handle alike.
    for (int lines = random.bounded(0, 30); lines > 0; --lines) {
        QByteArray codes;
        for (int n = random.bounded(0, 5); n > 0; --n)
            codes += text(7) + ',';
        // Up to four codes, each followed by a comma, then one more code without a comma. About
        // one line in four ends in CRLF.
        QByteArray row = line(text(9), text(9), codes + text(6),
                              random.bounded(0, 4) == 0 ? "\r\n" : "\n", word(12), word(8));
        // About one line in eight gets a single odd byte at a random place, which can split a
        // column or a line, or end the file.
        if (random.bounded(0, 8) == 0)
            row.insert(random.bounded(0, int(row.size())), odd[random.bounded(0, 9)]);
        // About one line in forty gets 300 sevens inserted, which makes whichever field they land
        // in overlong.
        if (random.bounded(0, 40) == 0)
            row.insert(random.bounded(0, int(row.size())), QByteArray(300, '7'));
        file += row;
    }
    return file;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestCoordinateTable : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The path ends in a slash, so file names can be appended to it directly.
    QString folder() const { return m_dir.path() + u'/'; }

private slots:
    // Runs once before all tests, so both fixtures are shared. Tests that need other files make
    // their own temporary folders.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeFile(folder() + u"de.txt", germanFixture()));
        QVERIFY(writeFile(folder() + u"at.txt", austrianFixture()));
    }

    void lookup_data()
    {
        // Columns: the country index, the code to look up, whether it must be found, and the exact
        // latitude and longitude text expected when it is.
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        // Latitude and longitude default to empty because they are only compared on a hit.
        const auto row = [](const char *name, int country, const QString &code, bool found,
                            const char *lat = "", const char *lon = "") {
            QTest::newRow(name) << country << code << found << QString::fromLatin1(lat)
                                << QString::fromLatin1(lon);
        };
        row("first of two codes", germany, u"10115"_qs, true, "52.52", "13.40");
        row("second of two codes", germany, u"10117"_qs, true, "52.52", "13.40");
        row("commas at the ends", germany, u"20115"_qs, true, "52.53", "13.41");
        row("after two commas", germany, u"20117"_qs, true, "52.53", "13.41");
        row("empty code not stored", germany, QString(), false);
        row("blank stays part of code", germany, u" 30117"_qs, true, "52.54", "13.42");
        row("code without its blank", germany, u"30117"_qs, false);
        row("empty longitude", germany, u"40115"_qs, false);
        row("only seven columns", germany, u"50115"_qs, false);
        row("letter case kept", germany, u"AB12"_qs, true, "7.1", "7.2");
        row("other letter case", germany, u"ab12"_qs, false);
        row("lone CR dropped", germany, u"80115"_qs, true, "8.1", "8.2");
        // The byte-order mark sits in the first column, which holds no data, and the title line is
        // read as a normal line, so "Codes" is found.
        row("title line is data", germany, u"Codes"_qs, true, "Latitude", "Longitude");
        row("byte-order mark not recognised", germany, u"M\u00C3\u00A4"_qs, true, "9.1", "9.2");
        row("no UTF-8 decoding", germany, u"M\u00E4"_qs, false);
        row("Windows-1252 byte", germany, u"Z\u20AC"_qs, true, "9.1", "9.2");
        row("column 7 of a wide line", germany, u"C100"_qs, true, "10.1", "10.2");
        row("first of many codes", germany, u"K0"_qs, true, "11.1", "11.2");
        row("hundredth code", germany, u"K99"_qs, true, "11.1", "11.2");
        row("code past the hundredth", germany, u"K100"_qs, false);
        row("column 8 is no code", germany, u"column 8"_qs, false);
        row("text cut at NUL", germany, u"N1"_qs, true, "12.1", "12.2");
        row("code after NUL code", germany, u"N2"_qs, true, "12.1", "12.2");
        // The lookup key is cut at its NUL too, so "N1\0x" finds N1.
        row("key cut at NUL", germany, QStringView(u"N1\0x", 4).toString(), true, "12.1", "12.2");
        row("code starting with NUL", germany, u"N3"_qs, false);
        row("latitude empty up to NUL", germany, u"N4"_qs, false);
        row("overlong code skipped", germany, QString(300, u'L'), false);
        row("code after overlong code", germany, u"L1"_qs, true, "14.1", "14.2");
        row("overlong latitude", germany, u"L2"_qs, false);
        row("last line without line end", germany, u"LAST"_qs, true, "17.1", "17.2");
        row("country file per index", austria, u"1010"_qs, true, "47.1", "15.4");
        row("line before Ctrl-Z", austria, u"1020"_qs, true, "47.2", "15.5");
        row("line behind Ctrl-Z", austria, u"1030"_qs, false);
        row("missing country file", switzerland, u"1010"_qs, false);
        // Indices below zero or past the list make the lookup fail without error.
        row("no country selected", -1, u"10115"_qs, false);
        row("index past the list", 3, u"10115"_qs, false);
    }

    void lookup()
    {
        QFETCH(int, country);
        QFETCH(QString, code);
        QFETCH(bool, found);
        // A new table for each row, so every row makes the table read its file afresh.
        CoordinateTable table(folder());
        // A failed lookup must leave what the caller passed in.
        QString lat = u"unchanged lat"_qs;
        QString lon = u"unchanged lon"_qs;
        QCOMPARE(table.getlatlon(lat, lon, code, country), found);
        // Readedfiles is set by any lookup, including one that fails.
        QVERIFY(table.Readedfiles);
        if (found) {
            // QTEST compares against the data column of that name.
            QTEST(lat, "lat");
            QTEST(lon, "lon");
        } else {
            QCOMPARE(lat, u"unchanged lat"_qs);
            QCOMPARE(lon, u"unchanged lon"_qs);
        }
    }

    void duplicateCodeFindsFirstLine()
    {
        CoordinateTable table(folder());
        QString lat;
        QString lon;
        QVERIFY(table.getlatlon(lat, lon, u"10115"_qs, germany));
        QCOMPARE(lat, u"52.52"_qs);
        // Every occurrence is a record of its own, in file order.
        QStringList codes;
        // The records are walked with First and WhileNext, and table.aplz is read on each step.
        table.plzs.First();
        while (table.plzs.WhileNext())
            codes << QString::fromUtf16(table.aplz->plz);
        QCOMPARE(codes.count(u"10115"_qs), 2);
        // The first five codes in file order: the title line comes first, and nothing sits between
        // 20115 and 20117, which shows that the empty codes were not stored.
        QCOMPARE(codes.mid(0, 5),
                 (QStringList{u"Codes"_qs, u"10115"_qs, u"10117"_qs, u"20115"_qs, u"20117"_qs}));
        QCOMPARE(codes.last(), u"LAST"_qs);
    }

    // Once a file is loaded, the country passed to getlatlon is ignored; only ReadInFiles switches
    // files.
    void changeOfCountryReloads()
    {
        CoordinateTable table(folder());
        QString lat;
        QString lon;
        QVERIFY(table.getlatlon(lat, lon, u"1010"_qs, germany));
        // The answer comes from the German 1010 line of the fixture.
        QCOMPARE(lat, u"16.1"_qs);
        table.ReadInFiles(austria);
        QVERIFY(table.getlatlon(lat, lon, u"1010"_qs, germany)); // loaded: index not used
        QCOMPARE(lat, u"47.1"_qs);
        // The German codes are gone after the reload, so ReadInFiles replaces the records rather
        // than adding to them.
        QVERIFY(!table.getlatlon(lat, lon, u"10115"_qs, germany));
        // There is no file for this index, so the table ends up empty and the next lookup fails
        // even with a valid index.
        table.ReadInFiles(switzerland);
        QVERIFY(!table.getlatlon(lat, lon, u"1010"_qs, austria));
        QCOMPARE(table.plzs.count, 0u);
        table.ReadInFiles(germany);
        QVERIFY(table.getlatlon(lat, lon, u"10115"_qs, austria));
        QCOMPARE(lat, u"52.52"_qs);
    }

    // A failed read counts as done: the file written later is only seen after an explicit
    // ReadInFiles.
    void missingFileIsTriedAgainOnlyByReload()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        const QString path = empty.path() + u'/';
        CoordinateTable table(path);
        // Constructing the table reads nothing.
        QVERIFY(!table.Readedfiles);
        QString lat;
        QString lon;
        QVERIFY(!table.getlatlon(lat, lon, u"10115"_qs, germany));
        // The failed lookup still marks the files as read, so the next lookup does not try the
        // file again.
        QVERIFY(table.Readedfiles);
        QVERIFY(writeFile(path + u"de.txt", line("1", "2", "10115")));
        QVERIFY(!table.getlatlon(lat, lon, u"10115"_qs, germany));
        table.ReadInFiles(germany);
        QVERIFY(table.getlatlon(lat, lon, u"10115"_qs, germany));
        QCOMPARE(lon, u"2"_qs);
    }

    void folderInPlaceOfFile()
    {
        QTemporaryDir dir;
        // A folder named de.txt stands where the file should be; reading it must leave the table
        // empty, not crash it.
        QVERIFY(QDir(dir.path()).mkdir(u"de.txt"_qs));
        CoordinateTable table(dir.path() + u'/');
        QString lat;
        QString lon;
        QVERIFY(!table.getlatlon(lat, lon, u"10115"_qs, germany));
        QCOMPARE(table.plzs.count, 0u);
    }

    // Garbage never crashes the reader, and the well-formed line behind it still loads.
    void badInputStillAnswers_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        // A fixed starting state makes the same 200000 bytes on every run.
        QByteArray binary(200000, '\0');
        quint32 state = 12345;
        for (char &byte : binary) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>((state >> 16) & 0xFF);
            // The end-of-file byte and LF are replaced by TAB, so the garbage stays one line and
            // cannot end reading before the OK line.
            if (byte == '\x1A' || byte == '\n')
                byte = '\t';
        }
        QTest::newRow("binary") << binary + '\n';
        QTest::newRow("only NUL bytes") << QByteArray(100000, '\0') + '\n';
        // The 50 MB latitude is overlong, so the HUGE line is dropped.
        QTest::newRow("50 MB line") << line(QByteArray(50 * 1024 * 1024, '5'), "1", "HUGE");
        QTest::newRow("thousands of columns") << QByteArray(100000, '\t') + "x\n";
        // 100000 commas give only empty codes, none of which may be stored.
        QByteArray commas = line("1", "2", QByteArray(100000, ','));
        QTest::newRow("thousands of commas") << commas;
        // Of the 5000 codes G0 to G4999, only the first 100 are kept, so G100 must not be found.
        QByteArray codes;
        for (int i = 0; i < 5000; ++i)
            codes += "G" + QByteArray::number(i) + ',';
        QTest::newRow("thousands of codes") << line("1", "2", codes);
    }

    void badInputStillAnswers()
    {
        QFETCH(QByteArray, garbage);
        QTemporaryDir dir;
        const QString path = dir.path() + u'/';
        // The well-formed OK line follows the garbage in the same file.
        QVERIFY(writeFile(path + u"de.txt", garbage + line("3", "4", "OK")));
        CoordinateTable table(path);
        QString lat;
        QString lon;
        QVERIFY(!table.getlatlon(lat, lon, u"HUGE"_qs, germany));
        QVERIFY(!table.getlatlon(lat, lon, u"G100"_qs, germany));
        QVERIFY(table.getlatlon(lat, lon, u"OK"_qs, germany));
        QCOMPARE(lat, u"3"_qs);
        // At most 100 codes from the garbage line plus the OK code.
        QVERIFY(table.plzs.count <= 1u + 100u);
    }

    // The whole-line scan is a fast path: it must hand out exactly what the plain byte-by-byte
    // scan hands out, however the file is cut into blocks.
    void wholeLineScanMatchesPlainScan()
    {
        // A fixed seed makes all 3000 rounds reproducible.
        QRandomGenerator random(1217);
        for (int round = 0; round < 3000; ++round) {
            const QByteArray bytes = randomCountryFile(random);
            // A small block size from 1 to 63 and a large one from 1 to 4095 alternate, so line
            // ends fall at many positions within and across blocks.
            const std::vector<int> blocks{random.bounded(1, 64), random.bounded(1, 4096)};
            const QByteArrayList plain =
                parse(bytes, CountryFileParser::LineScan::ByteByByte, {int(bytes.size()) + 1});
            QCOMPARE(parse(bytes, CountryFileParser::LineScan::WholeLines, blocks), plain);
            QCOMPARE(parse(bytes, CountryFileParser::LineScan::WholeLines, {int(bytes.size()) + 1}),
                     plain);
        }
        // The fixture above holds every odd case once.
        QCOMPARE(parse(germanFixture(), CountryFileParser::LineScan::WholeLines, {64 * 1024}),
                 parse(germanFixture(), CountryFileParser::LineScan::ByteByByte, {1}));
    }

    // Each code's place name and region come from its own line, decoded from Windows-1252; a
    // name the reader cannot use is empty and leaves the coordinates usable.
    void findPlaceGivesTheLinesNames()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + u'/';
        // The lines are: a name with a Windows-1252 byte, an empty region with CRLF, a
        // 300-character name that cannot be used, and a repeat of 80331 that must not replace the
        // first line's place.
        QVERIFY(writeFile(path + u"de.txt",
                          line("48.1", "11.5", "80331,80333", "\n", "M\xFCnchen", "Bayern") +
                              line("52.5", "13.4", "10115", "\r\n", "Berlin", "") +
                              line("50.1", "8.6", "60311", "\n", QByteArray(300, 'F'), "Hessen") +
                              line("51.0", "7.0", "80331", "\n", "Later", "Twice")));
        CoordinateTable table(path);
        using Place = CoordinateTable::Place;
        const auto place = [&](const QString &code) { return table.findPlace(code, germany); };
        // Compares every field of a Place, and is false when findPlace returned nothing.
        const auto same = [](const std::optional<Place> &got, const Place &want) {
            return got && got->lat == want.lat && got->lon == want.lon && got->name == want.name &&
                   got->region == want.region;
        };
        QVERIFY(same(place(u"80331"_qs), {"48.1", "11.5", u"München"_qs, "Bayern"}));
        QVERIFY(same(place(u"80333"_qs), {"48.1", "11.5", u"München"_qs, "Bayern"}));
        QVERIFY(same(place(u"10115"_qs), {"52.5", "13.4", "Berlin", ""}));
        // The overlong name comes out empty, while the coordinates and the region stay usable.
        QVERIFY(same(place(u"60311"_qs), {"50.1", "8.6", "", "Hessen"}));
        QVERIFY(!place(u"99999"_qs));
        // A reload starts the names afresh with the new file.
        QVERIFY(writeFile(path + u"at.txt", line("47.5", "9.7", "6900", "\n", "Bregenz", "Vbg")));
        table.ReadInFiles(austria);
        // The German 80331 is gone once the Austrian file is loaded.
        QVERIFY(!table.findPlace(u"80331"_qs, austria));
        QVERIFY(same(table.findPlace(u"6900"_qs, austria), {"47.5", "9.7", "Bregenz", "Vbg"}));
    }

    void strpwcopyMakesTerminatedCopy()
    {
        char16_t *copy = nullptr;
        // Five characters, so the terminator must sit at index 5. The copy is allocated as an
        // array and freed with delete[].
        strpwcopy(copy, u"52.5\u00E4");
        QCOMPARE(QString::fromUtf16(copy), u"52.5\u00E4"_qs);
        QCOMPARE(copy[5], u'\0');
        delete[] copy;
        // An empty view still yields an array holding just the terminator.
        strpwcopy(copy, QStringView());
        QCOMPARE(copy[0], u'\0');
        delete[] copy;
    }
};

QTEST_GUILESS_MAIN(TestCoordinateTable)
#include "tst_coordinatetable.moc"
