#pragma once

#include <vector>

#include <QDialog>

#include "io/SheetColumns.h"
#include "io/SheetReader.h"

class Platform;
class QCheckBox;
class QLabel;
class QComboBox;
class QPushButton;
class QStandardItemModel;
class QTableView;
class SheetReadProgress;
class TallySession;

// The "Tabelle einlesen" dialog: which sheet, which column holds the postal codes, optionally a
// count, a country and a date column, whether the first row is a header, and a preview of the first
// rows as they will be counted. It edits a SheetImportChoice, guessed from each sheet it shows. A
// sheet that cannot be read shows why in ProblemLabel and cannot be taken.
class SheetImportDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads the first sheet's first rows at once, with `progress` when given; throws
    // SheetCancelled when "Abbrechen" stopped that read.
    SheetImportDialog(const SheetReader &reader, int chosenCountry, QWidget *parent = nullptr,
                      SheetReadProgress *progress = nullptr);

    const SheetImportChoice &choice() const { return m_choice; }

    QComboBox *SheetCombo;
    QComboBox *CodeColumnCombo;
    QComboBox *CountColumnCombo;
    QComboBox *CountryColumnCombo;
    QComboBox *DateColumnCombo;
    QCheckBox *HeaderCheck;
    QTableView *PreviewView;
    QLabel *ProblemLabel;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

private:
    void buildControls();
    // Reads a sheet's first rows for the guess and the preview; a read error is shown in the
    // dialog, "Abbrechen" too unless `cancelThrows`.
    void showSheet(int sheet, bool cancelThrows = false);
    void fillColumnLists();
    void followControls();
    void showPreview();

    const SheetReader &m_reader;
    SheetReadProgress *m_progress;
    int m_chosenCountry;
    SheetImportChoice m_choice;
    // The first rows of the sheet shown, for the guess and the preview.
    std::vector<SheetRow> m_firstRows;
    QStandardItemModel *m_preview;
    bool m_filling = false;
};

// The workbook road of the import: opens the file, asks with the dialog, enters the chosen
// column's codes through the session with a progress that "Abbrechen" stops, and closes with one
// summary. A workbook that cannot be read is said in German and changes nothing.
void importWorkbookFile(Platform &platform, TallySession &session, const QString &path,
                        QWidget *parent);

// The workbook road of "Daten zusammenführen…": the same reading and dialog, its rows added as
// one merge step (TallySession::mergeSheet). A workbook merged before is said so without a
// question.
void mergeWorkbookFile(Platform &platform, TallySession &session, const QString &path,
                       QWidget *parent);
