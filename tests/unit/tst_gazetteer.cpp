// The three-country index against the coordinate table it stands in for, and a row's place.
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "geo/CoordinateTable.h"
#include "geo/Gazetteer.h"
#include "support/CountryFixtures.h"

namespace {

QString randomCode(QRandomGenerator &random)
{
    static const QString alphabet = QStringLiteral("0123456789 ,ÄäöüßAx\t");
    QString code;
    const int length = random.bounded(0, 7);
    for (int i = 0; i < length; ++i)
        code += alphabet[random.bounded(static_cast<int>(alphabet.size()))];
    return code;
}

// A generated country file: codes drawn from a small set so that many repeat across lines (the
// first line must win), odd names, empty regions, an occasional broken line.
QByteArray randomCountryFile(QRandomGenerator &random)
{
    QByteArray bytes;
    for (int line = 0; line < 300; ++line) {
        QString text =
            QStringLiteral("%1\tXX\tn\tOrt %2 ä\t%3\t%4\t%5\t").arg(line).arg(random.bounded(1000));
        text = text.arg(45.0 + random.bounded(10.0), 0, 'f', 4)
                   .arg(5.0 + random.bounded(12.0), 0, 'f', 4)
                   .arg(random.bounded(3) == 0 ? QString() : QStringLiteral("Land ü"));
        const int codes = random.bounded(1, 4);
        for (int i = 0; i < codes; ++i)
            text += (i ? "," : "") + QString::number(random.bounded(1000, 1300));
        if (random.bounded(20) == 0)
            text.truncate(random.bounded(static_cast<int>(text.size())));
        bytes += cp1252::encode(text) + (random.bounded(10) == 0 ? "\r\n" : "\n");
    }
    return bytes;
}

} // namespace

class GazetteerTest : public QObject
{
    Q_OBJECT

private slots:
    void answersAsTheCoordinateTable();
    void placeOfRow_data();
    void placeOfRow();
};

void GazetteerTest::answersAsTheCoordinateTable()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath("program/");
    QRandomGenerator random(20261217);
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
        const Gazetteer gazetteer(program);
        for (int country = 0; country < 3; ++country) {
            CoordinateTable table(program);
            table.ReadInFiles(country);
            QStringList codes;
            for (int i = 0; i < 400; ++i)
                codes << QString::number(1000 + i) << randomCode(random);
            codes << "01067"
                  << "10117"
                  << "6900"
                  << "1010" << QString::fromUtf16(u"1010\0x", 6);
            for (const QString &code : codes) {
                const auto plain = table.findPlace(code, country);
                const CoordinateTable::Place *fast = gazetteer.place(code, country);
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

void GazetteerTest::placeOfRow_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lon");
    QTest::addColumn<int>("country"); // -1: no place
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("region");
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

void GazetteerTest::placeOfRow()
{
    QFETCH(QString, codes);
    QFETCH(QString, lat);
    QFETCH(QString, lon);
    QFETCH(int, country);
    QFETCH(QString, name);
    QFETCH(QString, region);
    QTemporaryDir folder;
    QVERIFY(writeCountryFixtures(folder.filePath("program/")));
    const Gazetteer gazetteer(folder.filePath("program/"));
    const auto found = gazetteer.placeOfRow(codes, lat, lon);
    QCOMPARE(found ? found->country : -1, country);
    if (found) {
        QCOMPARE(found->place.name, name);
        QCOMPARE(found->place.region, region);
    }
}

QTEST_GUILESS_MAIN(GazetteerTest)
#include "tst_gazetteer.moc"
