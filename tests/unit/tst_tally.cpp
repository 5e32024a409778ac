// The tally table and the entry: counting, merging, percentages, removals and order.
#include <map>
#include <utility>

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "support/ReferenceEntry.h"
#include "tally/BulkEntry.h"
#include "tally/Entry.h"
#include "tally/TallyTable.h"
#include "util/Errors.h"
#include "util/WholeNumber.h"

namespace {

// Rows written as "PLZ|Anzahl|Prozent|Lat|Lon" lines, one row per list item.
void fill(TallyTable &table, const QStringList &rows)
{
    // QStringList::value gives an empty QString past the last field. So a line such as "a|9"
    // becomes a row with an empty percentage and empty coordinates, which dump shows as "a|9|||".
    for (const QString &line : rows) {
        const QStringList f = line.split(u'|');
        table.appendRow({f.value(0), f.value(1), f.value(2), f.value(3), f.value(4)});
    }
}

// Rows are joined in the table's current order, so a comparison checks the row order as well as
// the field texts.
QStringList dump(const TallyTable &table)
{
    QStringList lines;
    for (const TallyRow &row : table.rows())
        lines << QStringList{row.PLZ, row.Anzahl, row.Prozent, row.Lat, row.Lon}.join(u'|');
    return lines;
}

// A coordinate table of a few codes; 10115 and 10117 lie at one place.
struct FakeCoordinates
{
    // The key is a code and the value is its (latitude, longitude) texts. Tests may clear this map
    // or add to it before entering codes.
    std::map<QString, std::pair<QString, QString>> places{
        {QStringLiteral("10115"), {QStringLiteral("52.5323"), QStringLiteral("13.3846")}},
        {QStringLiteral("10117"), {QStringLiteral("52.5323"), QStringLiteral("13.3846")}},
        {QStringLiteral("20095"), {QStringLiteral("53.5511"), QStringLiteral("10.0014")}},
    };
    // This is raised on every call of the lookup, whether or not the code is found. Tests read it
    // to count how often an entry asks for a place.
    int lookups = 0;

    // The returned lambda captures this, so the FakeCoordinates must outlive every use of it. On a
    // miss it leaves lat and lon untouched and returns false.
    LatLonLookup lookup()
    {
        return [this](QString &lat, QString &lon, const QString &plz) {
            ++lookups;
            const auto found = places.find(plz);
            if (found == places.end())
                return false;
            lat = found->second.first;
            lon = found->second.second;
            return true;
        };
    }
};

// Enters a code the way the window does: count, then re-sort.
EntryOutcome enter(TallyTable &table, FakeCoordinates &coordinates, const QString &code)
{
    // The row order the tests compare is the one left by resort, not the order countCode leaves.
    const EntryOutcome outcome = countCode(table, code, coordinates.lookup());
    table.resort();
    return outcome;
}

} // namespace

class TallyTest : public QObject
{
    Q_OBJECT

private slots:
    void workedExample();
    void entryCases_data();
    void entryCases();
    void countAtLimitIsNotWrapped();
    void entryMatchesReference_data();
    void entryMatchesReference();
    void knownCodeIsNotLookedUpAgain();
    void codeCountsAtItsOwnPlace_data();
    void codeCountsAtItsOwnPlace();
    void captionParts_data();
    void captionParts();
    void trimming();
    void sortOrder();
    void takeOneCount_data();
    void takeOneCount();
    void takeOneCountOfNoWholeNumber();
    void percentagesAfterRemoval();
    void zeroSumKeepsPercentages();
    void batchDefersSort();
    void resortAnnouncesBeforeMoving();
    void resortMatchesPlainStableSort();
    void modelSignals();
};

// Each entry is followed by a re-sort. Shares are the row's count over all entries so far, written
// with two decimals. Example: after 10115, 10115 and 20095 the shares are 2/3 = 66,67 and 1/3 =
// 33,33.
void TallyTest::workedExample()
{
    TallyTable table;
    // Without this call the shares come out with a point, as in knownCodeIsNotLookedUpAgain.
    table.setDecimalSeparator(QStringLiteral(","));
    FakeCoordinates coordinates;
    const QString berlin = QStringLiteral("|52.5323|13.3846");
    const QString hamburg = QStringLiteral("|53.5511|10.0014");

    enter(table, coordinates, QStringLiteral("10115"));
    QCOMPARE(dump(table), QStringList{"10115|1|100,00" + berlin});
    enter(table, coordinates, QStringLiteral("10115"));
    QCOMPARE(dump(table), QStringList{"10115|2|100,00" + berlin});
    enter(table, coordinates, QStringLiteral("20095"));
    QCOMPARE(dump(table), (QStringList{"10115|2|66,67" + berlin, "20095|1|33,33" + hamburg}));
    // 10117 has the same coordinates as the 10115 row, so it joins that row. The caption gains
    // ",10117" and the count goes from 2 to 3, giving 3/4 = 75,00 and 1/4 = 25,00.
    enter(table, coordinates, QStringLiteral("10117"));
    QCOMPARE(dump(table), (QStringList{"10115,10117|3|75,00" + berlin, "20095|1|25,00" + hamburg}));
    enter(table, coordinates, QStringLiteral("10117"));
    QCOMPARE(dump(table), (QStringList{"10115,10117|4|80,00" + berlin, "20095|1|20,00" + hamburg}));
}

void TallyTest::entryCases_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("after");

    // A code that the coordinate table lacks gets a row with empty coordinates.
    QTest::newRow("first entry") << QStringList{} << "99999" << QStringList{"99999|1|100,00||"};
    // Caption parts are compared whole, so "1011" does not count in the 10115 row and gets its own
    // row.
    QTest::newRow("beginning of a code is no match")
        << QStringList{"10115|1|100,00|52.5323|13.3846"} << "1011"
        << QStringList{"10115|1|50,00|52.5323|13.3846", "1011|1|50,00||"};
    // The entered text is not split at its comma. It matches neither row and gets a third row, so
    // each share is 1/3 = 33,33.
    QTest::newRow("code holding a comma gets its own row")
        << QStringList{"12345|1|100,00||", "12346|1|0||"} << "12345,12346"
        << QStringList{"12345|1|33,33||", "12346|1|33,33||", "12345,12346|1|33,33||"};
    // Every row whose caption holds the code gains one. The divisor is the earlier counts 2+1 plus
    // this entry, that is 4, so the shares 3/4 = 75,00 and 2/4 = 50,00 add up past 100.
    QTest::newRow("one code in two rows counts in both")
        << QStringList{"10115|2|x||", "20095,10115|1|x||"} << "10115"
        << QStringList{"10115|3|75,00||", "20095,10115|2|50,00||"};
    QTest::newRow("part repeated in a caption counts once")
        << QStringList{"10115,10115|1|x||"} << "10115" << QStringList{"10115,10115|2|100,00||"};
    // The 10115 row keeps its count text and old share and is sorted last, and no new row is
    // added. The divisor 1+1 gives 20095 a share of 50,00.
    QTest::newRow("row holding the code without a whole count stays")
        << QStringList{"10115|abc|old||", "20095|1|x||"} << "10115"
        << QStringList{"20095|1|50,00||", "10115|abc|old||"};
    // 10117 lies at the row's place, so only the caption grows. Count and share stay as they were.
    QTest::newRow("merge into a row without a whole count extends only its caption")
        << QStringList{"10115|abc|old|52.5323|13.3846"} << "10117"
        << QStringList{"10115,10117|abc|old|52.5323|13.3846"};
    // Two codes without a place never share a row. 66666 gets its own row.
    QTest::newRow("unknown code never joins a row without coordinates")
        << QStringList{"55555|1|x||"} << "66666"
        << QStringList{"55555|1|50,00||", "66666|1|50,00||"};
    // 20+11+1 = 32, giving 20/32 = 62,50, 11/32 = 34,375 written as 34,38, and 1/32 = 3,125
    // written as 3,13.
    QTest::newRow("31 earlier entries give 3,13")
        << QStringList{"1|20|x||", "2|11|x||"} << "3"
        << QStringList{"1|20|62,50||", "2|11|34,38||", "3|1|3,13||"};
    // The divisor -1+1 is 0, so the old share text stays and the new row's share is empty. The new
    // row's count 1 sorts above -1.
    QTest::newRow("divisor of zero keeps old shares, new row gets none")
        << QStringList{"10115|-1|old||"} << "20095"
        << QStringList{"20095|1||53.5511|10.0014", "10115|-1|old||"};
    // The total 2·2147483647+1 does not fit in 32 bits. The shares 50,00 and 0,00 show that it is
    // summed without wrapping.
    QTest::newRow("total beyond 32 bits")
        << QStringList{"1|2147483647|x||", "2|2147483647|x||"} << "3"
        << QStringList{"1|2147483647|50,00||", "2|2147483647|50,00||", "3|1|0,00||"};
}

void TallyTest::entryCases()
{
    QFETCH(QStringList, before);
    QFETCH(QString, code);
    QFETCH(QStringList, after);
    TallyTable table;
    table.setDecimalSeparator(QStringLiteral(","));
    fill(table, before);
    FakeCoordinates coordinates;
    const EntryOutcome outcome = enter(table, coordinates, code);
    QCOMPARE(dump(table), after);
    // No case here raises a row that already holds the largest count.
    QVERIFY(outcome.rowsAtCountLimit.isEmpty());
}

// 2147483647 is the largest 32-bit count. The entry leaves it unchanged and names the row's
// caption in rowsAtCountLimit instead.
void TallyTest::countAtLimitIsNotWrapped()
{
    TallyTable table;
    table.setDecimalSeparator(QStringLiteral(","));
    fill(table, {"10115|2147483647|x||"});
    FakeCoordinates coordinates;
    const EntryOutcome outcome = enter(table, coordinates, QStringLiteral("10115"));
    QCOMPARE(outcome.rowsAtCountLimit, QStringList{"10115"});
    QCOMPARE(dump(table), QStringList{"10115|2147483647|100,00||"});
}

void TallyTest::entryMatchesReference_data()
{
    // Whether the lookup also names other countries' places of a code (one lies 1 km off the
    // file's place of 10115, one is the place of a row below).
    QTest::addColumn<bool>("otherCountries");
    QTest::newRow("one country file") << false;
    QTest::newRow("places in other countries") << true;
}

// Entries into generated tables (one code in several rows, rows at one place, counts at the
// limit or no whole number, totals below zero, places near, far and no number) count as the
// plain pass over every row counts them.
void TallyTest::entryMatchesReference()
{
    QFETCH(bool, otherCountries);
    FakeCoordinates coordinates;
    const LatLonLookup file = coordinates.lookup();
    // The file's own place of a code comes from placeOf. Other countries' places are added, as a
    // callable, only when the code has an own place and the row asks for them.
    const PlacesLookup lookup = [&](const QString &code) {
        CodePlaces places{placeOf(code, file), {}};
        if (otherCountries && places.own)
            places.elsewhere = [] {
                return std::vector<CodePlace>{{"52.5413", "13.3846"}, {"53.5", "10.0"}};
            };
        return places;
    };
    // The lists mix edge values: an empty caption, captions holding a comma or a repeated part,
    // counts that are negative, not numbers or at the limit, and coordinates that are empty, near
    // each other or no number.
    const QStringList captions = {"10115",       "10117",       "20095", "30000",
                                  "10115,20095", "10115,10115", "",      "1,2"};
    const QStringList counts = {"1", "3", "0", "-4", "abc", "2147483647", "2147483646", "7"};
    const QList<std::pair<QString, QString>> places = {
        {"", ""},         {"52.5323", "13.3846"}, {"52.5413", "13.3846"},
        {"53.5", "10.0"}, {"53.5511", "10.0014"}, {"x", "13.3846"},
        {"47.0", "9.0"}};
    const QStringList codes = {"10115", "10117", "20095", "30000", "40000", "1,2", "10115,20095"};
    // The fixed seed repeats the same tables and entries on every run, so a failing round and
    // entry can be replayed.
    QRandomGenerator random(7);
    const auto pick = [&random](const auto &list) {
        return list[static_cast<qsizetype>(random.bounded(static_cast<int>(list.size())))];
    };
    for (int round = 0; round < 300; ++round) {
        TallyTable production;
        // Each table gets between 0 and 7 rows.
        for (int row = random.bounded(8); row > 0; --row) {
            const auto place = pick(places);
            production.appendRow({pick(captions), pick(counts), "p", place.first, place.second});
        }
        // Sorting first starts all three copies from a row order that entries leave sorted.
        production.resort();
        TallyTable plain;
        plain.replaceRows(production.rows());
        // The same entries as one run of an import, settled at its end.
        TallyTable imported;
        imported.replaceRows(production.rows());
        // The bulk run works on its own copy. Its rows are only compared after settle, not after
        // each entry.
        BulkEntry run(imported, lookup);
        for (int entry = 0; entry < 12; ++entry) {
            const QString code = pick(codes);
            run.enter(code, 1);
            const EntryOutcome done = countCode(production, code, lookup);
            // The reference entry may name a row at the limit more than once. Repeats are dropped
            // before comparing, so the checked entry must name each row once.
            EntryOutcome expected = reference::countCode(plain, code, lookup);
            expected.rowsAtCountLimit.removeDuplicates();
            QVERIFY2(production.rows() == plain.rows(),
                     qPrintable(
                         QStringLiteral("round %1, entry %2: %3").arg(round).arg(entry).arg(code)));
            QCOMPARE(done.countedRow, expected.countedRow);
            QCOMPARE(done.rowsAtCountLimit, expected.rowsAtCountLimit);
            // Both copies are re-sorted after each entry, as the window does, so the next entry
            // starts from equal rows.
            production.resort();
            plain.resort();
        }
        // After settling, one run of twelve entries must leave the same rows as twelve single
        // entries with re-sorts.
        run.settle();
        QVERIFY2(imported.rows() == plain.rows(),
                 qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

void TallyTest::knownCodeIsNotLookedUpAgain()
{
    TallyTable table;
    FakeCoordinates coordinates;
    enter(table, coordinates, QStringLiteral("10115"));
    enter(table, coordinates, QStringLiteral("10117"));
    // 10115 is new and 10117 is looked up to find its place. That place is the 10115 row's, so it
    // joins that row.
    QCOMPARE(coordinates.lookups, 2);
    // A row at a place asks where the file places the code (it might be another country's
    // place), once per entry; a row without coordinates asks nothing.
    enter(table, coordinates, QStringLiteral("10117"));
    QCOMPARE(coordinates.lookups, 3);
    // The one row holds 10115 once and 10117 twice.
    QCOMPARE(table.row(0).Anzahl, QStringLiteral("3"));
    // The first 55555 is looked up (4 calls) and gets a row without coordinates. The second
    // matches that row and needs no lookup.
    enter(table, coordinates, QStringLiteral("55555"));
    enter(table, coordinates, QStringLiteral("55555"));
    QCOMPARE(coordinates.lookups, 4);
    // 2 of 5 entries; no separator was set, so the share is written with a point.
    QCOMPARE(dump(table).last(), QStringLiteral("55555|2|40.00||"));
}

void TallyTest::codeCountsAtItsOwnPlace_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("filePlace"); // where the chosen file places 6900, "" for nowhere
    QTest::addColumn<QStringList>("after");

    const QString bregenz = QStringLiteral("|47.5031|9.7471");
    const QString lugano = QStringLiteral("|46.0037|8.9511");
    // The file places 6900 at the row's own place, so the row counts it, 6/6 = 100,00.
    QTest::newRow("one country's code counts in its row")
        << QStringList{"6900|5|x" + bregenz} << "47.5031|9.7471"
        << QStringList{"6900|6|100,00" + bregenz};
    // The file places 6900 far from the row. The row keeps 1, and a new row at the file's place
    // takes the entry.
    QTest::newRow("Swiss code does not count at the Austrian place")
        << QStringList{"6900|1|x" + bregenz} << "46.0037|8.9511"
        << QStringList{"6900|1|50,00" + bregenz, "6900|1|50,00" + lugano};
    QTest::newRow("file without the code counts it in the row")
        << QStringList{"6900|1|x" + bregenz} << "" << QStringList{"6900|2|100,00" + bregenz};
    QTest::newRow("row without coordinates takes the code")
        << QStringList{"6900|1|x||"} << "46.0037|8.9511" << QStringList{"6900|2|100,00||"};
    // A row about 1 km from the file's place still counts as that place; one about 60 km away does
    // not.
    QTest::newRow("row 1 km off takes the code")
        << QStringList{"6900|1|x|47.5121|9.7471"} << "47.5031|9.7471"
        << QStringList{"6900|2|100,00|47.5121|9.7471"};
    QTest::newRow("row 60 km off does not")
        << QStringList{"6900|1|x|48.0427|9.7471"} << "47.5031|9.7471"
        << QStringList{"6900|1|50,00|48.0427|9.7471", "6900|1|50,00" + bregenz};
    // The code joins the row at its place, not the far row that already holds it. That caption
    // gains ",6900" and 1 becomes 2, giving 3/5 = 60,00 and 2/5 = 40,00.
    QTest::newRow("far merged caption: the code joins the row at its place")
        << QStringList{"6901,6900|3|x" + bregenz, "6976|1|x" + lugano} << "46.0037|8.9511"
        << QStringList{"6901,6900|3|60,00" + bregenz, "6976,6900|2|40,00" + lugano};
    // Only the row near the file's place gains one.
    QTest::newRow("of two rows holding the code only the near one counts")
        << QStringList{"6900|2|x" + bregenz, "6900|1|x" + lugano} << "46.0037|8.9511"
        << QStringList{"6900|2|50,00" + bregenz, "6900|2|50,00" + lugano};
    QTest::newRow("coordinates that are no numbers take the code")
        << QStringList{"6900|1|x|abc|9.7"} << "46.0037|8.9511"
        << QStringList{"6900|2|100,00|abc|9.7"};
}

void TallyTest::codeCountsAtItsOwnPlace()
{
    QFETCH(QStringList, before);
    QFETCH(QString, filePlace);
    QFETCH(QStringList, after);
    TallyTable table;
    table.setDecimalSeparator(QStringLiteral(","));
    fill(table, before);
    FakeCoordinates coordinates;
    // After clearing, only 6900 can be found, and only when the case gives a place.
    coordinates.places.clear();
    if (!filePlace.isEmpty())
        coordinates.places["6900"] = {filePlace.section(u'|', 0, 0), filePlace.section(u'|', 1)};
    const EntryOutcome outcome = enter(table, coordinates, QStringLiteral("6900"));
    QCOMPARE(dump(table), after);
    // In every case some row takes the entry.
    QVERIFY(outcome.countedRow >= 0);
    // One entry asks the file for the code's place at most once, however many rows hold it.
    QVERIFY(coordinates.lookups <= 1);
}

void TallyTest::captionParts_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("holds");
    // A caption holds a code only when one of its comma-separated parts equals the code exactly:
    // no blank trimming, case-sensitive, and a code holding a comma never matches.
    QTest::newRow("single") << "10115"
                            << "10115" << true;
    QTest::newRow("last part") << "10115,10117"
                               << "10117" << true;
    QTest::newRow("prefix") << "10115"
                            << "1011" << false;
    QTest::newRow("suffix") << "10115"
                            << "0115" << false;
    QTest::newRow("blank stays") << "10115, 10117"
                                 << "10117" << false;
    QTest::newRow("case counts") << "ab"
                                 << "AB" << false;
    // The empty part after the trailing comma equals the empty code.
    QTest::newRow("empty part") << "10115,"
                                << "" << true;
    QTest::newRow("code with comma") << "1,2"
                                     << "1,2" << false;
    // A caption of more than 10000 parts with the code last still matches.
    QString longCaption;
    for (int i = 0; i < 10500; ++i)
        longCaption += QString::number(i) + u',';
    QTest::newRow("beyond 10000 parts") << longCaption + u"end" << "end" << true;
}

void TallyTest::captionParts()
{
    QFETCH(QString, caption);
    QFETCH(QString, code);
    QFETCH(bool, holds);
    QCOMPARE(captionHoldsCode(caption, code), holds);
}

void TallyTest::trimming()
{
    QCOMPARE(trimmedEntry(u" 10115 "), QStringLiteral("10115"));
    // The literal is split so that \x01 ends there and the digits after it are not read as part of
    // the hex escape.
    QCOMPARE(trimmedEntry(u"\t\x01"
                          "10 115\r\n"),
             QStringLiteral("10 115"));
    // A blank-only entry gives a null QString.
    QCOMPARE(trimmedEntry(u"  "), QString());
    // The no-break space U+00A0 is not trimmed.
    QCOMPARE(trimmedEntry(u"\u00A010115"), QStringLiteral("\u00A010115"));
}

void TallyTest::sortOrder()
{
    TallyTable table;
    fill(table, {"a|9", "b|10", "c|no", "d|10", "e|-3", "f|$10"});
    table.resort();
    QStringList order;
    for (const TallyRow &row : table.rows())
        order << row.PLZ;
    // "$10" is read as hexadecimal 16 and sorts first. The two 10s keep their order, -3 follows 9,
    // and the count that is no number comes last.
    QCOMPARE(order, (QStringList{"f", "b", "d", "a", "e", "c"}));
}

void TallyTest::takeOneCount_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("left");
    QTest::newRow("two") << "2"
                         << "1";
    QTest::newRow("one removes") << "1"
                                 << "";
    QTest::newRow("zero removes") << "0"
                                  << "";
    QTest::newRow("negative removes") << "-5"
                                      << "";
    // The smallest 32-bit value removes the row rather than wrapping to the largest.
    QTest::newRow("minimum removes") << "-2147483648"
                                     << "";
    // "$10" is 16, so one less is written back as the decimal "15".
    QTest::newRow("hex") << "$10"
                         << "15";
}

void TallyTest::takeOneCount()
{
    QFETCH(QString, count);
    QFETCH(QString, left);
    TallyTable table;
    fill(table, {"10115|" + count, "20095|1"});
    table.takeOneCount(0);
    if (left.isEmpty()) {
        // fill gave the rows only two fields, so the remaining row dumps with three empty ones.
        QCOMPARE(dump(table), QStringList{"20095|1|||"});
    } else {
        QCOMPARE(table.row(0).Anzahl, left);
        QCOMPARE(table.size(), 2);
    }
}

void TallyTest::takeOneCountOfNoWholeNumber()
{
    TallyTable table;
    // The trailing blank makes "1 " no whole number.
    fill(table, {"10115|1 |p||"});
    try {
        table.takeOneCount(0);
        QFAIL("no error");
    } catch (const ConversionError &error) {
        QCOMPARE(error.text(), QStringLiteral("''1 '' is not a valid integer value"));
    }
    // The failed take leaves the row as it was.
    QCOMPARE(dump(table), QStringList{"10115|1 |p||"});
}

void TallyTest::percentagesAfterRemoval()
{
    TallyTable table;
    table.setDecimalSeparator(QStringLiteral(","));
    fill(table, {"a|3|75,00", "b|1|25,00"});
    // Taking a count does not recompute shares. After updatePercentages the counts 2 and 1 give
    // 2/3 = 66,67 and 1/3 = 33,33.
    table.takeOneCount(0);
    table.updatePercentages();
    QCOMPARE(dump(table), (QStringList{"a|2|66,67||", "b|1|33,33||"}));
}

void TallyTest::zeroSumKeepsPercentages()
{
    TallyTable table;
    fill(table, {"a|1|p1", "b|-1|p2", "c|x|p3"});
    table.updatePercentages();
    // The whole counts 1 and -1 sum to zero, so every share text is left as it was.
    QCOMPARE(dump(table), (QStringList{"a|1|p1||", "b|-1|p2||", "c|x|p3||"}));
}

void TallyTest::batchDefersSort()
{
    TallyTable table;
    QSignalSpy started(&table, &TallyTable::batchStarted);
    QSignalSpy finished(&table, &TallyTable::batchFinished);
    table.beginBatch();
    fill(table, {"a|1", "b|5"});
    // Inside a batch, resort does not move rows. endBatch does the sort, so "b" with 5 comes
    // first.
    table.resort();
    QCOMPARE(table.row(0).PLZ, QStringLiteral("a"));
    table.endBatch();
    QCOMPARE(table.row(0).PLZ, QStringLiteral("b"));
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
}

void TallyTest::resortAnnouncesBeforeMoving()
{
    TallyTable table;
    fill(table, {"a|1", "b|1", "c|5", "d|2"});
    const auto captions = [&table] {
        QStringList seen;
        for (int i = 0; i < table.rowCount(); ++i)
            seen << table.index(i, TallyTable::PlzColumn).data().toString();
        return seen;
    };
    // A view or proxy reads the rows as they were when the change is announced.
    QStringList atAnnouncement;
    connect(&table, &QAbstractItemModel::layoutAboutToBeChanged,
            [&] { atAnnouncement = captions(); });
    table.resort();
    QCOMPARE(atAnnouncement, (QStringList{"a", "b", "c", "d"}));
    // 5 and 2 come first, and the tied 1s keep their order "a", "b".
    QCOMPARE(captions(), (QStringList{"c", "d", "a", "b"}));
}

void TallyTest::resortMatchesPlainStableSort()
{
    // The fixed seed repeats the same 3000 tables, each of up to 39 rows.
    QRandomGenerator random(17122026);
    const QStringList counts{"1", "2", "3", "7", "10", "-1", "0", "x", "$A", "2147483647"};
    for (int round = 0; round < 3000; ++round) {
        TallyTable table;
        const int size = random.bounded(0, 40);
        for (int i = 0; i < size; ++i) {
            const QString count = counts[random.bounded(0, int(counts.size()))];
            table.appendRow({QString::number(i), count, "", "", ""});
        }
        // Mostly sorted, as after one entry: sort first, then raise or lower a few counts.
        table.resort();
        for (int change = random.bounded(0, 3); change > 0 && size > 0; --change) {
            const int row = random.bounded(0, size);
            // counts has ten entries, so any of them can be written.
            table.setField(row, TallyTable::AnzahlColumn, counts[random.bounded(0, 10)]);
        }
        std::vector<TallyRow> expected = table.rows();
        // The expected order is a plain stable sort by sortKey, highest first, so rows with equal
        // keys keep their relative order.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const TallyRow &a, const TallyRow &b) {
                             return TallyTable::sortKey(toWholeNumber(a.Anzahl)) >
                                    TallyTable::sortKey(toWholeNumber(b.Anzahl));
                         });
        // Persistent indexes (the view's selection) follow their rows.
        std::vector<QPersistentModelIndex> marks;
        // One persistent index per row, at the caption column, taken before the sort.
        for (int i = 0; i < size; ++i)
            marks.emplace_back(table.index(i, 0));
        const std::vector<TallyRow> before = table.rows();
        table.resort();
        QCOMPARE(table.rows(), expected);
        for (int i = 0; i < size; ++i)
            QCOMPARE(marks[std::size_t(i)].data().toString(), before[std::size_t(i)].PLZ);
        for (int i = 0; i < size; ++i)
            QCOMPARE(table.count(i), toWholeNumber(table.row(i).Anzahl));
    }
}

void TallyTest::modelSignals()
{
    TallyTable table;
    // The tester checks the model's signals and structure on every change made below and reports
    // failures as test failures.
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
    FakeCoordinates coordinates;
    QPersistentModelIndex marked;
    for (const char *code : {"20095", "10115", "10115", "10117", "55555"}) {
        enter(table, coordinates, QString::fromLatin1(code));
        // The first entry gives the only row, 20095. The index taken then must follow that row as
        // other rows sort above it.
        if (!marked.isValid())
            marked = table.index(0, 0);
    }
    // The persistent index follows its row through the re-sorts.
    QCOMPARE(marked.data().toString(), QStringLiteral("20095"));
    // Column 2 is the share column.
    QCOMPARE(table.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Prozent"));
    // Each call is made under the tester, so removals, share updates and re-sorts must each
    // announce their changes consistently.
    table.takeOneCount(0);
    table.removeRowAt(1);
    table.updatePercentages();
    table.resort();
    table.removeAllRows();
    QCOMPARE(table.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TallyTest)
#include "tst_tally.moc"
