/*
 * Provides the CSV settings dialog, whose controls are mirrored into a CsvSettings value that
 * import and export read. buildControls creates the controls with their defaults, and
 * followControls copies every later edit or toggle into m_settings. A FormStorage then binds one
 * key to each control through a getter and a setter. Stored values are restored on each show, and
 * through restoreSettings at start. They are saved on every done() and, at destruction, only if a
 * restore is still unsaved. Storage errors of type BrivolaError are reported through
 * Platform::showError instead of propagating.
 */
#include "app/CSVFormatFUnit.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "app/FormStorage.h"
#include "app/TypedLengthValidator.h"
#include "util/Errors.h"
#include "util/Platform.h"

namespace {

// Fixed client size; the separator line at y 242 and OK at y 256 height 25 lie within 292.
constexpr int clientWidth = 484;
constexpr int clientHeight = 292;

QLineEdit *makeEdit(QWidget *parent, const char *name, QRect place)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(place);
    // One character typed; a longer text from the settings store is shown as it is.
    edit->setValidator(new TypedLengthValidator(edit, 1));
    return edit;
}

QCheckBox *makeCheck(QWidget *parent, const char *name, const QString &caption, QRect place)
{
    auto *check = new QCheckBox(caption, parent);
    check->setObjectName(QLatin1String(name));
    check->setGeometry(place);
    return check;
}

} // namespace

TCSVFormatForm::TCSVFormatForm(Platform &platform, QWidget *parent)
    : QDialog(parent), m_platform(platform)
{
    setObjectName(QStringLiteral("TCSVFormatForm"));
    setWindowTitle(QStringLiteral("CSV Format"));
    buildControls();
    // The connections exist before any restore, so values the storage writes into the controls
    // flow on into m_settings through the signals.
    followControls();
    m_storage = std::make_unique<FormStorage>(this, QStringLiteral("TCSVFormatForm"),
                                              m_platform.executablePath());
    m_storage->addText(
        QStringLiteral("Edit1_Text"), [this] { return Edit1->text(); },
        [this](const QString &text) { Edit1->setText(text); });
    // Registers one check box under a key; both lambdas capture the box pointer, so the storage
    // reads and writes it directly.
    const auto flag = [this](const char *key, QCheckBox *check) {
        m_storage->addFlag(
            QLatin1String(key), [check] { return check->isChecked(); },
            [check](bool on) { check->setChecked(on); });
    };
    flag("ExportColumnsCheck_Checked", ExportColumnsCheck);
    flag("DonotimportColumnsCheck_Checked", DonotimportColumnsCheck);
    flag("UTF8ImportExportCheck_Checked", UTF8ImportExportCheck);
    m_storage->addText(
        QStringLiteral("Edit2_Text"), [this] { return Edit2->text(); },
        [this](const QString &text) { Edit2->setText(text); });
}

TCSVFormatForm::~TCSVFormatForm()
{
    // At the end of the program: what was restored and not saved since is saved now.
    if (m_storage->hasUnsavedRestore())
        reportErrors(&FormStorage::save);
}

void TCSVFormatForm::restoreSettings()
{
    reportErrors(&FormStorage::restore);
}

void TCSVFormatForm::showEvent(QShowEvent *event)
{
    restoreSettings();
    // Over the main window, as every dialog of the program, wherever it stood last time.
    if (const QWidget *owner = parentWidget())
        move(owner->frameGeometry().center() -
             QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    QDialog::showEvent(event);
}

void TCSVFormatForm::done(int result)
{
    // Saving happens before the base class closes, so closing by Esc or the close box stores the
    // values too.
    reportErrors(&FormStorage::save);
    QDialog::done(result);
}

void TCSVFormatForm::reportErrors(void (FormStorage::*action)())
{
    try {
        ((*m_storage).*action)();
    } catch (const BrivolaError &error) {
        m_platform.showError(error.text());
    }
}

void TCSVFormatForm::buildControls()
{
    QFont bodyFont = font();
    bodyFont.setPixelSize(11);
    setFont(bodyFont);
    setFixedSize(clientWidth, clientHeight);
    SeparatorLabel = new QLabel(QStringLiteral("Trennzeichen:"), this);
    SeparatorLabel->setGeometry(8, 8, 80, 13);
    Edit1 = makeEdit(this, "Edit1", {90, 8, 121, 21});
    Edit1->setText(QStringLiteral(";"));
    DelimiterLabel = new QLabel(QStringLiteral("Textbegrenzer:"), this);
    DelimiterLabel->setGeometry(224, 8, 88, 13);
    Edit2 = makeEdit(this, "Edit2", {314, 8, 121, 21});
    Edit2->setText(QStringLiteral("\""));
    ExportColumnsCheck =
        makeCheck(this, "ExportColumnsCheck", QStringLiteral("Spaltenüberschriften exportieren"),
                  {8, 35, 313, 17});
    // Both header options start checked; a restore may change them.
    ExportColumnsCheck->setChecked(true);
    DonotimportColumnsCheck = makeCheck(
        this, "DonotimportColumnsCheck",
        QStringLiteral("Erste Zeile mit Spaltenüberschrift nicht importieren"), {8, 58, 319, 17});
    DonotimportColumnsCheck->setChecked(true);
    UTF8ImportExportCheck =
        makeCheck(this, "UTF8ImportExportCheck", QStringLiteral("Import/Export in UTF8 Kodierung"),
                  {8, 80, 505, 17});
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    // A sunken line across the full width separates the options from the OK button.
    bevel->setGeometry(0, 242, clientWidth, 2);
    OKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"),
                            this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(204, 256, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Tab goes from Edit1 to OK, then through the three options and ends at Edit2.
    setTabOrder(Edit1, OKBtn);
    setTabOrder(OKBtn, ExportColumnsCheck);
    setTabOrder(ExportColumnsCheck, DonotimportColumnsCheck);
    setTabOrder(DonotimportColumnsCheck, UTF8ImportExportCheck);
    setTabOrder(UTF8ImportExportCheck, Edit2);
}

void TCSVFormatForm::followControls()
{
    // Each control writes its own field of m_settings, which settings() hands out.
    connect(Edit1, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_settings.separator = text; });
    connect(Edit2, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_settings.delimiter = text; });
    connect(ExportColumnsCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.exportColumns = on; });
    connect(DonotimportColumnsCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.skipFirstLine = on; });
    connect(UTF8ImportExportCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.utf8 = on; });
}
