// The workbook road through the window's buttons: export a tally as a workbook, import it back
// through the sheet dialog, and the files that cannot be read.
#include <algorithm>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/MainUnit.h"
#include "app/QtPlatform.h"
#include "app/SheetImportDialog.h"
#include "session/TallySession.h"
#include "support/CountryFixtures.h"
#include "support/FakePlatform.h"
#include "support/ModalDeadline.h"
#include "support/WorkbookZip.h"

class SheetImportDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test slot, so each test starts with its own empty temporary folder, a fake
    // platform rooted there, and the country fixtures written under its "program/" subfolder.
    void init();
    void exportedWorkbookComesBack();
    void cancelledDialogChangesNothing();
    void damagedWorkbookSaysWhy();
    void oldOrEncryptedRefusedOnEitherName_data();
    void oldOrEncryptedRefusedOnEitherName();
    void unreadableSheetOffersNothing();
    void cancelWhileReading();
    void savedNameTakesTheFilterShown_data();
    void savedNameTakesTheFilterShown();
    void workbookMergedOnceThroughTheDialog();
    void dateColumnChosen();

private:
    // The form is shown and made the active window before it is returned, so the clicks and key
    // presses the tests send reach a visible, focused window.
    std::unique_ptr<TMainForm> makeForm();
    // Runs `open` (a button or menu entry that shows the sheet dialog) and, once the dialog is
    // up, runs `inDialog` on it.
    void throughDialog(TMainForm &form, const std::function<void()> &open,
                       const std::function<void(SheetImportDialog &)> &inDialog);
    // The same through the import button.
    void importThroughDialog(TMainForm &form,
                             const std::function<void(SheetImportDialog &)> &inDialog);

    // Held by pointer so that init can replace it for each test; the previous QTemporaryDir is
    // destroyed then and removes its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Tests answer the application's file choosers by filling chosenFiles and read the boxes it
    // would have shown from messages.
    FakePlatform m_platform;
};

void SheetImportDialogTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Assigned after the folder exists, because the fake platform is built from its path.
    m_platform = FakePlatform::inFolder(m_dir->path());
    // Every test depends on these fixtures, so a failed write stops the test here instead of
    // failing later and less clearly.
    QVERIFY(writeCountryFixtures(m_dir->filePath("program/")));
}

std::unique_ptr<TMainForm> SheetImportDialogTest::makeForm()
{
    auto form = std::make_unique<TMainForm>(m_platform);
    form->show();
    QApplication::setActiveWindow(form.get());
    return form;
}

void SheetImportDialogTest::throughDialog(TMainForm &form, const std::function<void()> &open,
                                          const std::function<void(SheetImportDialog &)> &inDialog)
{
    // After open returns, the deadline is checked for expiry; the text given to waitFor names what
    // was being awaited in its failure message.
    ModalDeadline deadline;
    deadline.waitFor("the sheet dialog");
    bool shown = false;
    // The timer is queued before open is called because open does not return until the modal
    // dialog closes. With a delay of 0, it fires inside the dialog's own event loop, once the
    // dialog is the active modal widget.
    QTimer::singleShot(0, &form, [&] {
        auto *dialog = qobject_cast<SheetImportDialog *>(QApplication::activeModalWidget());
        // A QVERIFY here returns only from the lambda. shown then stays false, so the
        // QVERIFY(shown) below reports the failure. This also covers the case where no dialog ever
        // opens: open returns before the timer fires.
        QVERIFY(dialog);
        shown = true;
        inDialog(*dialog);
    });
    open();
    QVERIFY2(!deadline.expired(), deadline.failure().constData());
    QVERIFY(shown);
}

void SheetImportDialogTest::importThroughDialog(
    TMainForm &form, const std::function<void(SheetImportDialog &)> &inDialog)
{
    // The sheet dialog is reached through BitBtn1, the same button the other tests click directly
    // when they expect no sheet dialog.
    throughDialog(
        form, [&form] { QTest::mouseClick(form.BitBtn1, Qt::LeftButton); }, inDialog);
}

void SheetImportDialogTest::exportedWorkbookComesBack()
{
    auto form = makeForm();
    TallySession &session = form->session();
    // Three rows in three countries with counts 2, 1 and 3, which gives the 3 rows and 6 entries
    // that the final message reports.
    for (const auto &[country, code, count] :
         {std::tuple{1, "1010", 2}, std::tuple{2, "8001", 1}, std::tuple{0, "01067", 3}}) {
        session.setCountry(country);
        session.ReadInFiles();
        session.enter(QString::fromLatin1(code), count);
    }
    const std::vector<TallyRow> before = session.table().rows();

    const QString exported = m_dir->filePath("tally.xlsx");
    m_platform.chosenFiles = {exported};
    // chosenFiles answers the save chooser with the .xlsx path, and an empty message list means
    // the export raised no box.
    QTest::mouseClick(form->CSVExportBtn, Qt::LeftButton);
    QVERIFY(m_platform.messages.empty());
    // Known by its content, whatever its name.
    const QString renamed = m_dir->filePath("tally.csv");
    // The copy has the same workbook bytes under a .csv name, so the import has to recognise the
    // workbook from its content and not from its extension.
    QVERIFY(QFile::copy(exported, renamed));
    // The table is emptied so that, after the import, matching before proves every row came from
    // the file.
    session.clear();

    m_platform.chosenFiles = {renamed};
    importThroughDialog(*form, [](SheetImportDialog &dialog) {
        QCOMPARE(dialog.CodeColumnCombo->currentIndex(), 0);
        QCOMPARE(dialog.CountColumnCombo->currentIndex(), 4);   // column D, "Anzahl"
        QCOMPARE(dialog.CountryColumnCombo->currentIndex(), 3); // column C, "Land"
        QVERIFY(dialog.HeaderCheck->isChecked());
        const QAbstractItemModel *preview = dialog.PreviewView->model();
        QCOMPARE(preview->rowCount(), 3);
        QCOMPARE(preview->index(0, 1).data().toString(), QString("01067"));
        QCOMPARE(preview->index(1, 3).data().toString(), QString("Österreich"));
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    // The round trip must reproduce the rows exactly, including each row's country and count.
    QVERIFY(session.table().rows() == before);
    QCOMPARE(m_platform.messages.size(), std::size_t(1));
    // The summary counts 3 rows, 2 + 1 + 3 = 6 entries, and all 3 rows with coordinates.
    QCOMPARE(m_platform.messages[0].text,
             QString("3 Zeilen, 6 Einträge: 3 mit Koordinaten, 0 ohne, 0 übersprungen"));
}

// "Daten zusammenführen…" with another station's workbook: the sheet dialog chooses its
// columns, every code counts again at its own country's place as one step, and the same file a
// second time asks nothing and adds nothing.
void SheetImportDialogTest::workbookMergedOnceThroughTheDialog()
{
    auto form = makeForm();
    TallySession &session = form->session();
    for (const auto &[country, code, count] :
         {std::tuple{1, "1010", 2}, std::tuple{2, "8001", 1}, std::tuple{0, "01067", 3}}) {
        session.setCountry(country);
        session.ReadInFiles();
        session.enter(QString::fromLatin1(code), count);
    }
    session.setCountry(0);
    const std::vector<TallyRow> before = session.table().rows();
    const QString exported = m_dir->filePath("kasse2.xlsx");
    m_platform.chosenFiles = {exported};
    QTest::mouseClick(form->CSVExportBtn, Qt::LeftButton);

    // The workbook this session just exported is merged back into the same session, so each row's
    // count should double while the number of rows stays the same.
    m_platform.chosenFiles = {exported};
    throughDialog(
        *form, [&form] { form->MergeAction->trigger(); },
        [](SheetImportDialog &dialog) {
            QCOMPARE(dialog.CountryColumnCombo->currentIndex(), 3); // column C, "Land"
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        });
    QCOMPARE(session.table().size(), before.size());
    for (const TallyRow &row : before) {
        // Matching on both PLZ and Lat keeps a code from being paired with a row of the same code
        // in another country.
        const auto merged = std::find_if(
            session.table().rows().begin(), session.table().rows().end(),
            [&row](const TallyRow &each) { return each.PLZ == row.PLZ && each.Lat == row.Lat; });
        QVERIFY2(merged != session.table().rows().end(), qPrintable(row.PLZ));
        QCOMPARE(merged->Anzahl.toInt(), 2 * row.Anzahl.toInt());
    }
    // "6 hinzugefügt" is the sum of the three counts, 2 + 1 + 3, added again.
    QVERIFY2(session.lastNote().text.startsWith("kasse2.xlsx zusammengeführt – 6 hinzugefügt"),
             qPrintable(session.lastNote().text));

    {
        // No dialog handler is queued here, so any dialog that opened would have nothing to answer
        // it. The deadline check shows the second merge returned without one.
        ModalDeadline deadline;
        m_platform.chosenFiles = {exported};
        form->MergeAction->trigger();
        QVERIFY(!deadline.expired());
    }
    QVERIFY2(session.lastNote().text.contains("bereits zusammengeführt"),
             qPrintable(session.lastNote().text));
    // The total is 6 original entries plus 6 merged. A single undo brings it back to 6, showing
    // the merge was recorded as one step.
    QCOMPARE(session.table().totalCount(), 12);
    session.undo();
    QCOMPARE(session.table().totalCount(), 6);
}

// "Datumsspalte": none until chosen; once chosen, the preview shows each row's date or that it
// has none, and the import counts each row on its date and says how many had none.
void SheetImportDialogTest::dateColumnChosen()
{
    auto form = makeForm();
    const QString path = m_dir->filePath("besucher.xlsx");
    // The sheet has a header row "PLZ" / "Datum". The first data row's date cell is a number with
    // style index 1; the second row's date cell is the text "gestern", which is not a date.
    ZipEntries entries = xlsxEntries(
        {{},
         "<row><c t=\"inlineStr\"><is><t>PLZ</t></is></c><c t=\"inlineStr\"><is><t>Datum</t>"
         "</is></c></row><row><c><v>10115</v></c><c s=\"1\"><v>45352.5</v></c></row>"
         "<row><c><v>80331</v></c><c t=\"inlineStr\"><is><t>gestern</t></is></c></row>"});
    // The number cell's s="1" refers to the second xf in this cellXfs list, and that style is what
    // makes the cell count as a date.
    entries.append(ZipEntry{QStringLiteral("xl/styles.xml"),
                            "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/>"
                            "</cellXfs></styleSheet>"});
    QVERIFY(writeZipEntries(path, entries));
    m_platform.chosenFiles = {path};
    importThroughDialog(*form, [](SheetImportDialog &dialog) {
        QCOMPARE(dialog.DateColumnCombo->currentIndex(), 0);
        QCOMPARE(dialog.DateColumnCombo->currentText(), QString("(keine)"));
        QVERIFY(dialog.DateColumnCombo->toolTip().contains("12:00"));
        QCOMPARE(dialog.PreviewView->model()->columnCount(), 4);
        // Combo index 0 is "(keine)", so combo index n selects sheet column n - 1. Index 2
        // therefore gives dateColumn 1, column B.
        dialog.DateColumnCombo->setCurrentIndex(2); // column B, "Datum"
        QCOMPARE(dialog.choice().dateColumn, 1);
        const QAbstractItemModel *preview = dialog.PreviewView->model();
        // Choosing a date column adds a fifth preview column, at index 4, next to the four shown
        // before.
        QCOMPARE(preview->headerData(4, Qt::Horizontal).toString(), QString("Datum"));
        QCOMPARE(preview->index(0, 4).data().toString(), QString("01.03.2024 12:00"));
        QVERIFY(preview->index(1, 4).data().toString().startsWith("ohne Datum"));
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    // Both rows are counted, including the one without a date. Only the one whose date could be
    // read lands on 1 March 2024, as the day counts below check.
    QCOMPARE(form->session().table().totalCount(), 2);
    QCOMPARE(m_platform.messages.size(), std::size_t(1));
    QVERIFY2(m_platform.messages[0].text.endsWith(", 1 ohne lesbares Datum"),
             qPrintable(m_platform.messages[0].text));
    const TimeCounts counts = form->session().timeCounts(QDate(2024, 3, 1), QDate(2024, 3, 1));
    QCOMPARE(counts.perDay.size(), std::size_t(1));
    QCOMPARE(counts.perDay[0].entries, 1);
}

void SheetImportDialogTest::cancelledDialogChangesNothing()
{
    auto form = makeForm();
    form->session().enter("10115", 2);
    m_platform.chosenFiles = {m_dir->filePath("tally.xlsx")};
    // The export writes the one-row table to tally.xlsx, and the same path then answers the
    // import's chooser.
    QTest::mouseClick(form->CSVExportBtn, Qt::LeftButton);
    const std::vector<TallyRow> before = form->session().table().rows();
    m_platform.chosenFiles = {m_dir->filePath("tally.xlsx")};
    importThroughDialog(*form, [](SheetImportDialog &dialog) {
        QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
    });
    QVERIFY(form->session().table().rows() == before);
    // Cancelling the sheet dialog shows no box at all, not even a summary.
    QVERIFY(m_platform.messages.empty());
}

void SheetImportDialogTest::damagedWorkbookSaysWhy()
{
    auto form = makeForm();
    form->session().enter("10115", 1);
    const std::vector<TallyRow> before = form->session().table().rows();
    const QString path = m_dir->filePath("broken.xlsx");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes start with a zip local-header signature but are not a readable archive, so the
    // file passes as a workbook by its first bytes and then fails to open.
    file.write("PK\x03\x04 not really a zip");
    file.close();
    m_platform.chosenFiles = {path};
    // Clicked directly rather than through throughDialog, because the failure is reported in a box
    // before any sheet dialog appears.
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_platform.messages.size(), std::size_t(1));
    QVERIFY2(m_platform.messages[0].text.contains("Arbeitsmappe"),
             qPrintable(m_platform.messages[0].text));
    QVERIFY(form->session().table().rows() == before);
}

void SheetImportDialogTest::oldOrEncryptedRefusedOnEitherName_data()
{
    // One row for each extension that could send the file down a different import road: CSV, old
    // workbook and workbook.
    QTest::addColumn<QString>("name");
    QTest::newRow("named as CSV") << "Kunden.csv";
    QTest::newRow("named as old workbook") << "Kunden.xls";
    QTest::newRow("named as workbook") << "Kunden.xlsx";
}

// An encrypted or old-format workbook is refused with its name, whichever road its name points
// to, and nothing is counted.
void SheetImportDialogTest::oldOrEncryptedRefusedOnEitherName()
{
    QFETCH(QString, name);
    auto form = makeForm();
    form->session().enter("10115", 1);
    const std::vector<TallyRow> before = form->session().table().rows();
    const QString path = m_dir->filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The first 8 bytes are the compound-document signature used by old-format and encrypted
    // workbooks. Text follows that would parse as CSV. The explicit length of 20 (8 + 2 + 4 + 6)
    // is needed because the data contains NUL bytes, which would end a plain C string.
    file.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0PLZ\n10115\n", 20));
    file.close();
    m_platform.chosenFiles = {path};
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_platform.messages.size(), std::size_t(1));
    // The message names the full path, so the user knows which file to save again.
    QCOMPARE(m_platform.messages[0].text,
             path + " ist verschlüsselt oder im alten Excel-Format; bitte als .xlsx oder .ods "
                    "ohne Kennwort speichern.");
    QVERIFY(form->session().table().rows() == before);
}

// A sheet whose preview cannot be read says why in the dialog and cannot be taken.
void SheetImportDialogTest::unreadableSheetOffersNothing()
{
    auto form = makeForm();
    const QString path = m_dir->filePath("long.xlsx");
    // Cell A1 holds 40000 characters, more than the 32,767 allowed in a cell. The preview cannot
    // be built, so the problem appears inside the dialog.
    QVERIFY(writeZipEntries(
        path,
        xlsxEntries(
            {{}, "<row><c r=\"A1\" t=\"inlineStr\"><is><t>", "x", 40000, "</t></is></c></row>"})));
    m_platform.chosenFiles = {path};
    importThroughDialog(*form, [](SheetImportDialog &dialog) {
        QVERIFY(dialog.ProblemLabel->isVisible());
        QVERIFY2(dialog.ProblemLabel->text().contains("die Zelle A1 der Tabelle „Kunden“ hat "
                                                      "mehr als 32.767 Zeichen"),
                 qPrintable(dialog.ProblemLabel->text()));
        // With a disabled OK button, cancelling is the only way out; no box is shown and the table
        // stays empty.
        QVERIFY(!dialog.OKBtn->isEnabled());
        QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
    });
    QVERIFY(m_platform.messages.empty());
    QVERIFY(form->session().table().rows().empty());
}

// A workbook that takes long to read shows its progress, and "Abbrechen" there ends the import
// while the sheet is still being inflated: no dialog, no box, nothing counted.
void SheetImportDialogTest::cancelWhileReading()
{
    auto form = makeForm();
    const QString path = m_dir->filePath("bomb.xlsx");
    // About 240 MB of empty rows, a few hundred KB compressed: below the limit for a part, so
    // only "Abbrechen" ends the reading early.
    QVERIFY(writeZipEntries(
        path, xlsxEntries({{}, {}, QByteArray("<row/>").repeated(1000), 40'000, {}})));
    m_platform.chosenFiles = {path};
    // The deadline is raised to 30000 because this reading is expected to take long.
    ModalDeadline deadline(30000);
    deadline.waitFor("the reading's progress");
    bool cancelled = false;
    QTimer poll;
    // The poll only gets to run while the click is still inside the reading's event processing. It
    // looks for the progress dialog by its object name and cancels it exactly once, guarded by the
    // cancelled flag.
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<QProgressDialog *>(window);
            if (progress && progress->objectName() == "SheetReadProgress" &&
                progress->isVisible() && !cancelled) {
                cancelled = true;
                progress->cancel();
            }
        }
    });
    poll.start(20);
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    // Stopped as soon as the click returns, so the poll cannot fire during the checks or later
    // tests.
    poll.stop();
    QVERIFY2(!deadline.expired(), deadline.failure().constData());
    QVERIFY(cancelled);
    QVERIFY(m_platform.messages.empty());
    QVERIFY(form->session().table().rows().empty());
}

void SheetImportDialogTest::savedNameTakesTheFilterShown_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    // Filter 0 is the CSV entry and filter 1 is the workbook entry of the filter string passed
    // below; an extension the user typed is kept whichever filter is shown.
    QTest::newRow("CSV filter") << 0 << "tally"
                                << "tally.csv";
    QTest::newRow("workbook filter") << 1 << "tally"
                                     << "tally.xlsx";
    QTest::newRow("workbook typed under the CSV filter") << 0 << "tally.xlsx"
                                                         << "tally.xlsx";
}

// The real file dialog: a name typed without an extension gets the one of the filter shown.
void SheetImportDialogTest::savedNameTakesTheFilterShown()
{
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    ModalDeadline deadline;
    // The timer is tied to a local context object, so if the lambda has not run by the end of the
    // test it is dropped rather than run on a destroyed frame.
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        // Each waitFor call renames the stage, so an expired deadline names the last step that was
        // reached.
        deadline.waitFor("the file dialog to become active");
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // On a missing dialog or missing child widget the lambda returns without answering the
        // dialog, and the deadline check below reports it.
        if (!dialog || !QTest::qWaitForWindowActive(dialog, 5000))
            return;
        dialog->setDirectory(m_dir->path());
        // These object names belong to the widgets of Qt's own, non-native file dialog; with a
        // native dialog they are not found.
        auto *types = dialog->findChild<QComboBox *>("fileTypeCombo");
        auto *field = dialog->findChild<QLineEdit *>("fileNameEdit");
        if (!types || !field)
            return;
        types->setCurrentIndex(filter);
        // What a click on the entry sends.
        types->activated(filter);
        types->textActivated(types->itemText(filter));
        field->setText(typed);
        deadline.waitFor("the dialog to close on Enter");
        QTest::keyClick(field, Qt::Key_Return);
    });
    // "csv" is passed as the default suffix. The expected results show it is overridden by the
    // filter the user chose, and not added when the user typed an extension.
    const auto chosen = QtPlatform().chooseSaveFile(
        "CSV Dateien (*.csv *.txt);;Excel-Arbeitsmappe (*.xlsx)", "csv");
    QVERIFY2(!deadline.expired(), deadline.failure().constData());
    QCOMPARE(chosen, std::optional<QString>(m_dir->filePath(saved)));
}

QTEST_MAIN(SheetImportDialogTest)
#include "tst_sheetimportdialog.moc"
