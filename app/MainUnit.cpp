#include "app/MainUnit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>

#include "app/FormStorage.h"
#include "io/TallyFile.h"
#include "tally/Entry.h"
#include "tally/TallyTable.h"
#include "util/AppFolders.h"
#include "util/Errors.h"
#include "util/Platform.h"
#include "util/WholeNumber.h"

namespace {

const QString autosaveName = QStringLiteral("plzsave2.dat");
const QString tallyFilter = QStringLiteral("PLZ-Dateien (*.plz)");
const QString tallySuffix = QStringLiteral("plz");

} // namespace

TMainForm::TMainForm(Platform &platform, QWidget *parent)
    : QWidget(parent), m_platform(platform), m_tally(new TallyTable(this))
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Quarnet Brivola 1.0"));
    m_tally->setDecimalSeparator(m_platform.decimalSeparator());
    buildControls();
    connectHandlers();
    m_storage = std::make_unique<FormStorage>(this, QStringLiteral("TMainForm"),
                                              m_platform.executablePath());
    m_storage->addInteger(
        QStringLiteral("LandCombo_ItemIndex"), [this] { return LandCombo->currentIndex(); },
        [this](int index) {
            // An index outside the list leaves no country selected.
            LandCombo->setCurrentIndex(index >= 0 && index < LandCombo->count() ? index : -1);
        });
    FormCreate();
}

TMainForm::~TMainForm()
{
    if (m_storage->hasUnsavedRestore())
        guarded([this] { m_storage->save(); });
}

void TMainForm::FormCreate()
{
    LandCombo->setCurrentIndex(0);
    progpath = programFolder(m_platform.executablePath());
    guarded([this] { OpenFile(GetProgramDir(false) + autosaveName); });
    m_coordinates = std::make_unique<CoordinateTable>(progpath, &m_platform);
}

void TMainForm::FormShow()
{
    PlzEd->setFocus();
}

QString TMainForm::GetProgramDir(bool create)
{
    QString folder;
    const bool found = GetSpecialFolder(folder);
    return applicationDataFolder(found ? std::optional(folder) : std::nullopt, progpath, create);
}

bool TMainForm::GetSpecialFolder(QString &folder) const
{
    const auto located = m_platform.userDataFolder();
    if (located)
        folder = *located;
    return located.has_value();
}

void TMainForm::PlzEdKeyPress(QObject *, QChar &key)
{
    if (key != QChar(u'\r'))
        return;
    const QString code = trimmedEntry(PlzEd->text());
    if (code.isEmpty())
        return;
    PlzEd->setText(code);
    const EntryOutcome outcome =
        countCode(*m_tally, PlzEd->text(), [this](QString &lat, QString &lon, const QString &plz) {
            return getlatlon(lat, lon, plz);
        });
    SaveFile(autosavePath());
    m_tally->resort();
    PlzEd->clear();
    if (!outcome.rowsAtCountLimit.isEmpty()) {
        m_platform.showMessage(
            QStringLiteral("Die Anzahl von %1 steht bereits bei 2147483647 und kann nicht "
                           "weiter erhöht werden.")
                .arg(outcome.rowsAtCountLimit.join(QStringLiteral("; "))),
            QStringLiteral("Höchstzahl erreicht"), Platform::Icon::Stop);
    }
}

void TMainForm::EintragenBtnClick()
{
    QChar enter(u'\r');
    PlzEdKeyPress(nullptr, enter);
}

void TMainForm::addplznow(const QString &code, qint32 count)
{
    for (qint32 i = 0; i < count; ++i) {
        PlzEd->setText(code);
        EintragenBtnClick();
    }
}

void TMainForm::DelOneBtnClick()
{
    const auto answer =
        m_platform.ask(QStringLiteral("Wollen Sie von der Anzahl zur markierten PLZ 1 abziehen?"),
                       QStringLiteral("Eins abziehen?"), Platform::Icon::Question);
    const int row = selectedRow();
    if (answer == Platform::Answer::Yes && row >= 0)
        m_tally->takeOneCount(row);
    UpdateProzente();
    PlzEd->setFocus();
}

void TMainForm::DelCompletePLZBtnClick()
{
    const auto answer =
        m_platform.ask(QStringLiteral("Wollen Sie die markierte PLZ komplett entfernen?"),
                       QStringLiteral("Komplett entfernen?"), Platform::Icon::Question);
    const int row = selectedRow();
    if (answer == Platform::Answer::Yes && row >= 0)
        m_tally->removeRowAt(row);
    UpdateProzente();
    PlzEd->setFocus();
}

void TMainForm::BitBtn4Click()
{
    const auto answer = m_platform.ask(QStringLiteral("Wollen Sie die Liste komplett leeren?"),
                                       QStringLiteral("Alles löschen?"), Platform::Icon::Stop);
    if (answer != Platform::Answer::Yes)
        return;
    m_tally->removeAllRows();
    SaveFile(autosavePath());
    m_tally->resort();
}

void TMainForm::UpdateProzente()
{
    m_tally->updatePercentages();
    SaveFile(autosavePath());
    m_tally->resort();
}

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
    m_coordinates->ReadInFiles(LandCombo->currentIndex());
}

bool TMainForm::getlatlon(QString &lat, QString &lon, const QString &plz)
{
    return m_coordinates->getlatlon(lat, lon, plz, LandCombo->currentIndex());
}

void TMainForm::BitBtn2Click()
{
    if (const auto path = m_platform.chooseOpenFile(tallyFilter, tallySuffix))
        OpenFile(*path);
}

void TMainForm::BitBtn3Click()
{
    if (const auto path = m_platform.chooseSaveFile(tallyFilter, tallySuffix))
        SaveFile(*path);
}

void TMainForm::OpenFile(const QString &fname)
{
    openTallyFile(fname, *m_tally);
}

void TMainForm::SaveFile(const QString &fname)
{
    saveTallyFile(fname, m_tally->rows());
}

QString TMainForm::autosavePath()
{
    return GetProgramDir(true) + autosaveName;
}

int TMainForm::selectedRow() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void TMainForm::guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const BrivolaError &error) {
        m_platform.showError(error.text());
    } catch (const std::exception &error) {
        m_platform.showError(QString::fromLocal8Bit(error.what()));
    }
}

void TMainForm::onClick(QPushButton *button, void (TMainForm::*handler)())
{
    connect(button, &QPushButton::clicked, this,
            [this, handler] { guarded([&] { (this->*handler)(); }); });
}

void TMainForm::connectHandlers()
{
    onClick(EintragenBtn, &TMainForm::EintragenBtnClick);
    onClick(DelOneBtn, &TMainForm::DelOneBtnClick);
    onClick(DelCompletePLZBtn, &TMainForm::DelCompletePLZBtnClick);
    onClick(BitBtn4, &TMainForm::BitBtn4Click);
    onClick(BitBtn2, &TMainForm::BitBtn2Click);
    onClick(BitBtn3, &TMainForm::BitBtn3Click);
    // Only a choice by the user reloads; setting the index by program does not.
    connect(LandCombo, &QComboBox::activated, this,
            [this] { guarded([this] { LandComboChange(); }); });
    connect(m_tally, &TallyTable::batchStarted, this,
            [this] { ListView1->setUpdatesEnabled(false); });
    connect(m_tally, &TallyTable::batchFinished, this,
            [this] { ListView1->setUpdatesEnabled(true); });
    PlzEd->installEventFilter(this);
    // Esc anywhere in the window asks the remove-one question; an open country list eats its own.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, DelOneBtn, &QPushButton::click);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != PlzEd || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    const bool isEnter = keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter;
    if (!isEnter && keyEvent->text().isEmpty())
        return false;
    QChar key = isEnter ? QChar(u'\r') : keyEvent->text().front();
    guarded([&] { PlzEdKeyPress(PlzEd, key); });
    return isEnter;
}

void TMainForm::showEvent(QShowEvent *event)
{
    if (!m_wasShown) {
        m_wasShown = true;
        guarded([this] { m_storage->restore(); });
        FormShow();
    }
    QWidget::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    guarded([this] { m_storage->save(); });
    QWidget::closeEvent(event);
}

void TMainForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        m_tally->setDecimalSeparator(m_platform.decimalSeparator());
    QWidget::changeEvent(event);
}
