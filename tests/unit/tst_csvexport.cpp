// The CSV export: its exact bytes, and files that cannot be created or written.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "io/CsvExport.h"
#include "support/TestFiles.h"
#include "util/Cp1252.h"
#include "util/Errors.h"

namespace {

// The rule against formulas, written another way: a field that starts with a character that
// begins a formula and is no plain number gets an apostrophe in front.
QString defused(const QString &field)
{
    // Anchored, so it must match the whole field: an optional sign, digits, and at most one '.' or
    // ',' followed by more digits. "-13,38" matches, while "-1e5" and "-1,5.3" do not.
    static const QRegularExpression number(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+([.,][0-9]+)?")));
    // Only the first character decides. A field starting with "=", "+", "-", "@", TAB or CR gets
    // the apostrophe unless it is a plain number, so "-3" stays as it is and "-A1" becomes "'-A1".
    if (field.isEmpty() || !QStringLiteral("=+-@\t\r").contains(field.front()) ||
        number.match(field).hasMatch())
        return field;
    return u'\'' + field;
}

} // namespace

class CsvExportTest : public QObject
{
    Q_OBJECT

private slots:
    void bytes_data()
    {
        // Columns: the rows, the separator and delimiter as entered in the settings, whether the
        // header is written, and the exact bytes expected.
        QTest::addColumn<std::vector<TallyRow>>("rows");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QByteArray>("bytes");
        const std::vector<TallyRow> one{{"10115", "3", "42,86", "52.53", "13.38"}};
        // Each header name is enclosed in the delimiter, and every line ends in CRLF.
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
        // A separator inside an enclosed field stays as it is. The delimiter is doubled, and CR LF
        // is written as the four characters backslash, r, backslash, n.
        QTest::newRow("no coordinates, merged, quote, line break")
            << std::vector<TallyRow>{{"12345,12346", "1", "50,00", "", ""},
                                     {"a\"b\r\nc", "1", "50,00", "", ""}}
            << ","
            << "\"" << false
            << QByteArray("\"12345,12346\",\"1\",\"50,00\",\"\",\"\"\r\n"
                          "\"a\"\"b\\r\\nc\",\"1\",\"50,00\",\"\",\"\"\r\n");
        // With an apostrophe as delimiter, the apostrophe inside the field is doubled.
        QTest::newRow("other characters") << std::vector<TallyRow>{{"it's", "1", "", "", ""}} << ","
                                          << "'" << false << QByteArray("'it''s','1','','',''\r\n");
        // ü and € become their single Windows-1252 bytes, and ā, which has no such byte, becomes
        // '?'.
        QTest::newRow("Windows-1252 and what it cannot hold")
            << std::vector<TallyRow>{{QString::fromUtf16(u"Zürich €\u0101"), "1", "", "", ""}}
            << ";"
            << "\"" << false << QByteArray("\"Z\xFCrich \x80?\";\"1\";\"\";\"\";\"\"\r\n");
        // A two-character separator and an empty delimiter cannot be used, so the bytes equal
        // those for ';' and '"'.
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

    // A field that a spreadsheet would run as a formula is written as text, with a leading
    // apostrophe; numbers, negative ones too, stay as they are. Each field stands in all five
    // columns.
    void formulasAreWrittenAsText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QByteArray>("written");
        const auto row = [](const char *name, const QString &field, const QByteArray &written,
                            const QString &delimiter = "\"") {
            QTest::newRow(name) << field << delimiter << written;
        };
        row("link formula", "=HYPERLINK(\"http://example.org\",\"klick\")",
            "\"'=HYPERLINK(\"\"http://example.org\"\",\"\"klick\"\")\"");
        row("equals sign alone", "=", "\"'=\"");
        row("plus formula", "+1+2", "\"'+1+2\"");
        row("minus formula", "-1+2", "\"'-1+2\"");
        row("minus sign alone", "-", "\"'-\"");
        row("minus before a name", "-A1", "\"'-A1\"");
        row("at sign", "@SUM(A1:A9)", "\"'@SUM(A1:A9)\"");
        // TAB is a formula start and gets the apostrophe, but the TAB itself is written unchanged.
        row("tab first", "\t=1", "\"'\t=1\"");
        // CR gets the apostrophe and is then written as backslash-r text.
        row("carriage return first", "\r=1", "\"'\\r=1\"");
        row("two decimal marks", "-1,5.3", "\"'-1,5.3\"");
        row("exponent", "-1e5", "\"'-1e5\"");
        // The added apostrophe is doubled like any other delimiter inside the field: delimiter,
        // two apostrophes, "=1+1", delimiter.
        row("apostrophe as delimiter", "=1+1", "'''=1+1'", "'");
        row("count", "3", "\"3\"");
        row("negative count", "-3", "\"-3\"");
        row("positive sign", "+3", "\"+3\"");
        row("negative coordinate", "-52.5323", "\"-52.5323\"");
        row("negative with comma", "-13,38", "\"-13,38\"");
        row("percentage", "42,86", "\"42,86\"");
        row("postal code", "01067", "\"01067\"");
        row("merged codes", "10115,10117", "\"10115,10117\"");
        row("sign inside", "1-2", "\"1-2\"");
        row("space first", " =1", "\" =1\"");
        // LF is not a formula start, so no apostrophe is added, but it is still written as
        // backslash-n text.
        row("line feed first", "\n=1", "\"\\n=1\"");
        row("empty", "", "\"\"");
    }

    void formulasAreWrittenAsText()
    {
        QFETCH(QString, field);
        QFETCH(QString, delimiter);
        QFETCH(QByteArray, written);
        CsvSettings settings;
        settings.separator = ";";
        settings.delimiter = delimiter;
        settings.exportColumns = true;
        // The same written field stands in all five columns, joined by ';'.
        const QByteArray line = QList<QByteArray>(5, written).join(';') + "\r\n";
        // The header names are joined by delimiter, ';', delimiter; the outer delimiters are added
        // in the comparison.
        const QByteArray header = QList<QByteArray>{"PLZ", "Anzahl", "Prozent", "Lat", "Lon"}.join(
            delimiter.toLatin1() + ";" + delimiter.toLatin1());
        QCOMPARE(csvExport({TallyRow{field, field, field, field, field}}, settings),
                 delimiter.toLatin1() + header + delimiter.toLatin1() + "\r\n" + line);
    }

    // The export writes its bytes directly; the plain way, whole lines of encodeenters' text
    // encoded once, must give the same bytes for any table and dialect.
    void matchesPlainEncoding()
    {
        // A fixed seed makes all 500 rounds reproducible.
        QRandomGenerator random(53);
        // Whole characters, the one outside the Basic Multilingual Plane included.
        QStringList alphabet;
        // One entry per QChar; the emoji is added as one two-unit entry, so random text never
        // splits a surrogate pair.
        for (const QChar c : QString::fromUtf16(u"0123456789,;'\"\\\r\n\t=+-@. abcäöüß€ā"))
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
            // text(2) gives zero or one character, so empty settings that must fall back occur
            // often.
            settings.separator = text(2);
            settings.delimiter = text(2);
            settings.exportColumns = random.bounded(0, 2) == 1;
            std::vector<TallyRow> rows;
            for (int i = random.bounded(0, 10); i > 0; --i)
                rows.push_back(TallyRow{text(10), text(4), text(6), text(7), text(7)});
            // The plain encoding uses the effective delimiter and separator, the same fallbacks
            // the export applies.
            const QChar quote = settings.effectiveDelimiter();
            QString plain;
            const auto line = [&](const QStringList &fields) {
                QStringList enclosed;
                for (const QString &field : fields)
                    enclosed << quote + encodeenters(defused(field), quote) + quote;
                plain += enclosed.join(settings.effectiveSeparator()) + "\r\n";
            };
            if (settings.exportColumns)
                line({"PLZ", "Anzahl", "Prozent", "Lat", "Lon"});
            for (const TallyRow &row : rows)
                line({row.PLZ, row.Anzahl, row.Prozent, row.Lat, row.Lon});
            // The whole text is encoded to Windows-1252 in one step and must match the export's
            // bytes.
            QCOMPARE(csvExport(rows, settings), cp1252::encode(plain));
        }
    }

    // A full disk is noticed, said, and leaves an earlier file of that name whole.
    void failedWriteLeavesEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("export.csv");
        // The first export creates the file that the failed export must leave whole.
        QVERIFY(ExportToFile(path, "earlier\r\n"));
        QString error;
        try {
            // The guard is declared inside the try block, so its limit of 4 covers only the second
            // export.
            const FileSizeLimit fullDisk(4);
            ExportToFile(path, QByteArray(1000, 'x'));
        } catch (const FileError &failure) {
            error = failure.text();
        }
        // The error text names the file; QVERIFY2 prints it when the check fails.
        QVERIFY2(error.startsWith("Die Datei " + path), qPrintable(error));
        QCOMPARE(contentOf(path), QByteArray("earlier\r\n"));
        // No other file may be left in the folder beside export.csv.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"export.csv"});
    }

    void unwritablePathIsNotCreated()
    {
        QTemporaryDir dir;
        // A plain file named folder stands where a folder is needed, so export.csv cannot be
        // created under it.
        QFile blocker(dir.filePath("folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // Here the export answers false instead of throwing.
        QVERIFY(!ExportToFile(dir.filePath("folder/export.csv"), "x"));
    }
};

QTEST_GUILESS_MAIN(CsvExportTest)
#include "tst_csvexport.moc"
