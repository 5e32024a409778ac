/*
 * Checks GeoNamesConverter, which reads GeoNames postal-code extracts and writes the program's
 * Windows-1252 country file and a German Kreis file. Each test gives one or more extracts to a
 * fresh converter through addExtract. It then compares countryFile, kreisFile, skippedRows or
 * codeCount with golden fixture files or with inline bytes; the golden tests run twice, with a new
 * converter each time, so the output must not vary from run to run. The static helpers asciiName
 * and coordinateText are tested alone. Two tests need BRIVOLA_GEONAMES_DIR to name a folder of
 * real extracts, and they keep what they build in members for their later data rows.
 */
#include <algorithm>

#include <QFile>
#include <QHash>
#include <QString>
#include <QTest>

#include "tools/GeoNamesConverter.h"
#include "util/Cp1252.h"

namespace {

QByteArray fixture(const char *name)
{
    // Fixtures live under the folder the build passes as BRIVOLA_TEST_DATA; a missing one stops
    // the whole run through qFatal rather than failing a single test.
    QFile file(QStringLiteral(BRIVOLA_TEST_DATA "/geonames/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

QByteArray row(const QByteArray &code, const QByteArray &latitude, const QByteArray &longitude)
{
    // Columns: country, code, place, admin name 1, admin code 1, four empty admin columns (so no
    // Kreis), latitude, longitude and an accuracy of 4; the newline ends each row, so rows can be
    // concatenated.
    return "DE\t" + code + "\tOrt\tLand\tLA\t\t\t\t\t" + latitude + '\t' + longitude + "\t4\n";
}

// A row with a Kreis (admin name 3 and admin code 3).
QByteArray kreisRow(const QByteArray &country, const QByteArray &code, const QByteArray &key,
                    const QByteArray &name, const QByteArray &latitude = "50.1")
{
    // Like row, but the admin name 3 and code 3 columns hold the Kreis name and key, with a fixed
    // longitude of 8.2 and a latitude that callers can make unusable.
    return country + '\t' + code + "\tOrt\tLand\tLA\t\t\t" + name + '\t' + key + '\t' + latitude +
           "\t8.2\t4\n";
}

} // namespace

class TestGeoNamesConverter : public QObject
{
    Q_OBJECT

private slots:
    void writesGoldenCountryFile();
    void mergesLiechtensteinIntoSwissFile();
    void readsRowVariants_data();
    void readsRowVariants();
    void skipsUnusableRows_data();
    void skipsUnusableRows();
    void splitsLinesAtCodeLimit();
    void writesGoldenKreisFile();
    void choosesOneKreisPerCode_data();
    void choosesOneKreisPerCode();
    void asciiName_data();
    void asciiName();
    void coordinateText_data();
    void coordinateText();
    void namesResidentsWrite_data();
    void namesResidentsWrite();
    void realKreise_data();
    void realKreise();

private:
    // Code → place name of the country files made from the real extracts, by file name.
    QHash<QString, QHash<QString, QString>> m_realNames;
    // Code → line of the Kreis file made from the real German extract.
    QHash<QString, QString> m_realKreise;
};

// The fixture holds a code with three localities (mean), two codes at one rounded point whose
// larger one comes first, a leading zero, umlauts, ß, a letter outside Windows-1252 and three
// unusable rows.
void TestGeoNamesConverter::writesGoldenCountryFile()
{
    // Expected codeCount 7 and skippedRows 3 match the fixture's seven usable codes and three bad
    // rows.
    const QByteArray expected = fixture("expected-de.txt");
    // A second run with a new converter must give the same bytes, so nothing may depend on hash
    // order or leftover state.
    for (int run = 0; run < 2; ++run) {
        GeoNamesConverter converter;
        converter.addExtract(fixture("de-extract.txt"));
        QCOMPARE(converter.countryFile(), expected);
        QCOMPARE(converter.skippedRows(), 3);
        QCOMPARE(converter.codeCount(), 7);
    }
}

// Liechtenstein's codes lie among the Swiss ones; the order of the extracts does not matter.
void TestGeoNamesConverter::mergesLiechtensteinIntoSwissFile()
{
    GeoNamesConverter swissFirst;
    swissFirst.addExtract(fixture("ch-extract.txt"));
    swissFirst.addExtract(fixture("li-extract.txt"));
    // Liechtenstein has no file of its own: its extract goes into the same converter as the Swiss
    // one.
    QCOMPARE(swissFirst.countryFile(), fixture("expected-ch.txt"));

    GeoNamesConverter liechtensteinFirst;
    liechtensteinFirst.addExtract(fixture("li-extract.txt"));
    liechtensteinFirst.addExtract(fixture("ch-extract.txt"));
    // Adding the extracts in the other order must give exactly the same file, so output order
    // comes from sorting and not from input order.
    QCOMPARE(liechtensteinFirst.countryFile(), swissFirst.countryFile());
}

void TestGeoNamesConverter::readsRowVariants_data()
{
    QTest::addColumn<QByteArray>("extract");
    QTest::addColumn<QByteArray>("expected");

    // The expected output line: a running number, the admin code LA, the place name twice, both
    // coordinates at four decimals, the region and then the comma-joined codes.
    const auto line = [](const char *codes) -> QByteArray {
        return QByteArray("1\tLA\tOrt\tOrt\t47.5000\t9.2500\tLand\t") + codes + '\n';
    };
    QTest::newRow("CR LF line ends")
        << QByteArray("DE\t8000\tOrt\tLand\tLA\t\t\t\t\t47.5\t9.25\r\n") << line("8000");
    // A row that ends without a newline and lacks the accuracy column is still usable.
    QTest::newRow("no accuracy column, no last LF")
        << QByteArray("DE\t8000\tOrt\tLand\tLA\t\t\t\t\t47.5\t9.25") << line("8000");
    QTest::newRow("negative degrees")
        << row("0001", "-47.5", "-9.25")
        << QByteArray("1\tLA\tOrt\tOrt\t-47.5000\t-9.2500\tLand\t0001\n");
    // Two rows of one code are averaged: (47.4 + 47.6) / 2 = 47.5 and (9.2 + 9.3) / 2 = 9.25,
    // which gives the same line as a single row at 47.5, 9.25.
    QTest::newRow("same code in two rows: mean")
        << QByteArray(row("8000", "47.4", "9.2") + row("8000", "47.6", "9.3")) << line("8000");
    // Codes at the same point share a line and sort as strings, so "10" comes before "9".
    QTest::newRow("codes sort as text")
        << QByteArray(row("9", "47.5", "9.25") + row("10", "47.5", "9.25")) << line("10,9");
}

void TestGeoNamesConverter::readsRowVariants()
{
    QFETCH(QByteArray, extract);
    QFETCH(QByteArray, expected);
    GeoNamesConverter converter;
    converter.addExtract(extract);
    QCOMPARE(converter.skippedRows(), 0);
    QCOMPARE(converter.countryFile(), expected);
}

void TestGeoNamesConverter::skipsUnusableRows_data()
{
    QTest::addColumn<QByteArray>("extract");

    QTest::newRow("no longitude column") << QByteArray("DE\t8000\tOrt\tLand\tLA\t\t\t\t\t47.5\n");
    QTest::newRow("empty code") << row("", "47.5", "9.25");
    // A comma inside a code would mix with the comma that separates codes on output lines, so such
    // a row is skipped.
    QTest::newRow("comma in code") << row("8000,8001", "47.5", "9.25");
    QTest::newRow("decimal comma") << row("8000", "47,5", "9.25");
    QTest::newRow("text after number") << row("8000", "47.5x", "9.25");
    QTest::newRow("empty longitude") << row("8000", "47.5", "");
    QTest::newRow("not a number") << row("8000", "nan", "9.25");
    // Latitudes beyond ±90 are refused even though they parse as numbers.
    QTest::newRow("latitude beyond pole") << row("8000", "90.5", "9.25");
    // An empty line counts as a skipped row as well.
    QTest::newRow("empty line") << QByteArray("\n");
}

void TestGeoNamesConverter::skipsUnusableRows()
{
    QFETCH(QByteArray, extract);
    GeoNamesConverter converter;
    // One good row follows each bad one, so exactly one skipped row and a single output line show
    // that the bad row neither stopped reading nor left any trace.
    converter.addExtract(QByteArray(extract + row("9000", "47.1", "9.1")));
    QCOMPARE(converter.skippedRows(), 1);
    QCOMPARE(converter.countryFile(), QByteArray("1\tLA\tOrt\tOrt\t47.1000\t9.1000\tLand\t9000\n"));
}

// The program reads at most 100 codes of one line: the 101st code at a place opens a new line.
void TestGeoNamesConverter::splitsLinesAtCodeLimit()
{
    GeoNamesConverter converter;
    QByteArray extract;
    QStringList codes;
    // 101 codes, 100 to 200, all at one point; since each has three digits, text order equals
    // numeric order.
    for (int code = 100; code <= 200; ++code) {
        extract += row(QByteArray::number(code), "47.5", "9.25");
        codes += QString::number(code);
    }
    converter.addExtract(extract);
    const QList<QByteArray> lines = converter.countryFile().split('\n');
    // The file ends with a newline, so the split gives two lines plus an empty last element.
    QCOMPARE(lines.size(), 3);
    // The first line holds the first 100 codes, 100 to 199.
    QCOMPARE(lines[0].split('\t').at(7), codes.first(100).join(u',').toLatin1());
    // The second line has the running number 2 and holds only code 200.
    QCOMPARE(lines[1], QByteArray("2\tLA\tOrt\tOrt\t47.5000\t9.2500\tLand\t200"));
    QCOMPARE(lines[2], QByteArray());
}

// The fixture's Kreise: Berlin's two codes, Dresden's code with three localities, Rosenheim;
// the codes without a Kreis and the unusable rows give no line.
void TestGeoNamesConverter::writesGoldenKreisFile()
{
    const QByteArray expected = fixture("expected-kreise.txt");
    for (int run = 0; run < 2; ++run) {
        GeoNamesConverter converter;
        converter.addExtract(fixture("de-extract.txt"));
        // Kreis lines have three fields: code, Kreis key and Kreis name.
        QCOMPARE(converter.kreisFile(), expected);
    }
}

void TestGeoNamesConverter::choosesOneKreisPerCode_data()
{
    QTest::addColumn<QByteArray>("extract");
    QTest::addColumn<QByteArray>("expected");

    // For each code, the key seen in the most rows wins: 12066 twice against 12062 once.
    QTest::newRow("most rows win")
        << QByteArray(kreisRow("DE", "01945", "12066", "Landkreis Oberspreewald-Lausitz") +
                      kreisRow("DE", "01945", "12062", "Landkreis Elbe-Elster") +
                      kreisRow("DE", "01945", "12066", "Landkreis Oberspreewald-Lausitz"))
        << QByteArray("01945\t12066\tLandkreis Oberspreewald-Lausitz\n");
    // With equal counts the key that sorts first as text wins, "09163" before "09187".
    QTest::newRow("tie: smallest key")
        << QByteArray(kreisRow("DE", "83022", "09187", "Landkreis Rosenheim") +
                      kreisRow("DE", "83022", "09163", "Kreisfreie Stadt Rosenheim"))
        << QByteArray("83022\t09163\tKreisfreie Stadt Rosenheim\n");
    QTest::newRow("rows without a Kreis do not count")
        << QByteArray(kreisRow("DE", "87491", "", "") + kreisRow("DE", "87491", "", "") +
                      kreisRow("DE", "87491", "09780", "Landkreis Oberallgäu"))
        << QByteArray("87491\t09780\tLandkreis Oberallgäu\n");
    // A key alone or a name alone is no Kreis, so neither code gets a line.
    QTest::newRow("key without name, name without key")
        << QByteArray(kreisRow("DE", "87491", "09780", "") +
                      kreisRow("DE", "87492", "", "Landkreis Oberallgäu"))
        << QByteArray();
    // A key's name is chosen over every row of that key across all codes: "Berlin, Stadt" appears
    // in 2 rows against 1 for "Berlin", and all three codes then carry that name.
    QTest::newRow("a key named two ways: the name of most rows")
        << QByteArray(kreisRow("DE", "10115", "11000", "Berlin") +
                      kreisRow("DE", "10117", "11000", "Berlin, Stadt") +
                      kreisRow("DE", "10119", "11000", "Berlin, Stadt"))
        << QByteArray("10115\t11000\tBerlin, Stadt\n10117\t11000\tBerlin, Stadt\n"
                      "10119\t11000\tBerlin, Stadt\n");
    // On a tie the smaller name wins, "Berlin" before "Berlin, Stadt"; output is sorted by code,
    // so 10115 comes first even though its row came second.
    QTest::newRow("a key named two ways, a tie: the smallest name")
        << QByteArray(kreisRow("DE", "10117", "11000", "Berlin, Stadt") +
                      kreisRow("DE", "10115", "11000", "Berlin"))
        << QByteArray("10115\t11000\tBerlin\n10117\t11000\tBerlin\n");
    QTest::newRow("other countries have no Kreise")
        << QByteArray(kreisRow("AT", "1010", "90101", "Wien") +
                      kreisRow("CH", "8001", "261", "Zürich") +
                      kreisRow("DE", "01067", "14612", "Kreisfreie Stadt Dresden"))
        << QByteArray("01067\t14612\tKreisfreie Stadt Dresden\n");
    // Without the unusable rows 12062 would win 2 to 1; the latitudes "x" and "91" make those rows
    // drop out, so 12066 stays.
    QTest::newRow("unusable rows do not count")
        << QByteArray(kreisRow("DE", "01945", "12066", "Landkreis Oberspreewald-Lausitz") +
                      kreisRow("DE", "01945", "12062", "Landkreis Elbe-Elster", "x") +
                      kreisRow("DE", "01945", "12062", "Landkreis Elbe-Elster", "91"))
        << QByteArray("01945\t12066\tLandkreis Oberspreewald-Lausitz\n");
}

void TestGeoNamesConverter::choosesOneKreisPerCode()
{
    QFETCH(QByteArray, extract);
    QFETCH(QByteArray, expected);
    GeoNamesConverter converter;
    converter.addExtract(extract);
    QCOMPARE(converter.kreisFile(), expected);
    // The order of the rows changes nothing.
    QList<QByteArray> lines = extract.split('\n');
    std::reverse(lines.begin(), lines.end());
    GeoNamesConverter reversed;
    reversed.addExtract(lines.join('\n'));
    QCOMPARE(reversed.kreisFile(), expected);
}

void TestGeoNamesConverter::asciiName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QStringLiteral("Wil SG (Kt. St. Gallen)")
                           << QStringLiteral("Wil SG (Kt. St. Gallen)");
    // Umlauts become two letters and ß becomes ss.
    QTest::newRow("small umlauts and sharp s") << QStringLiteral("Tüßling, Bärnau, Rödental")
                                               << QStringLiteral("Tuessling, Baernau, Roedental");
    // The capital ẞ becomes SS, and capital umlauts become a capital plus a small e.
    QTest::newRow("capital umlauts") << QStringLiteral("Ärzen Öhringen Überlingen ẞ")
                                     << QStringLiteral("Aerzen Oehringen Ueberlingen SS");
    QTest::newRow("accents") << QStringLiteral("Genève Saint-Légier-La Chiésaz Neuchâtel")
                             << QStringLiteral("Geneve Saint-Legier-La Chiesaz Neuchatel");
    QTest::newRow("carons") << QStringLiteral("Šentilj Žabljak")
                            << QStringLiteral("Sentilj Zabljak");
    // An umlaut written as u plus a combining diaeresis gives the same result as a precomposed ü.
    QTest::newRow("decomposed umlaut")
        << QStringLiteral("Mu\u0308nchen") << QStringLiteral("Muenchen");
    // Letters that have no ASCII base letter become a question mark each.
    QTest::newRow("no ASCII base letter")
        << QStringLiteral("Łobez Ærø") << QStringLiteral("?obez ?r?");
    // A character beyond 16 bits takes two UTF-16 units but gives a single question mark.
    QTest::newRow("beyond 16 bits") << QStringLiteral("A\U0001F600B") << QStringLiteral("A?B");
}

void TestGeoNamesConverter::asciiName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(GeoNamesConverter::asciiName(name), expected);
}

void TestGeoNamesConverter::coordinateText_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pads to four decimals") << 13.38 << QStringLiteral("13.3800");
    // Rounds to the nearest fourth decimal: 52.532499 gives 52.5325.
    QTest::newRow("rounds up") << 52.532499 << QStringLiteral("52.5325");
    QTest::newRow("rounds down") << 6.63284 << QStringLiteral("6.6328");
    QTest::newRow("negative") << -3.14159 << QStringLiteral("-3.1416");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0.0000");
    // -0.00004 rounds to zero and must print without a minus sign, just as -0.0 does.
    QTest::newRow("tiny negative is no negative zero") << -0.00004 << QStringLiteral("0.0000");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0.0000");
}

void TestGeoNamesConverter::coordinateText()
{
    QFETCH(double, degrees);
    QFETCH(QString, expected);
    QCOMPARE(GeoNamesConverter::coordinateText(degrees), expected);
}

// The place names of the country files made from GeoNames' own extracts: municipalities, not
// districts or hamlets, and no district suffix.
void TestGeoNamesConverter::namesResidentsWrite_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    const char *cases[][3] = {
        {"ch.txt", "6900", "Lugano"},
        {"at.txt", "6900", "Bregenz"},
        {"at.txt", "6020", "Innsbruck"},
        {"at.txt", "8010", "Graz"},
        {"at.txt", "1010", "Wien"},
        {"ch.txt", "1003", "Lausanne"},
        {"ch.txt", "3011", "Bern"},
        {"ch.txt", "8001", "Zürich"},
        {"ch.txt", "9490", "Vaduz"},
        {"de.txt", "70173", "Stuttgart"},
        {"de.txt", "60311", "Frankfurt am Main"},
        {"de.txt", "10115", "Berlin"},
        {"de.txt", "01067", "Dresden"},
        {"de.txt", "80331", "München"},
    };
    // Each row is named by file and code, for example "at.txt 6900"; the names are UTF-8 source
    // text.
    for (const auto &[file, code, name] : cases)
        QTest::addRow("%s %s", file, code) << file << code << QString::fromUtf8(name);
}

void TestGeoNamesConverter::namesResidentsWrite()
{
    const QString folder = qEnvironmentVariable("BRIVOLA_GEONAMES_DIR");
    // These rows are skipped when no real extracts are at hand.
    if (folder.isEmpty())
        QSKIP("BRIVOLA_GEONAMES_DIR names no folder of GeoNames extracts");
    // The country files are built only for the first data row and kept in m_realNames, which lives
    // as long as the test object, for the rows that follow.
    if (m_realNames.isEmpty()) {
        const std::pair<QString, QStringList> files[] = {
            {"de.txt", {"DE.txt"}}, {"at.txt", {"AT.txt"}}, {"ch.txt", {"CH.txt", "LI.txt"}}};
        for (const auto &[file, extracts] : files) {
            GeoNamesConverter converter;
            for (const QString &extract : extracts) {
                QFile in(folder + u'/' + extract);
                QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(in.fileName()));
                converter.addExtract(in.readAll());
            }
            QHash<QString, QString> &names = m_realNames[file];
            for (const QByteArray &line : converter.countryFile().split('\n')) {
                const QList<QByteArray> columns = line.split('\t');
                // Skips the empty element after the final newline, and any line that has fewer
                // than the eight columns an output line holds.
                if (columns.size() < 8)
                    continue;
                // Windows-1252 has one byte per character, so the byte count of the name column is
                // also its length in UTF-16 units.
                QString name(columns[3].size(), Qt::Uninitialized);
                cp1252::decode(columns[3], reinterpret_cast<char16_t *>(name.data()));
                for (const QByteArray &code : columns[7].split(','))
                    names.insert(QString::fromLatin1(code), name); // codes are unique per file
            }
        }
    }
    QFETCH(QString, file);
    QFETCH(QString, code);
    QFETCH(QString, name);
    // A code that is missing gives an empty string, which fails against every expected name.
    QCOMPARE(m_realNames.value(file).value(code), name);
}

// The Kreise of GeoNames' own German extract, as the program's Kreis file holds them.
void TestGeoNamesConverter::realKreise_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("line");
    QTest::newRow("01945") << "01945"
                           << "01945\t12066\tLandkreis Oberspreewald-Lausitz";
    QTest::newRow("01067") << "01067"
                           << "01067\t14612\tKreisfreie Stadt Dresden";
    QTest::newRow("10115") << "10115"
                           << "10115\t11000\tBerlin, Stadt";
    QTest::newRow("80331") << "80331"
                           << "80331\t09162\tKreisfreie Stadt München";
    // A code without a Kreis has no line, so the lookup gives the empty default.
    QTest::newRow("no Kreis") << "87491"
                              << "";
}

void TestGeoNamesConverter::realKreise()
{
    const QString folder = qEnvironmentVariable("BRIVOLA_GEONAMES_DIR");
    if (folder.isEmpty())
        QSKIP("BRIVOLA_GEONAMES_DIR names no folder of GeoNames extracts");
    // Built once, at the first data row, like m_realNames.
    if (m_realKreise.isEmpty()) {
        QFile in(folder + QStringLiteral("/DE.txt"));
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(in.fileName()));
        GeoNamesConverter converter;
        converter.addExtract(in.readAll());
        // The Kreis file is read as UTF-8, unlike the Windows-1252 country file.
        const QString file = QString::fromUtf8(converter.kreisFile());
        // The file must end with a newline, so the last line is complete.
        QVERIFY(file.endsWith(u'\n'));
        const QStringList lines = file.split(u'\n', Qt::SkipEmptyParts);
        // One line per German code that has a Kreis: thousands of them, each with three columns.
        QVERIFY(lines.size() > 8000);
        for (const QString &line : lines) {
            QVERIFY2(line.count(u'\t') == 2, qPrintable(line));
            // The first tab-separated field is the code, which is the key for the lookup below.
            m_realKreise.insert(line.section(u'\t', 0, 0), line);
        }
    }
    QFETCH(QString, code);
    QFETCH(QString, line);
    QCOMPARE(m_realKreise.value(code), line);
}

QTEST_GUILESS_MAIN(TestGeoNamesConverter)
#include "tst_geonamesconverter.moc"
