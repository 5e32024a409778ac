// The CSV import's steps without a window: decoding, lines, the splitter, the row action.
#include <random>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "io/CsvImport.h"
#include "io/CsvSettings.h"
#include "util/Errors.h"

namespace {

// The splitter's steps as the import defines them, positions counted from 1: each field is
// found by scanning the line from its first character again, and the separator that ends it is
// deleted, so that the line shrinks as the fields are taken. Quadratic, and plainly right.
QStringList splitByTheSteps(QString line, QChar separator, QChar delimiter)
{
    // Worked example for "a;b": the first pass finds ';' at 2, takes "a" and deletes the ';',
    // leaving "ab" with start 2. The second pass finds no separator, appends one to get "ab;",
    // takes "b" and deletes it again. Now 2 < 3, so the loop ends with {"a", "b"}.
    QStringList fields;
    qsizetype start = 1;
    qsizetype pos = 1;
    // The loop runs while the shrunken line still reaches the end of the last field. For "10115;",
    // after "10115" the line is 5 long with start 6, so no empty field follows.
    while (line.size() >= pos) {
        pos = 0;
        bool inside = false;
        for (qsizetype i = 1; i <= line.size(); ++i) {
            // The delimiter check comes first. When both are ';', "a;b;c" toggles inside at 2, and
            // at 4 toggles back and ends the field, giving "a;b".
            if (line[i - 1] == delimiter)
                inside = !inside;
            if (line[i - 1] == separator && !inside) {
                pos = i;
                break;
            }
        }
        // No separator outside delimiters: one is appended so that the last field ends at the line
        // end.
        if (pos == 0) {
            line += separator;
            pos = line.size();
        }
        fields << line.mid(start - 1, pos - start);
        line.remove(pos - 1, 1);
        start = pos;
    }
    return fields;
}

} // namespace

class CsvImportTest : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("fields"); // after decodeenters
        // The separator defaults to ';' and the delimiter to '"'.
        const auto row = [](const char *name, const char *line, QStringList fields,
                            const char *separator = ";", const char *delimiter = "\"") {
            QTest::newRow(name) << QString::fromUtf8(line) << QString::fromUtf8(separator)
                                << QString::fromUtf8(delimiter) << fields;
        };
        row("code and count", "10115;3", {"10115", "3"});
        row("code alone", "10115", {"10115"});
        row("enclosed", "\"10115\";\"3\"", {"10115", "3"});
        row("exported line", "\"10115\";\"3\";\"42,86\";\"52.53\";\"13.38\"",
            {"10115", "3", "42,86", "52.53", "13.38"});
        row("separator at the end", "10115;", {"10115"});
        row("two at the end", "10115;;", {"10115", ""});
        row("empty first field", ";5", {"", "5"});
        row("separator alone", ";", {""});
        row("separator inside delimiters", "\"101;15\";2", {"101;15", "2"});
        row("delimiter inside a field hides the separator", "ab\"c;d", {"ab\"c;d"});
        row("unbalanced", "\"a;b", {"a;b"});
        // Only a delimiter at the very end is stripped, so the inner '"' and the blanks before the
        // separator stay.
        row("only a delimiter at the very end is stripped", "\"10115\"  ;3", {"10115\"  ", "3"});
        row("merged caption", "\"12345,12346\";\"2\"", {"12345,12346", "2"});
        row("separator and delimiter the same", "a;b;c", {"a;b", "c"}, ";", ";");
        row("other characters", "'it''s',2", {"it's", "2"}, ",", "'");
    }

    void split()
    {
        QFETCH(QString, line);
        QFETCH(QString, separator);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, fields);
        QStringList decoded;
        // splitCsvLine gives the raw fields; decodeenters then strips the enclosing delimiters and
        // undoubles the inner ones.
        for (const QString &field : splitCsvLine(line, separator.front(), delimiter.front()))
            decoded << decodeenters(field, delimiter.front());
        QCOMPARE(decoded, fields);
    }

    void splitterMatchesTheSteps()
    {
        // A fixed seed; each of the two settings runs 20000 random lines of 0 to 12 characters
        // over letter, blank, separator and delimiter.
        std::mt19937 random(5);
        for (const bool same : {false, true}) {
            const QChar separator = u';';
            const QChar delimiter = same ? u';' : u'"';
            const QString alphabet = QStringLiteral("a ;\"");
            for (int round = 0; round < 20000; ++round) {
                QString line;
                const int length = std::uniform_int_distribution<>(0, 12)(random);
                for (int i = 0; i < length; ++i)
                    line += alphabet[std::uniform_int_distribution<>(0, 3)(random)];
                QCOMPARE(splitCsvLine(line, separator, delimiter),
                         splitByTheSteps(line, separator, delimiter));
            }
        }
    }

    void linesHandedOut_data()
    {
        QTest::addColumn<bool>("skipFirst");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<QStringList>>("fields");
        // The fourth line's UTF-8 bytes turn into two characters below, so each setting of the
        // UTF-8 option gives a different field.
        const QStringList file = {"\"PLZ\";\"Anzahl\"", "", "10115;2", "\xC3\xBC"};
        QTest::newRow("header skipped, empty line passed over")
            << true << false << file << QList<QStringList>{{"10115", "2"}, {"\u00C3\u00BC"}};
        QTest::newRow("header taken as data")
            << false << false << file
            << QList<QStringList>{{"PLZ", "Anzahl"}, {"10115", "2"}, {"\u00C3\u00BC"}};
        QTest::newRow("each line read as UTF-8")
            << true << true << file << QList<QStringList>{{"10115", "2"}, {"\u00FC"}};
        // The one line is taken as the header, so no fields are handed out.
        QTest::newRow("a lone data line is skipped as the header")
            << true << false << QStringList{"10115"} << QList<QStringList>{};
    }

    void linesHandedOut()
    {
        QFETCH(bool, skipFirst);
        QFETCH(bool, utf8);
        QFETCH(QStringList, lines);
        QFETCH(QList<QStringList>, fields);
        CsvSettings settings;
        settings.skipFirstLine = skipFirst;
        settings.utf8 = utf8;
        // Lines as the file's Windows-1252 decoding gives them.
        for (QString &line : lines)
            line = QString::fromLatin1(line.toUtf8());
        CsvLines reader(lines, settings);
        QList<QStringList> got;
        // nextFields returns an empty optional once the lines run out.
        while (const auto next = reader.nextFields())
            got << *next;
        QCOMPARE(got, fields);
        // After the last line, eof0 is true, readln0 gives an empty string, and every line has
        // been counted as read.
        QVERIFY(reader.eof0());
        QCOMPARE(reader.readln0(), QString());
        QCOMPARE(reader.linesRead(), reader.lineCount());
    }

    void unreadableFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Both a missing file and a folder make reading throw FileError.
        for (const QString &path : {dir.filePath("missing.csv"), dir.path()})
            QVERIFY_THROWS_EXCEPTION(FileError, readCsvImport(path, CsvSettings()));
        // An empty file is no failure: it has no lines.
        QFile empty(dir.filePath("empty.csv"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QCOMPARE(readCsvImport(empty.fileName(), CsvSettings()).lineCount(), 0);
    }

    void rowAction_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("count");
        // The text expected in the notice box; an empty value means no box is shown.
        QTest::addColumn<QString>("notice"); // the box's text; empty: no box
        // With a single field, the count is 1 and no box is shown.
        QTest::newRow("one field") << QStringList{"10115"} << 1 << QString();
        // A leading blank, a plus sign, leading zeros and the "$" and "0x" hex prefixes all read
        // as 3. The box still shows the count as the file wrote it.
        for (const char *count : {"3", " 3", "+3", "003", "$3", "0x3"})
            QTest::addRow("count %s", count)
                << QStringList{QStringLiteral("10115"), QString::fromUtf8(count)} << 3
                << QStringLiteral("PLZ: 10115\nAnzahl: ") + QString::fromUtf8(count);
        // A negative count is kept as it is, and the box says nothing was counted.
        QTest::newRow("count -2") << QStringList{"10115", "-2"} << -2
                                  << "PLZ: 10115\nAnzahl: -2 – nichts gezählt";
        // This hex count comes out as -1 and is treated like any count below 1.
        QTest::newRow("count $FFFFFFFF") << QStringList{"10115", "$FFFFFFFF"} << -1
                                         << "PLZ: 10115\nAnzahl: $FFFFFFFF – nichts gezählt";
        // A trailing blank, an exponent, a decimal mark, an empty field or a word is no whole
        // number, so the code is counted once and the box says so.
        for (const char *count : {"3 ", "1e3", "2.5", "", "Anzahl"})
            QTest::addRow("no whole number '%s'", count)
                << QStringList{QStringLiteral("10115"), QString::fromUtf8(count)} << 1
                << QStringLiteral("PLZ: 10115\nAnzahl: ") + QString::fromUtf8(count) +
                       QStringLiteral(" – keine ganze Zahl, darum einmal gezählt");
    }

    // What a line enters, and the words of its box: the code and the count as the file holds
    // them, and what a count that is no whole number above 0 does.
    void rowAction()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, count);
        QFETCH(QString, notice);
        const CsvRowAction action = csvRowAction(fields);
        QCOMPARE(action.code, fields[0]);
        QCOMPARE(action.count, count);
        QCOMPARE(action.messageText.has_value(), !notice.isEmpty());
        if (action.messageText) {
            // The box is built from two parts: messageText holds the code as written and
            // messageTitle the count as written.
            QCOMPARE(*action.messageText, fields[0]);
            QCOMPARE(action.messageTitle, fields[1]);
            QCOMPARE(csvNoticeText(*action.messageText, action.messageTitle), notice);
        }
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // CR LF is one break, while a lone CR or a lone LF is a break of its own.
        QTest::newRow("all three breaks") << "a\r\nb\rc\nd" << QStringList{"a", "b", "c", "d"};
        // LF followed by CR is two breaks, so an empty line lies between them.
        QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
        // A break at the very end adds no empty last line.
        QTest::newRow("break at the end") << "a\r\n" << QStringList{"a"};
        QTest::newRow("empty") << "" << QStringList{};
        // Everything from the NUL on is ignored, including the text behind it.
        QTest::newRow("NUL ends the text")
            << QString::fromUtf16(u"ab\u0000cd\n") << QStringList{"ab"};
    }

    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(cutCsvLines(text), lines);
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8Option");
        QTest::addColumn<QString>("line");
        const QString u = QString::fromUtf16(u"\u00FC");
        // Without a mark, bytes are read as Windows-1252.
        QTest::newRow("Windows-1252") << QByteArray("\xFC") << false << u;
        QTest::newRow("UTF-8 without mark, option off")
            << QByteArray("\xC3\xBC") << false << QString::fromUtf16(u"\u00C3\u00BC");
        QTest::newRow("UTF-8 without mark, option on") << QByteArray("\xC3\xBC") << true << u;
        QTest::newRow("UTF-8 with mark, option off")
            << QByteArray("\xEF\xBB\xBF\xC3\xBC") << false << u;
        // A mark is honoured while decoding; the option then decodes the result a second time, and
        // that yields the replacement character.
        QTest::newRow("UTF-8 with mark, option on damages it")
            << QByteArray("\xEF\xBB\xBF\xC3\xBC") << true << QString::fromUtf16(u"\uFFFD");
        // Invalid UTF-8 anywhere behind a mark gives no text at all, so even the valid first line
        // is lost.
        QTest::newRow("invalid UTF-8 after a mark gives nothing") << QByteArray("\xEF\xBB\xBF"
                                                                                "10115\n\xC3")
                                                                  << false << QString();
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE\xFC\x00", 4) << false << u;
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\x00\xFC", 4) << false << u;
        // Without a mark, the bytes are read one character each, so the zero byte ends the text
        // after "1".
        QTest::newRow("UTF-16 without mark stops at its first zero byte") << QByteArray("1\x00"
                                                                                        "0\x00",
                                                                                        4)
                                                                          << false << "1";
    }

    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8Option);
        QFETCH(QString, line);
        // Decode, then cut into lines; value(0) is empty when there are no lines.
        const QStringList lines = cutCsvLines(decodeCsvBytes(bytes));
        QString first = lines.value(0);
        // The option re-reads the already decoded first line as UTF-8.
        if (utf8Option)
            first = redecodeAsUtf8(first);
        QCOMPARE(first, line);
    }
};

QTEST_GUILESS_MAIN(CsvImportTest)
#include "tst_csvimport.moc"
