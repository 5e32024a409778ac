// The CSV dialect: the effective separator and delimiter, and the two field transforms.
#include <QTest>

#include "io/CsvSettings.h"

class CsvSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a text, a delimiter and the expected encoding: the delimiter is doubled, CR
    // and LF become the two-character sequences backslash-r and backslash-n, and backslashes and
    // any other delimiter pass through. For example a"b with " gives a""b, and it's "x" with '
    // gives it''s "x".
    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("plain") << "PLZ"
                               << "\""
                               << "PLZ";
        QTest::newRow("quote doubled") << "a\"b"
                                       << "\""
                                       << "a\"\"b";
        QTest::newRow("line break") << "one\r\ntwo"
                                    << "\""
                                    << "one\\r\\ntwo";
        QTest::newRow("backslash stays") << "C:\\new"
                                         << "\""
                                         << "C:\\new";
        QTest::newRow("other delimiter") << "it's \"x\""
                                         << "'"
                                         << "it''s \"x\"";
        QTest::newRow("empty") << ""
                               << "\""
                               << "";
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QString, quote);
        QFETCH(QString, encoded);
        // Only the first character of the quote column reaches encodeenters; every row gives
        // exactly one.
        QCOMPARE(encodeenters(text, quote.front()), encoded);
    }

    // One enclosing delimiter is dropped at either end even when the other is missing, and a run
    // of delimiters inside collapses to one, so a""""b gives a"b. A backslash run before r or n
    // becomes CR or LF, so C:\new gives C:, a line feed and ew. A run before b shrinks to one
    // backslash. A trailing backslash and a backslash before upper-case R are kept.
    void decode_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("enclosed") << "\"10115\""
                                  << "10115";
        QTest::newRow("doubled quote") << "\"a\"\"b\""
                                       << "a\"b";
        QTest::newRow("four quotes give one") << "\"a\"\"\"\"b\""
                                              << "a\"b";
        QTest::newRow("lone quote") << "\""
                                    << "";
        QTest::newRow("two quotes") << "\"\""
                                    << "";
        QTest::newRow("closing only") << "10115\""
                                      << "10115";
        QTest::newRow("opening only") << "\"10115"
                                      << "10115";
        QTest::newRow("backslash n") << "C:\\new"
                                     << "C:\new";
        QTest::newRow("backslash r") << "a\\rb"
                                     << "a\rb";
        QTest::newRow("backslash run counts once") << "a\\\\b"
                                                   << "a\\b";
        QTest::newRow("backslash run before n") << "a\\\\n"
                                                << "a\n";
        QTest::newRow("trailing backslash") << "abc\\"
                                            << "abc\\";
        QTest::newRow("upper-case R stays") << "x\\R"
                                            << "x\\R";
        QTest::newRow("empty") << ""
                               << "";
    }
    void decode()
    {
        QFETCH(QString, field);
        QFETCH(QString, decoded);
        // Every decode row uses the double quote as delimiter.
        QCOMPARE(decodeenters(field, u'"'), decoded);
    }

    // A text the export encodes and encloses comes back unchanged from the import when it holds
    // no doubled delimiter and no backslash before r, n, a backslash, CR or LF.
    void roundTrip()
    {
        for (const char *raw : {"10115,10117", "a\"b", "line\r\nbreak", "C:\\Path", "x\\y"}) {
            const QString text = QString::fromUtf8(raw);
            // Enclosing mimics the export: a"b encodes to a""b, is wrapped as "a""b" and decodes
            // back to a"b, and line CR LF break travels as literal backslash-r backslash-n and
            // turns back into CR LF.
            const QString enclosed = u'"' + encodeenters(text, u'"') + u'"';
            QCOMPARE(decodeenters(enclosed, u'"'), text);
        }
    }

    // A separator or delimiter that is not exactly one character, whether empty or two long, falls
    // back to ; and " respectively; a single blank is accepted for both even when they are the
    // same.
    void effectiveCharacters_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("effective");
        QTest::newRow("defaults") << ";"
                                  << "\""
                                  << ";\"";
        QTest::newRow("one character each") << "\t"
                                            << "'"
                                            << "\t'";
        QTest::newRow("emptied") << ""
                                 << ""
                                 << ";\"";
        QTest::newRow("too long from the store") << ",,"
                                                 << "ab"
                                                 << ";\"";
        QTest::newRow("blank and the same") << " "
                                            << " "
                                            << "  ";
    }
    void effectiveCharacters()
    {
        QFETCH(QString, separator);
        QFETCH(QString, delimiter);
        QFETCH(QString, effective);
        CsvSettings settings;
        settings.separator = separator;
        settings.delimiter = delimiter;
        // Joining the two effective characters lets one comparison cover both.
        QCOMPARE(QString(settings.effectiveSeparator()) + settings.effectiveDelimiter(), effective);
    }
};

QTEST_GUILESS_MAIN(CsvSettingsTest)
#include "tst_csvsettings.moc"
