/*
 * Lets the user pick a workbook sheet and its code, count, country and date columns before an
 * import or merge. For each sheet the dialog reads up to 200 rows and starts from
 * guessSheetColumns' guess. It fills the column lists from those rows and previews how up to
 * twelve of them would be counted. Control changes go through followControls, which updates the
 * choice and the preview; m_filling keeps the dialog's own refills from triggering it.
 * chooseSheetRows opens the reader, runs the dialog and then reads the whole chosen sheet. The two
 * entry functions hand those rows to the session and report the result.
 */
#include "app/SheetImportDialog.h"

#include <initializer_list>
#include <new>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "app/SheetReadProgress.h"
#include "geo/Countries.h"
#include "io/SheetCells.h"
#include "session/TallySession.h"
#include "session/Workbooks.h"
#include "util/Platform.h"

namespace {

// Rows read for the guess and the preview; rows shown in the preview.
constexpr qsizetype sampleRows = 200;
constexpr int previewRows = 12;

// An index outside the country table, such as −1, gives an empty caption.
QString countryCaption(int country)
{
    if (country < 0 || country >= static_cast<int>(countries.size()))
        return QString();
    return QString::fromUtf16(countries[static_cast<std::size_t>(country)].caption);
}

} // namespace

// cancelThrows is true for the first sheet, so cancelling that read throws out of the constructor.
// chooseSheetRows catches it and returns none.
SheetImportDialog::SheetImportDialog(const SheetReader &reader, int chosenCountry, QWidget *parent,
                                     SheetReadProgress *progress)
    : QDialog(parent), m_reader(reader), m_progress(progress), m_chosenCountry(chosenCountry)
{
    setObjectName(QStringLiteral("SheetImportDialog"));
    setWindowTitle(QStringLiteral("Tabelle einlesen"));
    buildControls();
    showSheet(0, true);
}

void SheetImportDialog::buildControls()
{
    SheetCombo = new QComboBox(this);
    SheetCombo->setObjectName(QStringLiteral("SheetCombo"));
    // Filled before the combo's signal is connected, so adding the names does not start a second
    // read.
    SheetCombo->addItems(m_reader.sheetNames());
    CodeColumnCombo = new QComboBox(this);
    CodeColumnCombo->setObjectName(QStringLiteral("CodeColumnCombo"));
    CountColumnCombo = new QComboBox(this);
    CountColumnCombo->setObjectName(QStringLiteral("CountColumnCombo"));
    CountryColumnCombo = new QComboBox(this);
    CountryColumnCombo->setObjectName(QStringLiteral("CountryColumnCombo"));
    DateColumnCombo = new QComboBox(this);
    DateColumnCombo->setObjectName(QStringLiteral("DateColumnCombo"));
    DateColumnCombo->setToolTip(QStringLiteral(
        "Wann die Einträge einer Zeile gezählt wurden: ein Datum der Tabelle, oder als Text "
        "TT.MM.JJJJ oder JJJJ-MM-TT, jeweils wahlweise mit Uhrzeit (HH:MM oder HH:MM:SS). "
        "Ein Datum ohne Uhrzeit zählt um 12:00 Uhr. Zeilen ohne lesbares Datum (leer, in "
        "der Zukunft, vor 1900) zählen zur Zeit des Einlesens."));
    HeaderCheck = new QCheckBox(QStringLiteral("Erste Zeile ist eine Überschrift"), this);
    HeaderCheck->setObjectName(QStringLiteral("HeaderCheck"));
    m_preview = new QStandardItemModel(this);
    PreviewView = new QTableView(this);
    PreviewView->setObjectName(QStringLiteral("PreviewView"));
    PreviewView->setModel(m_preview);
    PreviewView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PreviewView->verticalHeader()->hide();
    PreviewView->horizontalHeader()->setStretchLastSection(true);
    ProblemLabel = new QLabel(this);
    ProblemLabel->setObjectName(QStringLiteral("ProblemLabel"));
    ProblemLabel->setWordWrap(true);
    ProblemLabel->hide();
    OKBtn = new QPushButton(QStringLiteral("Einlesen"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Tabellenblatt:"), SheetCombo);
    form->addRow(QStringLiteral("Postleitzahlen in Spalte:"), CodeColumnCombo);
    form->addRow(QStringLiteral("Anzahl in Spalte:"), CountColumnCombo);
    form->addRow(QStringLiteral("Land in Spalte:"), CountryColumnCombo);
    form->addRow(QStringLiteral("Datumsspalte:"), DateColumnCombo);
    form->addRow(QString(), HeaderCheck);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Vorschau, wie gezählt wird:"), this));
    layout->addWidget(PreviewView);
    layout->addWidget(ProblemLabel);
    layout->addLayout(buttons);
    resize(560, 480);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Switching sheets rereads the sample and guesses its columns again.
    connect(SheetCombo, &QComboBox::currentIndexChanged, this, [this](int sheet) {
        if (!m_filling)
            showSheet(sheet);
    });
    // Every column combo and the header check lead to the same update of the choice.
    for (QComboBox *combo :
         {CodeColumnCombo, CountColumnCombo, CountryColumnCombo, DateColumnCombo})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { followControls(); });
    connect(HeaderCheck, &QCheckBox::toggled, this, [this] { followControls(); });
}

void SheetImportDialog::showSheet(int sheet, bool cancelThrows)
{
    // Cleared first, so a failed read leaves no rows of the previous sheet. The guess and the
    // lists are then built from no rows.
    m_firstRows.clear();
    QString problem;
    try {
        // The Reading lives only inside the try, so the progress ends before any catch runs.
        std::optional<SheetReadProgress::Reading> reading;
        // Without a progress object the rows are read without one.
        if (m_progress)
            reading.emplace(*m_progress);
        m_firstRows = m_reader.readRows(sheet, sampleRows);
    } catch (const SheetCancelled &cancelled) {
        // Only the first sheet's cancel leaves the dialog. Otherwise the cancel's text is shown as
        // the sheet's problem.
        if (cancelThrows)
            throw;
        problem = cancelled.text();
    } catch (const SheetError &error) {
        problem = error.text();
    } catch (const std::bad_alloc &) { // never across the combo box's signal
        problem = QStringLiteral("Für diese Tabelle reicht der Arbeitsspeicher nicht.");
    }
    m_choice = guessSheetColumns(m_firstRows, sheet);
    fillColumnLists();
    // A sheet that could not be read offers nothing to count.
    ProblemLabel->setText(problem);
    ProblemLabel->setVisible(!problem.isEmpty());
    OKBtn->setEnabled(problem.isEmpty());
    for (QWidget *control : std::initializer_list<QWidget *>{
             CodeColumnCombo, CountColumnCombo, CountryColumnCombo, DateColumnCombo, HeaderCheck})
        control->setEnabled(problem.isEmpty());
}

void SheetImportDialog::fillColumnLists()
{
    m_filling = true;
    // At least one column, so the code list has an entry even for an empty sheet.
    std::size_t columns = 1;
    for (const SheetRow &row : m_firstRows)
        columns = std::max(columns, row.size());
    // The first row's texts label the columns whether or not it is marked as a header.
    const SheetRow header = m_firstRows.empty() ? SheetRow() : m_firstRows.front();
    QStringList names;
    for (std::size_t column = 0; column < columns; ++column) {
        QString name = QStringLiteral("Spalte ") + columnName(static_cast<int>(column));
        if (column < header.size() && !header[column].text.isEmpty())
            name += QStringLiteral(" – ") + header[column].text.left(30);
        names << name;
    }
    CodeColumnCombo->clear();
    CodeColumnCombo->addItems(names);
    // The code list has no "none" entry. The other lists start with one, so column c sits at index
    // c + 1 and −1 maps to index 0; countColumn 2 selects index 3.
    CodeColumnCombo->setCurrentIndex(m_choice.codeColumn);
    CountColumnCombo->clear();
    CountColumnCombo->addItem(QStringLiteral("(keine: jede Zeile einmal)"));
    CountColumnCombo->addItems(names);
    CountColumnCombo->setCurrentIndex(m_choice.countColumn + 1);
    CountryColumnCombo->clear();
    CountryColumnCombo->addItem(QStringLiteral("(keine: ") + countryCaption(m_chosenCountry) +
                                u')');
    CountryColumnCombo->addItems(names);
    CountryColumnCombo->setCurrentIndex(m_choice.countryColumn + 1);
    DateColumnCombo->clear();
    DateColumnCombo->addItem(QStringLiteral("(keine)"));
    DateColumnCombo->addItems(names);
    DateColumnCombo->setCurrentIndex(m_choice.dateColumn + 1);
    HeaderCheck->setChecked(m_choice.firstRowIsHeader);
    // Cleared before showPreview, so the preview is built once after all controls are set.
    m_filling = false;
    showPreview();
}

void SheetImportDialog::followControls()
{
    if (m_filling)
        return;
    // currentIndex is −1 for an empty combo, so the code column falls back to 0.
    m_choice.codeColumn = std::max(CodeColumnCombo->currentIndex(), 0);
    // Index 0, the "none" entry, gives −1.
    m_choice.countColumn = CountColumnCombo->currentIndex() - 1;
    m_choice.countryColumn = CountryColumnCombo->currentIndex() - 1;
    m_choice.dateColumn = DateColumnCombo->currentIndex() - 1;
    m_choice.firstRowIsHeader = HeaderCheck->isChecked();
    showPreview();
}

void SheetImportDialog::showPreview()
{
    m_preview->clear();
    QStringList headers{QStringLiteral("Zeile"), QStringLiteral("PLZ"), QStringLiteral("Anzahl"),
                        QStringLiteral("Land")};
    if (m_choice.dateColumn >= 0)
        headers << QStringLiteral("Datum");
    m_preview->setHorizontalHeaderLabels(headers);
    // With a header the first shown row is sheet row 2. The numbers are 1-based and count the
    // header row too.
    const std::size_t first = m_choice.firstRowIsHeader ? 1 : 0;
    for (std::size_t i = first; i < m_firstRows.size() && i < first + previewRows; ++i) {
        const SheetEntry entry = sheetEntry(m_firstRows[i], m_choice, m_chosenCountry);
        QList<QStandardItem *> items{new QStandardItem(QString::number(i + 1))};
        // A skipped row shows only its number and one note cell.
        if (entry.skipped) {
            items << new QStandardItem(QStringLiteral("übersprungen"));
        } else {
            items << new QStandardItem(entry.code)
                  << new QStandardItem(QString::number(entry.count))
                  << new QStandardItem(countryCaption(entry.country));
            if (m_choice.dateColumn >= 0)
                items << new QStandardItem(
                    entry.time ? entry.time->toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                               : QStringLiteral("ohne Datum: beim Einlesen"));
        }
        m_preview->appendRow(items);
    }
    PreviewView->resizeColumnsToContents();
}

namespace {

// The whole chosen sheet's rows with the columns the user chose.
struct ChosenRows
{
    std::vector<SheetRow> rows;
    SheetImportChoice choice;
};

// Reads the workbook and asks for its columns; none when the user stopped or it could not be
// read (said).
std::optional<ChosenRows> chooseSheetRows(Platform &platform, const TallySession &session,
                                          const QString &path, QWidget *parent,
                                          SheetReadProgress &progress)
{
    try {
        std::optional<SheetReader> reader;
        {
            // The progress covers only opening the workbook. The dialog runs its own Reading for
            // each sheet.
            const SheetReadProgress::Reading reading(progress);
            reader.emplace(path, progress.hook());
        }
        SheetImportDialog dialog(*reader, session.country(), parent, &progress);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        ChosenRows chosen{{}, dialog.choice()};
        const SheetReadProgress::Reading reading(progress);
        // Read again without the sample limit, after the user accepted.
        chosen.rows = reader->readRows(chosen.choice.sheet);
        return chosen;
    } catch (const SheetCancelled &) {
        return std::nullopt; // the user stopped it: nothing was entered, nothing to say
    } catch (const SheetError &error) {
        platform.showError(error.text());
    } catch (const std::bad_alloc &) {
        platform.showError(QStringLiteral("Für die Arbeitsmappe %1 reicht der Arbeitsspeicher "
                                          "nicht; nichts wurde eingelesen")
                               .arg(QDir::toNativeSeparators(path)));
    }
    return std::nullopt;
}

// A failed save shows the result's own text, a file that cannot be opened shows a fixed error, and
// anything else shows the summary.
void sayImportResult(Platform &platform, const ImportResult &result, const QString &summary)
{
    if (result.failure == ImportResult::Failure::SaveFailed)
        platform.showError(result.text);
    else if (result.failure == ImportResult::Failure::CannotOpen)
        platform.showMessage(QStringLiteral("Konnte die Datei nicht öffnen."), QString(),
                             Platform::Icon::Error);
    else
        platform.showMessage(summary, QStringLiteral("Brivola"), Platform::Icon::None);
}

} // namespace

// Nothing is imported when the dialog is cancelled or the workbook cannot be read; chooseSheetRows
// has already said why.
void importWorkbookFile(Platform &platform, TallySession &session, const QString &path,
                        QWidget *parent)
{
    SheetReadProgress progress(parent);
    const auto chosen = chooseSheetRows(platform, session, path, parent, progress);
    if (!chosen)
        return;
    const ImportResult result = importSheetRows(session, chosen->rows, chosen->choice);
    sayImportResult(platform, result, summaryText(result.summary));
}

void mergeWorkbookFile(Platform &platform, TallySession &session, const QString &path,
                       QWidget *parent)
{
    // Checked before reading, so a workbook merged before is not opened again.
    if (session.wasMerged(path)) {
        session.merge(path); // says it was merged before, without asking for columns
        return;
    }
    SheetReadProgress progress(parent);
    const auto chosen = chooseSheetRows(platform, session, path, parent, progress);
    if (!chosen)
        return;
    // The session's country is passed in for rows without a country column.
    SheetImportSource source(chosen->rows, chosen->choice, session.country());
    const ImportResult result = session.mergeSheet(path, source);
    // The summary comes from the session's last note, not from the result's summary as on import.
    sayImportResult(platform, result, session.lastNote().text);
}
