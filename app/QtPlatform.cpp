#include "app/QtPlatform.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include "app/FormStorage.h"
#include "util/Errors.h"
#include "util/GermanNumbers.h"

namespace {

QMessageBox::Icon messageBoxIcon(Platform::Icon icon)
{
    switch (icon) {
    case Platform::Icon::Question:
        return QMessageBox::Question;
    case Platform::Icon::Stop:
    case Platform::Icon::Error:
        return QMessageBox::Critical;
    case Platform::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The program's main window, which the import's boxes stand over; the active window when there
// is none (a dialog alone in a test).
QWidget *mainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"TMainForm" && widget->isVisible())
            return widget;
    }
    return QApplication::activeWindow();
}

// The letter that `text` underlines for Alt, lower case; empty when it has none.
QString mnemonicLetter(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        ++i; // "&&" is an ampersand
    }
    return QString();
}

// `text` with its first letter that `used` lacks underlined for Alt; that letter joins `used`.
QString withMnemonic(const QString &text, QString &used)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar letter = escaped[i].toLower();
        if (escaped[i].isLetter() && !used.contains(letter)) {
            used += letter;
            return escaped.insert(i, u'&');
        }
    }
    return escaped;
}

std::optional<QString> runFileDialog(QFileDialog::AcceptMode mode, const QString &filter,
                                     const QString &defaultSuffix)
{
    QFileDialog dialog(mainWindow());
    setUpFileDialog(dialog, mode, filter, defaultSuffix);
    // Not the working folder, which the user did not choose: the one last used for this kind.
    const QString program = QCoreApplication::applicationFilePath();
    dialog.setDirectory(FormStorage::lastFolder(program, defaultSuffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    FormStorage::storeLastFolder(program, defaultSuffix, QFileInfo(chosen).absolutePath());
    return chosen;
}

class DialogProgress : public Platform::Progress
{
public:
    DialogProgress(const QString &label, qint64 total)
        : m_label(label), m_total(total),
          m_dialog(label, QStringLiteral("Abbrechen"), 0, progressRange, mainWindow())
    {
        m_dialog.setWindowTitle(QStringLiteral("Brivola"));
        // Enter typed for the next line's box must not stop the import: "Abbrechen" takes a
        // click (or Esc), never the keyboard focus or Enter.
        auto *cancel = new QPushButton(QStringLiteral("Abbrechen"));
        cancel->setAutoDefault(false);
        cancel->setDefault(false);
        cancel->setFocusPolicy(Qt::NoFocus);
        m_dialog.setCancelButton(cancel);
        m_dialog.setWindowModality(Qt::ApplicationModal);
        // Shown by update() alone: the dialog's own timer would show it over a message box
        // that is waiting for the user, hiding the box and taking its keys. The timer runs
        // from construction (four seconds), and a new minimum duration does not restart it
        // before the first value is set; reset() stops it.
        m_dialog.setMinimumDuration(std::numeric_limits<int>::max());
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.reset();
        m_working.start();
        m_sinceUpdate.start();
    }

    void setWaitingForUser(bool waiting) override
    {
        // Shown again by the next update: a box of the work comes first.
        if (waiting)
            m_dialog.hide();
        if (waiting && m_working.isValid()) {
            m_worked += m_working.elapsed();
            m_working.invalidate();
        } else if (!waiting && !m_working.isValid()) {
            m_working.start();
        }
    }

    bool update(qint64 done) override
    {
        // Asked first: "Abbrechen" hides the dialog, and a hidden dialog is not asked below.
        if (m_dialog.wasCanceled())
            return false;
        const qint64 worked = m_worked + (m_working.isValid() ? m_working.elapsed() : 0);
        if (!m_dialog.isVisible() && worked < showAfterMs)
            return true;
        // Each update lets the dialog handle events: once per line would cost more than the
        // line itself.
        if (!m_dialog.isVisible() || m_sinceUpdate.elapsed() >= 40 || done >= m_total) {
            m_sinceUpdate.restart();
            m_dialog.setLabelText(QStringLiteral("%1\n%2 von %3 Zeilen")
                                      .arg(m_label, germanNumber(done), germanNumber(m_total)));
            const qint64 scaled = m_total > 0 ? done * progressRange / m_total : progressRange;
            m_dialog.setValue(static_cast<int>(scaled));
            if (!m_dialog.isVisible())
                m_dialog.show();
            QCoreApplication::processEvents();
        }
        return !m_dialog.wasCanceled();
    }

private:
    static constexpr int showAfterMs = 500;
    // The bar counts in steps of its own: a line count may not fit its int range.
    static constexpr int progressRange = 1000;
    QString m_label;
    qint64 m_total;
    QProgressDialog m_dialog;
    // The work's own time: what it took before the last wait for the user, and since.
    qint64 m_worked = 0;
    QElapsedTimer m_working;
    QElapsedTimer m_sinceUpdate;
};

} // namespace

void setUpFileDialog(QFileDialog &dialog, QFileDialog::AcceptMode mode, const QString &filter,
                     const QString &defaultSuffix)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(defaultSuffix);
    // A name typed without an extension gets the one of the filter shown.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, defaultSuffix](const QString &selected) {
                         const qsizetype star = selected.indexOf(QStringLiteral("*."));
                         const qsizetype end =
                             selected.indexOf(QRegularExpression(QStringLiteral("[ )]")), star);
                         dialog.setDefaultSuffix(star < 0 ? defaultSuffix
                                                          : selected.mid(star + 2, end - star - 2));
                     });
}

Platform::Answer QtPlatform::ask(const QString &text, const QString &title, Icon icon,
                                 const QString &informative, Answer preferred)
{
    QMessageBox box(messageBoxIcon(icon), title, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, mainWindow());
    box.setInformativeText(informative);
    box.setDefaultButton(preferred == Answer::Yes  ? QMessageBox::Yes
                         : preferred == Answer::No ? QMessageBox::No
                                                   : QMessageBox::Cancel);
    switch (runBox(box)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

std::optional<int> QtPlatform::choose(const QString &text, const QString &title,
                                      const QStringList &choices)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    std::vector<QAbstractButton *> buttons;
    for (const QString &choice : choices)
        buttons.push_back(box.addButton(choice, QMessageBox::AcceptRole));
    QAbstractButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setEscapeButton(cancel);
    // Once a code was typed into the box, Alt with a button's letter answers it.
    QString letters = mnemonicLetter(cancel->text());
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setText(withMnemonic(choices[static_cast<qsizetype>(i)], letters));
    runBox(box);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i])
            return static_cast<int>(i);
    }
    return std::nullopt;
}

void QtPlatform::showMessage(const QString &text, const QString &title, Icon icon)
{
    // Over the main window, as every box of the program.
    QMessageBox box(messageBoxIcon(icon), title, text, QMessageBox::Ok, mainWindow());
    runBox(box);
}

bool QtPlatform::showLineMessage(const QString &text, const QString &title, const QString &optOut)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, mainWindow());
    auto *check = new QCheckBox(optOut, &box);
    box.setCheckBox(check);
    runBox(box);
    return check->isChecked();
}

void QtPlatform::showError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Brivola"), standardErrorText(text),
                    QMessageBox::Ok, mainWindow());
    runBox(box);
}

int QtPlatform::runBox(QMessageBox &box)
{
    const BoxTyping::Watch typing(m_typing, box);
    if (QApplication::activeModalWidget()) {
        // Over a dialog that blocks the windows already: the box is that dialog's, and modal.
        box.exec();
    } else {
        // Not modal for Qt, which would drop the keys typed on before the box has the
        // keyboard: BoxTyping holds every other window off while the box stands.
        box.setWindowModality(Qt::NonModal);
        QEventLoop loop;
        QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
        box.show();
        box.activateWindow();
        loop.exec(QEventLoop::DialogExec);
    }
    return box.standardButton(box.clickedButton());
}

std::optional<QString> QtPlatform::chooseOpenFile(const QString &filter,
                                                  const QString &defaultSuffix)
{
    return runFileDialog(QFileDialog::AcceptOpen, filter, defaultSuffix);
}

std::optional<QString> QtPlatform::chooseSaveFile(const QString &filter,
                                                  const QString &defaultSuffix)
{
    return runFileDialog(QFileDialog::AcceptSave, filter, defaultSuffix);
}

std::optional<int> QtPlatform::chooseFromMenu(const QStringList &entries, int checked, QPoint at)
{
    QMenu menu(QApplication::activeWindow());
    for (int i = 0; i < entries.size(); ++i) {
        QAction *action = menu.addAction(entries[i]);
        action->setData(i);
        if (i == checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    const QAction *chosen = menu.exec(at);
    if (!chosen)
        return std::nullopt;
    return chosen->data().toInt();
}

std::optional<QString> QtPlatform::askText(const QString &title, const QString &label,
                                           const QString &text)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    // The field as wide as the text it offers (a report's default title is long), within the
    // screen; Qt's own field shows little more than twenty characters.
    if (auto *field = dialog.findChild<QLineEdit *>()) {
        const int wanted = field->fontMetrics().horizontalAdvance(text + QStringLiteral("MM")) +
                           field->textMargins().left() + field->textMargins().right() + 16;
        const QScreen *screen = dialog.screen();
        const int most = screen ? screen->availableGeometry().width() * 4 / 5 : wanted;
        field->setMinimumWidth(std::min(wanted, most));
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

bool QtPlatform::openUrl(const QString &address)
{
    const QUrl url =
        QFileInfo::exists(address) ? QUrl::fromLocalFile(address) : QUrl::fromUserInput(address);
    return QDesktopServices::openUrl(url);
}

std::unique_ptr<Platform::Progress> QtPlatform::startProgress(const QString &label, qint64 total)
{
    return std::make_unique<DialogProgress>(label, total);
}

QString QtPlatform::executablePath() const
{
    return QCoreApplication::applicationFilePath();
}

std::optional<QString> QtPlatform::userDataFolder() const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

QString QtPlatform::decimalSeparator() const
{
    return QLocale::system().decimalPoint();
}
