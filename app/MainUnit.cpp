/*
 * Main window that turns each button, key or list choice into a call on the tally session and then
 * reports the result in a box or the status line. Every button handler runs through guarded, so an
 * error becomes an error box and the commands' enabled state is refreshed afterwards. The
 * constructor order matters: controls, then signal connections, then settings storage, then
 * FormCreate, which opens the journal and restores the tally. The first show restores the window
 * layout, and each close saves it.
 */
#include "app/MainUnit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "app/AboutBoxUnit.h"
#include "app/CSVFormatFUnit.h"
#include "app/EvaluationWindow.h"
#include "app/FormStorage.h"
#include "app/SheetImportDialog.h"
#include "app/StandortSetting.h"
#include "geo/CountryPrefix.h"
#include "io/SheetReader.h"
#include "session/Workbooks.h"
#include "tally/ChangeNote.h"
#include "tally/Entry.h"
#include "tally/TallyTable.h"
#include "util/AppFolders.h"
#include "util/Errors.h"
#include "util/Platform.h"
#include "util/WholeNumber.h"

namespace {

// Shared by the open and save dialogs for tally files, and by saveBeforeOpen.
const QString tallyFilter = QStringLiteral("PLZ-Dateien (*.plz)");
const QString tallySuffix = QStringLiteral("plz");
// The dialog's pattern list takes blanks between patterns.
const QString csvFilter = QStringLiteral("CSV Dateien (*.csv *.txt)");
const QString csvSuffix = QStringLiteral("csv");
// Spreadsheets take the workbook road, offered beside the CSV files.
const QString sheetFilter = QStringLiteral(";;Tabellen (*.xlsx *.ods)");
// Each of these starts with ";;", so appending it to csvFilter adds a second entry to the dialog's
// filter list.
const QString workbookFilter = QStringLiteral(";;Excel-Arbeitsmappe (*.xlsx)");

} // namespace

// Members are built in declaration order: m_boxes before m_session, and m_mapPages after
// m_session, whose place index it takes.
TMainForm::TMainForm(Platform &platform, QWidget *parent)
    : QWidget(parent), m_platform(platform), m_boxes(platform),
      m_session(programFolder(platform.executablePath()), platform), m_mapPages(m_session.places())
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Quarnet Brivola 1.0"));
    // Set before FormCreate, so that questions raised while restoring already have a window to
    // show them.
    m_session.setListener(m_boxes);
    m_session.setDecimalSeparator(m_platform.decimalSeparator());
    // Controls must exist before connectHandlers and the storage lambdas use their pointers.
    buildControls();
    connectHandlers();
    m_storage = std::make_unique<FormStorage>(this, QStringLiteral("TMainForm"),
                                              m_platform.executablePath());
    // Stores the country list's index under this key; the getter and setter run when the storage
    // saves or restores.
    m_storage->addInteger(
        QStringLiteral("LandCombo_ItemIndex"), [this] { return LandCombo->currentIndex(); },
        [this](int index) {
            // An index outside the list leaves no country selected.
            LandCombo->setCurrentIndex(index >= 0 && index < LandCombo->count() ? index : -1);
        });
    // The CSV format and about dialogs are created only after this call, so FormCreate must not
    // reach them.
    FormCreate();
    m_csvFormatForm = std::make_unique<TCSVFormatForm>(m_platform, this);
    m_aboutBox = std::make_unique<TAboutBox>(m_platform, this);
}

// The form settings are saved only when the storage reports an unsaved restore; guarded keeps any
// exception out of the destructor.
TMainForm::~TMainForm()
{
    // It shows the session, which goes before the window's children do.
    delete m_evaluation;
    if (m_storage->hasUnsavedRestore())
        guarded([this] { m_storage->save(); });
}

void TMainForm::FormCreate()
{
    // connectHandlers has already run, so currentIndexChanged tells the session about country 0;
    // activated is not emitted, so no reload happens.
    LandCombo->setCurrentIndex(0);
    // The session was given the program folder first: its coordinate table reads from there.
    progpath = m_session.programFolder();
    // Nothing is written before the window is shown: the settings are only read here.
    guarded(
        [this] { showMapChoice(FormStorage::mapSettings(m_platform.executablePath(), false)); });
    // The journal first: the restore checks the save file against it.
    guarded([this] {
        m_session.openJournal(FormStorage::journalStation(m_platform.executablePath()));
    });
    // Guarded separately, so a failing journal still lets the restore run, and a failing restore
    // still reaches showNote.
    guarded([this] { restoreTally(); });
    showNote();
}

void TMainForm::FormShow()
{
    PlzEd->setFocus();
    m_csvFormatForm->restoreSettings();
}

void TMainForm::BitBtn1Click()
{
    // Read before the dialog and fixed for the whole import.
    const CsvSettings settings = m_csvFormatForm->settings();
    // An empty result means the dialog was cancelled.
    const auto path = m_platform.chooseOpenFile(csvFilter + sheetFilter, csvSuffix);
    if (!path)
        return;
    if (SheetReader::isWorkbookFile(*path)) { // known by its content, whatever its name
        importWorkbookFile(m_platform, m_session, *path, this);
        showNote();
        return;
    }
    // Results are checked in this order: a save failure shows the session's text as an error, an
    // unopenable file shows a fixed message, and otherwise a box appears only when the summary
    // yields attention text, joined after the last note.
    const ImportResult result = m_session.importCsvFile(*path, settings);
    showNote();
    if (result.failure == ImportResult::Failure::SaveFailed)
        m_platform.showError(result.text);
    else if (result.failure == ImportResult::Failure::CannotOpen)
        m_platform.showMessage(QStringLiteral("Konnte die Datei nicht öffnen."), QString(),
                               Platform::Icon::Error);
    else if (const QString attention = attentionText(result.summary); !attention.isEmpty())
        m_platform.showMessage(m_session.lastNote().text + QStringLiteral("\n\n") + attention,
                               QStringLiteral("CSV-Import"), Platform::Icon::None);
}

void TMainForm::CSVExportBtnClick()
{
    const auto path = m_platform.chooseSaveFile(csvFilter + workbookFilter, csvSuffix);
    // The name's ending alone, in any case, chooses the workbook export; every other name, a
    // ".csv" or ".txt" one included, is written as CSV.
    if (path && path->endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        exportWorkbook(m_session, *path, readStandortSetting(m_platform.executablePath()));
        sayFileWritten(QStringLiteral("Exportiert"), *path);
    } else if (path) {
        ExportToFile(*path);
    }
}

void TMainForm::ExportToFile(const QString &fname)
{
    // The dialect is read when the export runs, so changes made in the format dialog since the
    // last export apply.
    if (m_session.exportCsv(fname, m_csvFormatForm->settings()))
        sayFileWritten(QStringLiteral("Exportiert"), fname);
    else
        m_platform.showMessage(u"Konnte die Datei nicht erstellen.(" + fname + u')', QString(),
                               Platform::Icon::Error);
}

void TMainForm::BitBtn5Click()
{
    m_csvFormatForm->exec();
}

QString TMainForm::GetProgramDir(bool create)
{
    return m_session.GetProgramDir(create);
}

void TMainForm::AboutBtnClick()
{
    m_aboutBox->exec();
}

// Only a carriage return enters; each Enter counts the field's code once.
void TMainForm::PlzEdKeyPress(QObject *, QChar &key)
{
    if (key == QChar(u'\r'))
        enterFieldText(1);
}

void TMainForm::EintragenBtnClick()
{
    // A local variable, because PlzEdKeyPress takes the key by non-const reference.
    QChar enter(u'\r');
    PlzEdKeyPress(nullptr, enter);
}

void TMainForm::addplznow(const QString &code, qint32 count)
{
    // Zero or negative counts are dropped before the field is touched.
    if (count <= 0)
        return;
    // Goes through the field so the code gets the same trimming and country-prefix handling as a
    // typed one.
    PlzEd->setText(code);
    enterFieldText(count);
}

void TMainForm::enterFieldText(qint32 count)
{
    const QString text = trimmedEntry(PlzEd->text());
    if (text.isEmpty())
        return;
    PlzEd->setText(text);
    // Taken before this entry can overwrite m_declinedCode, so showNote below can still name the
    // previously declined code.
    const QString declinedBefore = m_declinedCode;
    // A country prefix chooses that country's file for this one entry.
    const TypedCode typed = splitCountryPrefix(text);
    const EntryOutcome outcome =
        m_session.enter(typed.code, count, typed.country); // saves, re-sorts
    // Counted nothing (neither of two places chosen): the code stays to be entered again,
    // marked, so that the next code typed (perhaps while the question stood) replaces it.
    if (outcome.declined)
        PlzEd->selectAll();
    else
        PlzEd->clear();
    // Example: "12345" was declined, then "67890" is counted, so the note names 12345. If 12345
    // itself is counted next, or this entry is declined, no earlier code is named.
    showNote(outcome.declined || declinedBefore == typed.code ? QString() : declinedBefore);
    if (outcome.declined)
        m_declinedCode = typed.code;
    // Runs after the note, so limit messages come after the status line has been updated.
    m_session.reportEntryLimits(typed.code, outcome);
}

void TMainForm::DelOneBtnClick()
{
    // The ask's last argument is the selected row's description.
    const auto answer =
        m_platform.ask(QStringLiteral("Wollen Sie von der Anzahl zur markierten PLZ 1 abziehen?"),
                       QStringLiteral("Eins abziehen?"), Platform::Icon::Question,
                       m_session.describeRow(selectedRow()));
    // The session is called on either answer; only Yes passes the selected row, any other answer
    // passes -1.
    m_session.takeOneCount(answer == Platform::Answer::Yes ? selectedRow() : -1); // saves, re-sorts
    showNote();
    PlzEd->setFocus();
}

void TMainForm::DelCompletePLZBtnClick()
{
    const auto answer =
        m_platform.ask(QStringLiteral("Wollen Sie die markierte PLZ komplett entfernen?"),
                       QStringLiteral("Komplett entfernen?"), Platform::Icon::Question,
                       m_session.describeRow(selectedRow()));
    m_session.removeRow(answer == Platform::Answer::Yes ? selectedRow() : -1); // saves, re-sorts
    showNote();
    PlzEd->setFocus();
}

void TMainForm::BitBtn4Click()
{
    const auto answer = m_platform.ask(QStringLiteral("Wollen Sie die Liste komplett leeren?"),
                                       QStringLiteral("Alles löschen?"), Platform::Icon::Stop);
    if (answer == Platform::Answer::Yes) {
        m_session.clear(); // saves, re-sorts
        showNote();
    }
}

void TMainForm::UpdateProzente()
{
    m_session.updatePercentages();
}

// Yields 1 when the second row's key is larger, -1 when it is smaller and 0 when they are equal.
// Example: counts 3 and 5 give (1) - (0) = 1. Comparing avoids overflowing an int by subtracting
// two qint64 values.
void TMainForm::ListView1Compare(QObject *, const TallyRow &item1, const TallyRow &item2, int,
                                 int &compare)
{
    const qint64 first = TallyTable::sortKey(toWholeNumber(item1.Anzahl));
    const qint64 second = TallyTable::sortKey(toWholeNumber(item2.Anzahl));
    compare = (second > first) - (second < first);
}

void TMainForm::LandComboChange()
{
    ReadInFiles();
}

void TMainForm::ReadInFiles()
{
    m_session.ReadInFiles();
}

bool TMainForm::getlatlon(QString &lat, QString &lon, const QString &plz)
{
    return m_session.getlatlon(lat, lon, plz);
}

void TMainForm::BitBtn2Click()
{
    // A false result ends the handler before any open dialog appears.
    if (!saveBeforeOpen())
        return;
    if (const auto path = m_platform.chooseOpenFile(tallyFilter, tallySuffix)) {
        OpenFile(*path);
        showNote();
    }
}

// Outcomes: no unsaved tally returns true; No returns true, and the tally is replaced unsaved; any
// answer other than Yes or No returns false; Yes with no file chosen returns false; Yes with a
// file saves and returns true.
bool TMainForm::saveBeforeOpen()
{
    if (!m_session.hasUnsavedTally())
        return true;
    const auto answer = m_platform.ask(notes::unsavedTallyQuestion(tally().totalCount()),
                                       QStringLiteral("Daten öffnen"), Platform::Icon::Question);
    if (answer != Platform::Answer::Yes)
        return answer == Platform::Answer::No;
    // Without a file chosen, the tally stays and nothing is opened.
    const auto path = m_platform.chooseSaveFile(tallyFilter, tallySuffix);
    if (!path)
        return false;
    SaveFile(*path); // a failure ends the handler before anything is opened
    return true;
}

void TMainForm::BitBtn3Click()
{
    // When SaveFile throws, guarded catches it before sayFileWritten, so no "Gespeichert" line
    // appears for a failed write.
    if (const auto path = m_platform.chooseSaveFile(tallyFilter, tallySuffix)) {
        SaveFile(*path);
        sayFileWritten(QStringLiteral("Gespeichert"), *path);
    }
}

void TMainForm::OpenFile(const QString &fname)
{
    const OpenResult opened = m_session.openFile(fname);
    // An empty damage text means the open went through, or changed nothing, with nothing to ask.
    if (opened.damage.isEmpty())
        return;
    // The question defaults to No, so a quick confirm keeps the current tally.
    const auto answer = m_platform.ask(
        QStringLiteral("Die Datei %1 ist beschädigt: %2. %3; die Zählung wurde nicht ersetzt.\n\n"
                       "Nur die lesbaren Zeilen öffnen?")
            .arg(QDir::toNativeSeparators(fname), opened.damage,
                 notes::readableRows(opened.rowsRead)),
        QStringLiteral("Daten öffnen"), Platform::Icon::Question, QString(), Platform::Answer::No);
    // The second call passes true, for the readable rows the user agreed to.
    if (answer == Platform::Answer::Yes)
        m_session.openFile(fname, true);
}

void TMainForm::SaveFile(const QString &fname)
{
    m_session.saveFile(fname);
}

int TMainForm::selectedRow() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    // Only the first selected row counts; -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

// BrivolaError is caught first so its own text is shown; other std::exception messages are decoded
// from the local 8-bit encoding. updateCommands runs after every return or caught error, but an
// exception of any other type propagates past it.
void TMainForm::guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const BrivolaError &error) {
        m_platform.showError(error.text());
    } catch (const std::exception &error) {
        m_platform.showError(QString::fromLocal8Bit(error.what()));
    }
    updateCommands();
}

void TMainForm::onClick(QPushButton *button, void (TMainForm::*handler)())
{
    // Whatever a button did or showed, the next code typed goes into the field.
    connect(button, &QPushButton::clicked, this, [this, handler] {
        guarded([&] { (this->*handler)(); });
        PlzEd->setFocus();
    });
}

void TMainForm::connectHandlers()
{
    onClick(EintragenBtn, &TMainForm::EintragenBtnClick);
    onClick(ShowMapsBtn, &TMainForm::ShowMapsBtnClick);
    onClick(AboutBtn, &TMainForm::AboutBtnClick);
    // Without the custom policy, customContextMenuRequested is never emitted; the click point
    // arrives in button coordinates and is mapped to the screen.
    ShowMapsBtn->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ShowMapsBtn, &QPushButton::customContextMenuRequested, this, [this](QPoint at) {
        guarded([&] { ShowMapsBtnContextPopup(ShowMapsBtn->mapToGlobal(at)); });
        PlzEd->setFocus();
    });
    onClick(DelOneBtn, &TMainForm::DelOneBtnClick);
    onClick(DelCompletePLZBtn, &TMainForm::DelCompletePLZBtnClick);
    onClick(BitBtn4, &TMainForm::BitBtn4Click);
    onClick(BitBtn2, &TMainForm::BitBtn2Click);
    onClick(BitBtn5, &TMainForm::BitBtn5Click);
    onClick(BitBtn1, &TMainForm::BitBtn1Click);
    onClick(CSVExportBtn, &TMainForm::CSVExportBtnClick);
    onClick(BitBtn3, &TMainForm::BitBtn3Click);
    // Only a choice by the user reloads; setting the index by program does not.
    // The session learns of every change of the index, by the user or by program; it is emitted
    // before `activated`, so the reload below reads the new country.
    connect(LandCombo, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_session.setCountry(index); });
    connect(LandCombo, &QComboBox::activated, this, [this] {
        guarded([this] { LandComboChange(); });
        PlzEd->setFocus();
    });
    // Painting is switched off for the length of a batch and on again at its end, so a multi-row
    // change repaints once.
    connect(&tally(), &TallyTable::batchStarted, this,
            [this] { ListView1->setUpdatesEnabled(false); });
    connect(&tally(), &TallyTable::batchFinished, this,
            [this] { ListView1->setUpdatesEnabled(true); });
    // The field's key events pass through this window's eventFilter first.
    PlzEd->installEventFilter(this);
    buildActions();
    connectTyping();
}

void TMainForm::showEvent(QShowEvent *event)
{
    // Only the first show restores the layout; later shows, after hiding or minimizing, keep the
    // current geometry.
    if (!m_wasShown) {
        m_wasShown = true;
        guarded([this] { m_storage->restore(); });
        fitToScreen(); // the frame's size is known now
        FormShow();
    }
    QWidget::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Settings are written on every close, guarded, before the base class handles the event.
    guarded([this] { m_storage->save(); });
    QWidget::closeEvent(event);
}

void TMainForm::changeEvent(QEvent *event)
{
    // The session's number formatting follows a system locale change while the program runs.
    if (event->type() == QEvent::LocaleChange)
        m_session.setDecimalSeparator(m_platform.decimalSeparator());
    QWidget::changeEvent(event);
}
