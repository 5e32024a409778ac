// CSV exchange through the window: the format dialog (its controls, changes in force at once,
// settings across restarts), the import and the export buttons.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/CSVFormatFUnit.h"
#include "app/FormStorage.h"
#include "app/MainUnit.h"
#include "io/TallyFile.h"
#include "support/FakePlatform.h"
#include "support/FormCounts.h"
#include "support/OpenedRows.h"
#include "support/TabOrder.h"
#include "tally/BulkEntry.h"

// Tests run on TMainForm and TCSVFormatForm with a FakePlatform. chosenFiles holds the answers
// given to successive file choices, where an empty string is a cancelled choice. messages records
// every box, with its text, title and icon.
class CsvFormatTest : public QObject
{
    Q_OBJECT

private slots:
    // This class has no cleanup, so init clears both the settings file and the data folder before
    // every test function and every data row.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_platform = FakePlatform::inFolder(m_dir.path());
        QFile::remove(FormStorage::settingsFile(m_platform.executable));
        QDir(m_dir.filePath("data")).removeRecursively();
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("place");
        QTest::newRow("Edit1") << "Edit1"
                               << ";" << QRect(90, 8, 121, 21);
        QTest::newRow("Edit2") << "Edit2"
                               << "\"" << QRect(314, 8, 121, 21);
        QTest::newRow("ExportColumnsCheck")
            << "ExportColumnsCheck"
            << "Spaltenüberschriften exportieren" << QRect(8, 35, 313, 17);
        QTest::newRow("DonotimportColumnsCheck")
            << "DonotimportColumnsCheck"
            << "Erste Zeile mit Spaltenüberschrift nicht importieren" << QRect(8, 58, 319, 17);
        QTest::newRow("UTF8ImportExportCheck")
            << "UTF8ImportExportCheck"
            << "Import/Export in UTF8 Kodierung" << QRect(8, 80, 505, 17);
        QTest::newRow("OKBtn") << "OKBtn"
                               << "OK" << QRect(204, 256, 75, 25);
    }

    // geometry() is compared exactly, so moving or resizing a control in the dialog breaks this
    // row. Line edits are read through text(). The others are read through their "text" property,
    // which check boxes and buttons have.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QRect, place);
        TCSVFormatForm dialog(m_platform);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("CSV Format"));
        QCOMPARE(dialog.size(), QSize(484, 292));
        auto *control = dialog.findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), place);
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            QCOMPARE(edit->text(), text);
        else
            QCOMPARE(control->property("text").toString(), text);
        // A dialog that has just been built reports the default CsvSettings.
        QCOMPARE(dialog.settings(), CsvSettings());
    }

    void tabOrder()
    {
        TCSVFormatForm dialog(m_platform);
        // The expected Tab order, starting at Edit1 and running over all six controls.
        QCOMPARE(tabStops(dialog.Edit1, 6, false),
                 (QStringList{"Edit1", "OKBtn", "ExportColumnsCheck", "DonotimportColumnsCheck",
                              "UTF8ImportExportCheck", "Edit2"}));
    }

    // What the user types is in force at once and kept however the dialog is closed; the next
    // run has it right after start, without the dialog being opened.
    void changesPersistWithoutOpeningTheDialog()
    {
        {
            TMainForm form(m_platform);
            form.show();
            TCSVFormatForm &dialog = form.csvFormatForm();
            dialog.show();
            dialog.Edit1->clear();
            // The field keeps one character, so "|" is dropped and "#" stays.
            QTest::keyClicks(dialog.Edit1, "#|");
            QCOMPARE(dialog.Edit1->text(), QStringLiteral("#"));
            // The click at (6, 8) lands on the check box's indicator, which toggles UTF-8 on.
            QTest::mouseClick(dialog.UTF8ImportExportCheck, Qt::LeftButton, {}, QPoint(6, 8));
            QCOMPARE(dialog.settings().separator, QStringLiteral("#"));
            QVERIFY(dialog.settings().utf8);
            // The settings hold without OK, and the values stay after the form is destroyed at the
            // end of this block.
            dialog.close(); // the close box
            QVERIFY(dialog.settings().utf8);
        }
        // The stored values are strings under TCSVFormatForm/<control>_<property> keys, with
        // "True" for checked boxes. ExportColumnsCheck is stored too, although the test never
        // changed it.
        QSettings stored(FormStorage::settingsFile(m_platform.executable), QSettings::IniFormat);
        QCOMPARE(stored.value("TCSVFormatForm/Edit1_Text").toString(), QStringLiteral("#"));
        QCOMPARE(stored.value("TCSVFormatForm/UTF8ImportExportCheck_Checked").toString(),
                 QStringLiteral("True"));
        QCOMPARE(stored.value("TCSVFormatForm/ExportColumnsCheck_Checked").toString(),
                 QStringLiteral("True"));

        // This second form starts from the INI file alone. Its dialog is not shown, and it reports
        // no message.
        TMainForm form(m_platform);
        form.show();
        QCOMPARE(form.csvFormatForm().settings().effectiveSeparator(), QChar(u'#'));
        QVERIFY(form.csvFormatForm().settings().utf8);
        QVERIFY(!form.csvFormatForm().isVisible());
        QVERIFY(m_platform.messages.empty());
    }

    // A value from the store longer than one character is shown whole; the default stands in.
    void overlongStoredSeparator()
    {
        {
            QSettings settings(FormStorage::settingsFile(m_platform.executable),
                               QSettings::IniFormat);
            // ",," is longer than one character and the delimiter is empty. The field shows the
            // stored text as it is, while effectiveSeparator falls back to ';' and
            // effectiveDelimiter to '"'.
            settings.setValue("TCSVFormatForm/Edit1_Text", ",,");
            settings.setValue("TCSVFormatForm/Edit2_Text", "");
        }
        TMainForm form(m_platform);
        form.show();
        QCOMPARE(form.csvFormatForm().Edit1->text(), QStringLiteral(",,"));
        QCOMPARE(form.csvFormatForm().settings().effectiveSeparator(), QChar(u';'));
        QCOMPARE(form.csvFormatForm().settings().effectiveDelimiter(), QChar(u'"'));
    }

    // The export button writes the table in the dialog's dialect; a file that cannot be created
    // is answered with the message box of its own.
    void exportButton()
    {
        TMainForm form(m_platform);
        form.show();
        form.addplznow("10115", 2);
        form.csvFormatForm().ExportColumnsCheck->setChecked(false);
        form.csvFormatForm().Edit1->setText(",");
        const QString chosen = m_dir.filePath("export.csv");
        // program/brivola is created as a plain file, so no path under it can be created.
        const QString blocked = m_dir.filePath("program/brivola/export.csv");
        QDir().mkpath(m_dir.filePath("program"));
        QFile(m_dir.filePath("program/brivola")).open(QIODevice::WriteOnly);
        // Three exports use the three choices in turn: cancelled, written, blocked.
        m_platform.chosenFiles = {QString(), chosen, blocked};
        QTest::mouseClick(form.CSVExportBtn, Qt::LeftButton); // cancelled
        QVERIFY(!QFile::exists(chosen));
        QTest::mouseClick(form.CSVExportBtn, Qt::LeftButton);
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // With ExportColumnsCheck cleared there is no header line. Each field is quoted, separated
        // by ',' and the line ends in CRLF. The count 2 is followed by "100.00" and two empty
        // fields.
        QCOMPARE(file.readAll(), QByteArray("\"10115\",\"2\",\"100.00\",\"\",\"\"\r\n"));
        QVERIFY(m_platform.messages.empty());
        QTest::mouseClick(form.CSVExportBtn, Qt::LeftButton);
        QCOMPARE(m_platform.messages.size(), std::size_t(1));
        // The file path is added to the text in parentheses. The box has no title and the Error
        // icon.
        QCOMPARE(m_platform.messages[0].text, "Konnte die Datei nicht erstellen.(" + blocked + ")");
        QCOMPARE(m_platform.messages[0].title, QString());
        QCOMPARE(m_platform.messages[0].icon, Platform::Icon::Error);
    }

    // Every line of two or more fields asks first (its code and count, titled with its line
    // number, no icon), then enters its code that many times; a count that is no whole number
    // enters it once.
    void importButton_data()
    {
        QTest::addColumn<bool>("skipFirst");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("counts");
        const QStringList boxes = {
            "PLZ: 10115\nAnzahl: 3|CSV-Import – Zeile 2",
            "PLZ: 20095\nAnzahl: x – keine ganze Zahl, darum einmal gezählt|CSV-Import – Zeile 5",
            "PLZ: \nAnzahl: 5|CSV-Import – Zeile 6",
            "PLZ: 30000\nAnzahl:  – keine ganze Zahl, darum einmal gezählt|CSV-Import – Zeile 7",
            "PLZ: 40000\nAnzahl: -2 – nichts gezählt|CSV-Import – Zeile 8"};
        QTest::newRow("header skipped")
            << true << boxes << QStringList{"10115=4", "20095=1", "30000=1"};
        QTest::newRow("header taken")
            << false
            << (QStringList{"PLZ: PLZ\nAnzahl: Anzahl – keine ganze Zahl, darum einmal "
                            "gezählt|CSV-Import – Zeile 1"} +
                boxes)
            << QStringList{"10115=4", "PLZ=1", "20095=1", "30000=1"};
    }

    void importButton()
    {
        QFETCH(bool, skipFirst);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, counts);
        // The lines end in CRLF, LF and a lone CR, so the line numbers in the titles show that
        // each kind ends a line.
        const QString path = writeFile("import.csv", "\"PLZ\";\"Anzahl\"\r\n"
                                                     "10115;3\r\n"
                                                     "\r\n"
                                                     "\"10115\"\r\n"
                                                     "\"20095\";\"x\"\n"
                                                     ";5\r"
                                                     "30000;;\n"
                                                     "40000;-2\n");
        TMainForm form(m_platform);
        form.show();
        form.csvFormatForm().DonotimportColumnsCheck->setChecked(skipFirst);
        // The first click cancels the choice and shows no box. The second imports the file.
        m_platform.chosenFiles = {QString(), path};
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton); // cancelled
        QVERIFY(m_platform.messages.empty());
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);

        QStringList shown;
        for (const auto &box : m_platform.messages) {
            QCOMPARE(box.icon, Platform::Icon::None);
            shown << box.text + u'|' + box.title;
        }
        QCOMPARE(shown, boxes);
        // The time the boxes wait for the user is not the import's own.
        std::vector<bool> waits;
        for (qsizetype i = 0; i < boxes.size(); ++i)
            waits.insert(waits.end(), {true, false});
        QCOMPARE(m_platform.progressWaiting, waits);
        QCOMPARE(::counts(form), counts);
        // After the import, updates are on again, the batch is closed and the autosave holds
        // exactly the tally's rows.
        QVERIFY(form.ListView1->updatesEnabled());
        QVERIFY(!form.tally().isInBatch());
        QCOMPARE(openedRows(m_dir.filePath("data/Quarnet/Brivola/plzsave2.dat")),
                 form.tally().rows());
        QVERIFY(form.PlzEd->text().isEmpty());
    }

    void importFailures()
    {
        TMainForm form(m_platform);
        form.show();
        form.addplznow("10115", 1);
        // A missing file and a folder both give the same error box, once per attempt.
        m_platform.chosenFiles = {m_dir.filePath("missing.csv"), m_dir.path()};
        for (int attempt = 0; attempt < 2; ++attempt) {
            m_platform.messages.clear();
            QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
            QCOMPARE(m_platform.messages.size(), std::size_t(1));
            QCOMPARE(m_platform.messages[0].text, QStringLiteral("Konnte die Datei nicht öffnen."));
            QCOMPARE(m_platform.messages[0].title, QString());
            QCOMPARE(m_platform.messages[0].icon, Platform::Icon::Error);
        }
        QCOMPARE(::counts(form), QStringList{"10115=1"});

        // Invalid UTF-8 after a byte-order mark imports nothing and says nothing.
        m_platform.messages.clear();
        m_platform.chosenFiles = {writeFile("bad.csv", "\xEF\xBB\xBF"
                                                       "20095\n\xC3\n")};
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QVERIFY(m_platform.messages.empty());
        QCOMPARE(::counts(form), QStringList{"10115=1"});

        // A save that fails ends the import and takes back what was not saved.
        m_platform.chosenFiles = {writeFile("more.csv", "x\n20095\n30000\n")};
        // Making the data path a plain file makes the autosave fail during the import.
        QDir(m_dir.filePath("data")).removeRecursively();
        QFile(m_dir.filePath("data")).open(QIODevice::WriteOnly);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QCOMPARE(m_platform.messages.size(), std::size_t(1));
        QVERIFY2(m_platform.messages[0].text.contains("seit der letzten Sicherung"),
                 qPrintable(m_platform.messages[0].text));
        QCOMPARE(::counts(form), QStringList{"10115=1"});
        QVERIFY(form.ListView1->updatesEnabled());
        // The file is removed because init's removeRecursively clears only a data folder.
        QFile::remove(m_dir.filePath("data"));
    }

    // "Abbrechen" stops after the current line; the entries made stay and are saved.
    void importCanBeStopped()
    {
        // The header and 50 codes make 51 lines. cancelAt is 11, and the progress last reported is
        // 11 of 51 lines, with 10 rows in the tally.
        QByteArray lines = "PLZ\n";
        for (int i = 0; i < 50; ++i)
            lines += QByteArray::number(10000 + i) + '\n';
        const QString path = writeFile("long.csv", lines);
        TMainForm form(m_platform);
        form.show();
        m_platform.chosenFiles = {path};
        m_platform.cancelAt = 11;
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QCOMPARE(form.tally().size(), 10);
        QCOMPARE(m_platform.progress.back(), std::make_pair(qint64{11}, qint64{51}));
        QCOMPARE(openedRows(m_dir.filePath("data/Quarnet/Brivola/plzsave2.dat")),
                 form.tally().rows());
    }

    // Counts no single entries could reach in a lifetime, and codes that would make a row per
    // entry.
    void importOfHugeCounts()
    {
        const QString path = writeFile("huge.csv", "PLZ;Anzahl\n10115;2147483647\n1,2;2147483647\n"
                                                   "10115;1\n1,2;2\n");
        TMainForm form(m_platform);
        form.show();
        m_platform.chosenFiles = {path};
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QCOMPARE(::counts(form), (QStringList{"10115=2147483647", "1,2=1", "1,2=1"}));
        QStringList titles;
        for (const auto &box : m_platform.messages)
            titles << box.title + u'|' + box.text.section(u'\n', 1, 1);
        QCOMPARE(titles, (QStringList{"CSV-Import – Zeile 2|Anzahl: 2147483647",
                                      "CSV-Import – Zeile 3|Anzahl: 2147483647",
                                      "Zu viele Einträge|", "CSV-Import – Zeile 4|Anzahl: 1",
                                      "Höchstzahl erreicht|", "CSV-Import – Zeile 5|Anzahl: 2"}));
        QVERIFY(m_platform.messages[2].text.startsWith("„1,2“ enthält ein Komma"));
    }

    // What the export writes, the import reads back: the same codes with the same counts.
    void exportThenImport()
    {
        TMainForm form(m_platform);
        form.show();
        form.addplznow("10115", 3);
        form.addplznow("20095", 1);
        // A code with a space and quote marks tests that the export escapes the delimiter and the
        // import reads the code back the same.
        form.addplznow("Zürich \"A\"", 2);
        const std::vector<TallyRow> before = form.tally().rows();
        const QString path = m_dir.filePath("round.csv");
        // The same path is chosen for the export and for the import. session().clear() empties the
        // tally in between.
        m_platform.chosenFiles = {path, path};
        QTest::mouseClick(form.CSVExportBtn, Qt::LeftButton);
        form.session().clear();
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QCOMPARE(form.tally().rows(), before);
        // Each exported line has two or more fields, so the import asks one question per row.
        QCOMPARE(m_platform.messages.size(), before.size());
    }

private:
    // Returns the file's full path, or an empty string when the file cannot be opened for writing.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir m_dir;
    FakePlatform m_platform;
};

QTEST_MAIN(CsvFormatTest)
#include "tst_csvformat.moc"
