#pragma once

#include <QFileDialog>

#include "app/BoxTyping.h"
#include "util/Platform.h"

class QMessageBox;

// Sets a file dialog up as the program's dialogs are: Qt's own dialog, which replaces a chosen
// file without asking (as every save of the program does), in any-file mode with one filter and
// the suffix added to a name typed without one.
void setUpFileDialog(QFileDialog &dialog, QFileDialog::AcceptMode mode, const QString &filter,
                     const QString &defaultSuffix);

// The platform on a Qt desktop: QMessageBox, QFileDialog, QDesktopServices, QStandardPaths.
// What is typed while one of its boxes stands goes to the main window's field (see BoxTyping).
class QtPlatform : public Platform
{
public:
    Answer ask(const QString &text, const QString &title, Icon icon,
               const QString &informative = QString(), Answer preferred = Answer::Yes) override;
    std::optional<int> choose(const QString &text, const QString &title,
                              const QStringList &choices) override;
    void showMessage(const QString &text, const QString &title, Icon icon) override;
    bool showLineMessage(const QString &text, const QString &title, const QString &optOut) override;
    void showError(const QString &text) override;
    std::optional<QString> chooseOpenFile(const QString &filter,
                                          const QString &defaultSuffix) override;
    std::optional<QString> chooseSaveFile(const QString &filter,
                                          const QString &defaultSuffix) override;
    std::optional<int> chooseFromMenu(const QStringList &entries, int checked, QPoint at) override;
    std::optional<QString> askText(const QString &title, const QString &label,
                                   const QString &text) override;
    bool openUrl(const QString &address) override;
    std::unique_ptr<Progress> startProgress(const QString &label, qint64 total) override;
    QString executablePath() const override;
    QString decimalSeparator() const override;
    std::optional<QString> userDataFolder() const override;

private:
    // Shows a box until it is answered, its typing kept for the field; the standard button that
    // answered it.
    int runBox(QMessageBox &box);

    BoxTyping m_typing;
};
