// The CSV export: its exact bytes, and files that cannot be created or written.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "io/CsvExport.h"
#include "support/TestFiles.h"
#include "util/Cp1252.h"
#include "util/Errors.h"

class CsvExportTest : public QObject
{
    Q_OBJECT

private slots:
    void bytes_data()
    {
        QTest::addColumn<std::vector<TallyRow>>("rows");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QByteArray>("bytes");
        const std::vector<TallyRow> one{{"10115", "3", "42,86", "52.53", "13.38"}};
        const QByteArray header = "\"PLZ\";\"Anzahl\";\"Prozent\";\"Lat\";\"Lon\"\r\n";
        QTest::newRow("header and one row")
            << one << ";"
            << "\"" << true << header + "\"10115\";\"3\";\"42,86\";\"52.53\";\"13.38\"\r\n";
        QTest::newRow("no header")
            << one << ";"
            << "\"" << false << QByteArray("\"10115\";\"3\";\"42,86\";\"52.53\";\"13.38\"\r\n");
        QTest::newRow("empty table with header") << std::vector<TallyRow>{} << ";"
                                                 << "\"" << true << header;
        QTest::newRow("empty table without header") << std::vector<TallyRow>{} << ";"
                                                    << "\"" << false << QByteArray();
        QTest::newRow("no coordinates, merged, quote, line break")
            << std::vector<TallyRow>{{"12345,12346", "1", "50,00", "", ""},
                                     {"a\"b\r\nc", "1", "50,00", "", ""}}
            << ","
            << "\"" << false
            << QByteArray("\"12345,12346\",\"1\",\"50,00\",\"\",\"\"\r\n"
                          "\"a\"\"b\\r\\nc\",\"1\",\"50,00\",\"\",\"\"\r\n");
        QTest::newRow("other characters") << std::vector<TallyRow>{{"it's", "1", "", "", ""}} << ","
                                          << "'" << false << QByteArray("'it''s','1','','',''\r\n");
        QTest::newRow("Windows-1252 and what it cannot hold")
            << std::vector<TallyRow>{{QString::fromUtf16(u"Zürich €\u0101"), "1", "", "", ""}}
            << ";"
            << "\"" << false << QByteArray("\"Z\xFCrich \x80?\";\"1\";\"\";\"\";\"\"\r\n");
        QTest::newRow("unusable settings fall back") << one << ";;"
                                                     << "" << false
                                                     << QByteArray("\"10115\";\"3\";\"42,86\";"
                                                                   "\"52.53\";\"13.38\"\r\n");
    }

    void bytes()
    {
        QFETCH(std::vector<TallyRow>, rows);
        QFETCH(QString, separator);
        QFETCH(QString, delimiter);
        QFETCH(bool, header);
        QFETCH(QByteArray, bytes);
        CsvSettings settings;
        settings.separator = separator;
        settings.delimiter = delimiter;
        settings.exportColumns = header;
        QCOMPARE(csvExport(rows, settings), bytes);
    }

    // The export writes its bytes directly; the plain way, whole lines of encodeenters' text
    // encoded once, must give the same bytes for any table and dialect.
    void matchesPlainEncoding()
    {
        QRandomGenerator random(53);
        // Whole characters, the one outside the Basic Multilingual Plane included.
        QStringList alphabet;
        for (const QChar c : QString::fromUtf16(u"0123456789,;'\"\\\r\n abcäöüß€ā"))
            alphabet << c;
        alphabet << QString::fromUtf16(u"\U0001F600");
        const auto text = [&](int longest) {
            QString t;
            for (int n = random.bounded(0, longest); n > 0; --n)
                t += alphabet[random.bounded(0, int(alphabet.size()))];
            return t;
        };
        for (int round = 0; round < 500; ++round) {
            CsvSettings settings;
            settings.separator = text(2);
            settings.delimiter = text(2);
            settings.exportColumns = random.bounded(0, 2) == 1;
            std::vector<TallyRow> rows;
            for (int i = random.bounded(0, 10); i > 0; --i)
                rows.push_back(TallyRow{text(10), text(4), text(6), text(7), text(7)});
            const QChar quote = settings.effectiveDelimiter();
            QString plain;
            const auto line = [&](const QStringList &fields) {
                QStringList enclosed;
                for (const QString &field : fields)
                    enclosed << quote + encodeenters(field, quote) + quote;
                plain += enclosed.join(settings.effectiveSeparator()) + "\r\n";
            };
            if (settings.exportColumns)
                line({"PLZ", "Anzahl", "Prozent", "Lat", "Lon"});
            for (const TallyRow &row : rows)
                line({row.PLZ, row.Anzahl, row.Prozent, row.Lat, row.Lon});
            QCOMPARE(csvExport(rows, settings), cp1252::encode(plain));
        }
    }

    // A full disk is noticed, said, and leaves an earlier file of that name whole.
    void failedWriteLeavesEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("export.csv");
        QVERIFY(ExportToFile(path, "earlier\r\n"));
        QString error;
        try {
            const FileSizeLimit fullDisk(4);
            ExportToFile(path, QByteArray(1000, 'x'));
        } catch (const FileError &failure) {
            error = failure.text();
        }
        QVERIFY2(error.startsWith("Die Datei " + path), qPrintable(error));
        QCOMPARE(contentOf(path), QByteArray("earlier\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"export.csv"});
    }

    void unwritablePathIsNotCreated()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QVERIFY(!ExportToFile(dir.filePath("folder/export.csv"), "x"));
    }
};

QTEST_GUILESS_MAIN(CsvExportTest)
#include "tst_csvexport.moc"
