// The CSV format dialog: its controls, changes in force at once, settings across restarts.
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

#include "FakePlatform.h"
#include "app/FormStorage.h"
#include "app/MainUnit.h"
#include "io/CSVFormatFUnit.h"

class CsvFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_platform = FakePlatform();
        m_platform.executable = m_dir.filePath("program/brivola");
        m_platform.dataFolder = m_dir.filePath("data");
        QFile::remove(FormStorage::settingsFile(m_platform.executable));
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
        QCOMPARE(dialog.settings(), CsvSettings());
    }

    void tabOrder()
    {
        TCSVFormatForm dialog(m_platform);
        QStringList visited;
        QWidget *widget = dialog.Edit1;
        for (int i = 0; i < 6; ++i) {
            visited << widget->objectName();
            widget = widget->nextInFocusChain();
            while (!(widget->focusPolicy() & Qt::TabFocus))
                widget = widget->nextInFocusChain();
        }
        QCOMPARE(visited,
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
            QTest::keyClicks(dialog.Edit1, "#|");
            QCOMPARE(dialog.Edit1->text(), QStringLiteral("#"));
            QTest::mouseClick(dialog.UTF8ImportExportCheck, Qt::LeftButton, {}, QPoint(6, 8));
            QCOMPARE(dialog.settings().separator, QStringLiteral("#"));
            QVERIFY(dialog.settings().utf8);
            dialog.close(); // the close box
            QVERIFY(dialog.settings().utf8);
        }
        QSettings stored(FormStorage::settingsFile(m_platform.executable), QSettings::IniFormat);
        QCOMPARE(stored.value("TCSVFormatForm/Edit1_Text").toString(), QStringLiteral("#"));
        QCOMPARE(stored.value("TCSVFormatForm/UTF8ImportExportCheck_Checked").toString(),
                 QStringLiteral("True"));
        QCOMPARE(stored.value("TCSVFormatForm/ExportColumnsCheck_Checked").toString(),
                 QStringLiteral("True"));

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
        const QString blocked = m_dir.filePath("program/brivola/export.csv");
        QDir().mkpath(m_dir.filePath("program"));
        QFile(m_dir.filePath("program/brivola")).open(QIODevice::WriteOnly);
        m_platform.chosenFiles = {QString(), chosen, blocked};
        QTest::mouseClick(form.CSVExportBtn, Qt::LeftButton); // cancelled
        QVERIFY(!QFile::exists(chosen));
        QTest::mouseClick(form.CSVExportBtn, Qt::LeftButton);
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\"10115\",\"2\",\"100.00\",\"\",\"\"\r\n"));
        QVERIFY(m_platform.messages.empty());
        QTest::mouseClick(form.CSVExportBtn, Qt::LeftButton);
        QCOMPARE(m_platform.messages.size(), std::size_t(1));
        QCOMPARE(m_platform.messages[0].text, "Konnte die Datei nicht erstellen.(" + blocked + ")");
        QCOMPARE(m_platform.messages[0].title, QString());
        QCOMPARE(m_platform.messages[0].icon, Platform::Icon::Error);
    }

private:
    QTemporaryDir m_dir;
    FakePlatform m_platform;
};

QTEST_MAIN(CsvFormatTest)
#include "tst_csvformat.moc"
