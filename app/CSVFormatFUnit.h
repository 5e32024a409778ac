#pragma once

#include <memory>

#include <QDialog>

#include "io/CsvSettings.h"

class FormStorage;
class Platform;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "CSV Format" dialog: separator, text delimiter and the three options. There is no Cancel:
// every change is in force the moment it is made, and import and export read settings(), which
// follows the controls. The settings persist per user, group TCSVFormatForm.
class TCSVFormatForm : public QDialog
{
    Q_OBJECT

public:
    explicit TCSVFormatForm(Platform &platform, QWidget *parent = nullptr);
    ~TCSVFormatForm() override;

    const CsvSettings &settings() const { return m_settings; }
    // Brings the stored settings into the controls; the main window does it once at start, so
    // that import and export use them even when the dialog is never opened.
    void restoreSettings();

    // Controls, named as in the dialog's definition.
    QLabel *SeparatorLabel;
    QLineEdit *Edit1;
    QLabel *DelimiterLabel;
    QLineEdit *Edit2;
    QCheckBox *ExportColumnsCheck;
    QCheckBox *DonotimportColumnsCheck;
    QCheckBox *UTF8ImportExportCheck;
    QPushButton *OKBtn;

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing (OK, the close box, Esc) ends here and saves the settings.
    void done(int result) override;

private:
    void buildControls();
    void followControls();
    void reportErrors(void (FormStorage::*action)());

    Platform &m_platform;
    CsvSettings m_settings;
    std::unique_ptr<FormStorage> m_storage;
};
