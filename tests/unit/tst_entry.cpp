// The entry at the counter: a country prefix typed before the code, and one Enter counting once,
// at the code's own place, when the chosen country's file lacks the code.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "geo/CountryPrefix.h"
#include "io/TallyFile.h"
#include "session/TallySession.h"
#include "support/CountryFixtures.h"
#include "support/FakePlatform.h"
#include "support/RecordingListener.h"

namespace {

// Rows as "caption=count@lat,lon", joined by "; " (no coordinates: "caption=count@").
QString rowsText(const std::vector<TallyRow> &rows)
{
    // A row counts as having no place only when both Lat and Lon are empty; otherwise they are
    // joined by a comma.
    QStringList texts;
    for (const TallyRow &row : rows) {
        const QString place =
            row.Lat.isEmpty() && row.Lon.isEmpty() ? QString() : row.Lat + u',' + row.Lon;
        texts << row.PLZ + u'=' + row.Anzahl + u'@' + place;
    }
    return texts.join(QStringLiteral("; "));
}

std::vector<TallyRow> rowsOf(const QString &text)
{
    std::vector<TallyRow> rows;
    for (const QString &item : text.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
        const QString caption = item.section(u'=', 0, 0);
        const QString count = item.section(u'=', 1).section(u'@', 0, 0);
        const QString place = item.section(u'@', 1);
        rows.push_back(
            {caption, count, QString(), place.section(u',', 0, 0), place.section(u',', 1)});
    }
    return rows;
}

// Rows compare as text, so these strings must match the coordinates the fixtures yield character
// for character.
const QString bregenz = QStringLiteral("47.5031,9.7471");
const QString lugano = QStringLiteral("46.0037,8.9511");
const QString innsbruck = QStringLiteral("47.2654,11.3928");
const QString vaduz = QStringLiteral("47.1410,9.5215");
const QString feldkirch = QStringLiteral("47.2378,9.5984");

} // namespace

class EntryTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void splitsCountryPrefix_data();
    void splitsCountryPrefix();
    void countsOnceAtTheCodesPlace_data();
    void countsOnceAtTheCodesPlace();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Every test gets a fresh temporary directory with the country files under program/.
void EntryTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString program = m_dir->filePath("program/");
    QVERIFY(writeCountryFixtures(program));
    // An Austrian place of a Swiss code 12 km off it: a row at either is not the other's.
    QFile austria(program + "at.txt");
    QVERIFY(austria.open(QIODevice::Append));
    // Append keeps the fixture rows; write() returns the byte count or -1, so > 0 catches a failed
    // write.
    QVERIFY(austria.write("4\t8\tFeldkirch\tFeldkirch\t47.2378\t9.5984\tVorarlberg\t9490\n") > 0);
}

// country is 0 for D, 1 for A and 2 for CH, which FL maps to as well. codeStart is counted in the
// text without leading blanks, so "  D-10115" gives 2 and "A - 6020" gives 4. Prefixes match in
// either case. When no prefix is recognised, country is -1, codeStart 0 and the code is the typed
// text without surrounding blanks.
void EntryTest::splitsCountryPrefix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("country"); // -1: none
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("codeStart");

    QTest::newRow("plain code") << "60311" << -1 << "60311" << 0;
    QTest::newRow("leading blank") << " 60311" << -1 << "60311" << 0;
    QTest::newRow("blanks and a tab around") << " \t60311  " << -1 << "60311" << 0;
    QTest::newRow("D with hyphen") << "D-60311" << 0 << "60311" << 2;
    QTest::newRow("D with blank") << "D 60311" << 0 << "60311" << 2;
    QTest::newRow("D joined") << "D60311" << 0 << "60311" << 1;
    QTest::newRow("small d") << "d-01067" << 0 << "01067" << 2;
    QTest::newRow("A with hyphen") << "A-8010" << 1 << "8010" << 2;
    QTest::newRow("CH with blank") << "CH 6900" << 2 << "6900" << 3;
    QTest::newRow("ch joined") << "ch6900" << 2 << "6900" << 2;
    QTest::newRow("FL is Swiss codes") << "FL-9490" << 2 << "9490" << 3;
    QTest::newRow("blank, hyphen, blank") << "A - 6020" << 1 << "6020" << 4;
    QTest::newRow("blanks before the prefix") << "  D-10115" << 0 << "10115" << 2;
    QTest::newRow("prefix alone") << "D-" << -1 << "D-" << 0;
    QTest::newRow("a letter before letters") << "Dresden" << -1 << "Dresden" << 0;
    QTest::newRow("unknown prefix") << "I-00100" << -1 << "I-00100" << 0;
    QTest::newRow("two hyphens") << "D--60311" << -1 << "D--60311" << 0;
    QTest::newRow("prefix not first") << "60311D" << -1 << "60311D" << 0;
    QTest::newRow("blanks only") << "   " << -1 << "" << 0;
    QTest::newRow("code with trailing blank") << "A-1010 " << 1 << "1010" << 2;
}

void EntryTest::splitsCountryPrefix()
{
    QFETCH(QString, typed);
    QFETCH(int, country);
    QFETCH(QString, code);
    QFETCH(int, codeStart);
    const TypedCode split = splitCountryPrefix(typed);
    // value_or(-1) maps "no country" to the -1 the rows use.
    QCOMPARE(split.country.value_or(-1), country);
    QCOMPARE(split.code, code);
    QCOMPARE(split.codeStart, codeStart);
}

// In these rows a code the chosen country lacks is counted at its only other country's place with
// a warning naming the chosen country. A code two other countries hold asks once, and Abbrechen
// counts nothing. "jetzt" is the count of the row that took the entry, "gesamt" the sum over all
// rows, and "Eintrag" is used only for a total of 1.
void EntryTest::countsOnceAtTheCodesPlace_data()
{
    QTest::addColumn<QString>("start");    // rows as a file holds them
    QTest::addColumn<int>("listCountry");  // 0 Deutschland, 1 Österreich, 2 Schweiz
    QTest::addColumn<int>("entryCountry"); // a prefix's country; -1: the list's
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("choice"); // the place chosen when asked; -1: Abbrechen
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<int>("questions");

    const QString none;
    QTest::newRow("DE chosen, Austrian code")
        << none << 0 << -1 << "6020" << -1 << "6020=1@" + innsbruck
        << "6020 Innsbruck (Österreich) – jetzt 1 – gesamt 1 Eintrag – Land ist Deutschland" << true
        << 0;
    QTest::newRow("DE chosen, Swiss code")
        << none << 0 << -1 << "8001" << -1 << "8001=1@47.3769,8.5417"
        << "8001 Zürich (Schweiz) – jetzt 1 – gesamt 1 Eintrag – Land ist Deutschland" << true << 0;
    // The existing 6020 row takes the entry: jetzt 3, gesamt 3 + 3 = 6.
    QTest::newRow("DE chosen, Austrian code in its row")
        << "10115=3@52.5244,13.3800; 6020=2@" + innsbruck << 0 << -1 << "6020" << -1
        << "10115=3@52.5244,13.3800; 6020=3@" + innsbruck
        << "6020 Innsbruck (Österreich) – jetzt 3 – gesamt 6 Einträge – Land ist Deutschland"
        << true << 0;
    QTest::newRow("DE chosen, code of both, Lugano chosen")
        << none << 0 << -1 << "6900" << 1 << "6900=1@" + lugano
        << "6900 Lugano (Schweiz) – jetzt 1 – gesamt 1 Eintrag – Land ist Deutschland" << true << 1;
    QTest::newRow("DE chosen, code of both, Abbrechen")
        << "6900=2@" + bregenz << 0 << -1 << "6900" << -1 << "6900=2@" + bregenz
        << "6900 – nicht gezählt" << true << 1;
    // Among two 6900 rows only the one at the chosen place, Bregenz, grows from 3 to 4; gesamt 5 +
    // 4 = 9.
    QTest::newRow("table holds both 6900, DE chosen, Bregenz chosen")
        << "6900=5@" + lugano + "; 6900=3@" + bregenz << 0 << -1 << "6900" << 0
        << "6900=5@" + lugano + "; 6900=4@" + bregenz
        << "6900 Bregenz (Österreich) – jetzt 4 – gesamt 9 Einträge – Land ist Deutschland" << true
        << 1;
    QTest::newRow("table holds both 6900, AT chosen")
        << "6900=5@" + lugano + "; 6900=3@" + bregenz << 1 << -1 << "6900" << -1
        << "6900=5@" + lugano + "; 6900=4@" + bregenz
        << "6900 Bregenz – jetzt 4 – gesamt 9 Einträge" << false << 0;
    QTest::newRow("table holds both 6900, CH chosen")
        << "6900=5@" + lugano + "; 6900=3@" + bregenz << 2 << -1 << "6900" << -1
        << "6900=6@" + lugano + "; 6900=3@" + bregenz << "6900 Lugano – jetzt 6 – gesamt 9 Einträge"
        << false << 0;
    // With Österreich chosen, 9490 is Feldkirch's, so a new row at Feldkirch is added beside the
    // Vaduz row: gesamt 2 + 1 = 3.
    QTest::newRow("places 12 km apart: the other country's row does not take it")
        << "9490=2@" + vaduz << 1 << -1 << "9490" << -1
        << "9490=2@" + vaduz + "; 9490=1@" + feldkirch
        << "9490 Feldkirch – jetzt 1 – gesamt 3 Einträge" << false << 0;
    QTest::newRow("Liechtenstein's code with Schweiz chosen is Liechtenstein's")
        << none << 2 << -1 << "9490" << -1 << "9490=1@" + vaduz
        << "9490 Vaduz (Liechtenstein) – jetzt 1 – gesamt 1 Eintrag" << false << 0;
    QTest::newRow("Liechtenstein's prefix")
        << none << 0 << 2 << "9490" << -1 << "9490=1@" + vaduz
        << "9490 Vaduz (Liechtenstein) – jetzt 1 – gesamt 1 Eintrag" << false << 0;
    // Counts are written with a dot between thousands: 1498 + 1 gives 1.499, and 1499 + 1 gives
    // 1.500 in all.
    QTest::newRow("counts in the thousands")
        << "10115=1498@52.5244,13.3800; 6900=1@" + lugano << 0 << -1 << "10115" << -1
        << "10115=1499@52.5244,13.3800; 6900=1@" + lugano
        << "10115 Berlin – jetzt 1.499 – gesamt 1.500 Einträge" << false << 0;
    QTest::newRow("prefix chooses the country for one entry")
        << none << 1 << 0 << "10115" << -1 << "10115=1@52.5244,13.3800"
        << "10115 Berlin (Deutschland) – jetzt 1 – gesamt 1 Eintrag" << false << 0;
    QTest::newRow("prefix of a country lacking the code")
        << none << 2 << 0 << "6020" << -1 << "6020=1@" + innsbruck
        << "6020 Innsbruck (Österreich) – jetzt 1 – gesamt 1 Eintrag – Land ist Schweiz" << true
        << 0;
    // An unknown code still counts, in a row without coordinates, and the note offers undo.
    QTest::newRow("no file holds it")
        << none << 0 << -1 << "99999" << -1 << "99999=1@"
        << "99999 – in Deutschland unbekannt, ohne Koordinaten gezählt – Strg+Z nimmt zurück"
        << true << 0;
    // Tables from a file may hold one code in two rows: each counts, as it always did.
    QTest::newRow("file's two rows without coordinates")
        << "10115=2@; 10115,10117=1@" << 0 << -1 << "10115" << -1 << "10115=3@; 10115,10117=2@"
        << "10115 Berlin – jetzt 3 – gesamt 5 Einträge" << false << 0;
    QTest::newRow("file's two rows at one place, code of another country")
        << "6020=2@" + innsbruck + "; 6020=1@" + innsbruck << 0 << -1 << "6020" << -1
        << "6020=3@" + innsbruck + "; 6020=2@" + innsbruck
        << "6020 Innsbruck (Österreich) – jetzt 3 – gesamt 5 Einträge – Land ist Deutschland"
        << true << 0;
}

void EntryTest::countsOnceAtTheCodesPlace()
{
    QFETCH(QString, start);
    QFETCH(int, listCountry);
    QFETCH(int, entryCountry);
    QFETCH(QString, code);
    QFETCH(int, choice);
    QFETCH(QString, rows);
    QFETCH(QString, note);
    QFETCH(bool, warning);
    QFETCH(int, questions);

    FakePlatform platform;
    platform.dataFolder = m_dir->filePath("data");
    RecordingListener listener;
    // For choice -1 the listener keeps its default answer, which these rows expect to decline
    // whenever a question is asked.
    if (choice >= 0)
        listener.placeChoice = choice;
    TallySession session(m_dir->filePath("program/"), platform);
    session.setListener(listener);
    const QString startFile = m_dir->filePath("start.plz");
    // The start table goes through the file encoding and openFile, so it begins as a loaded file
    // would.
    writeTallyBytes(startFile, encodeTallyFile(rowsOf(start)));
    session.openFile(startFile);
    session.setCountry(listCountry);

    const EntryOutcome outcome =
        session.enter(code, 1, entryCountry >= 0 ? std::optional(entryCountry) : std::nullopt);
    QCOMPARE(rowsText(session.table().rows()), rows);
    QCOMPARE(session.lastNote().text, note);
    QCOMPARE(session.lastNote().isWarning, warning);
    QCOMPARE(static_cast<int>(listener.questions.size()), questions);
    // An entry counts as declined only when a question was asked and no place was chosen.
    QCOMPARE(outcome.declined, choice < 0 && questions > 0);
    if (questions > 0) {
        // Only the 6900 rows with Deutschland chosen ask, so one fixed text serves; choice 0 is
        // Bregenz and 1 Lugano, in the order listed.
        QCOMPARE(listener.questions.front().title, QStringLiteral("PLZ in zwei Ländern"));
        QCOMPARE(listener.questions.front().text,
                 QStringLiteral("Die PLZ 6900 gibt es in Deutschland nicht, aber in Österreich "
                                "(Bregenz) und in der Schweiz (Lugano). Wo soll sie gezählt "
                                "werden?"));
        QCOMPARE(listener.questions.front().choices,
                 QStringList({"Bregenz (Österreich)", "Lugano (Schweiz)"}));
    }
}

QTEST_GUILESS_MAIN(EntryTest)
#include "tst_entry.moc"
