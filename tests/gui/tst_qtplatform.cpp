// The desktop's own answers that the program relies on, under the locale the test runs in.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/QtPlatform.h"

class QtPlatformTest : public QObject
{
    Q_OBJECT

private slots:
    void decimalSeparatorFollowsLocale()
    {
        QCOMPARE(QtPlatform().decimalSeparator(), qEnvironmentVariable("EXPECTED_SEPARATOR"));
    }
    void userDataFolder()
    {
        QCOMPARE(QtPlatform().userDataFolder(), qEnvironmentVariable("XDG_DATA_HOME"));
    }
    // The program replaces a file without asking: the save dialog must not ask either.
    void saveDialogAsksNothingBeforeReplacing()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath("tally.plz");
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QStringList boxes;
        // Plays the user: names the existing file in the dialog and confirms. A question box
        // that comes up (inside the confirmation, so a second timer must see it) is noted and
        // answered Yes so that the test cannot hang.
        QTimer user;
        connect(&user, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                dialog->selectFile(existing);
                // Through QDialog, as the dialog's own button would: its checks run.
                static_cast<QDialog *>(dialog)->accept();
            }
        });
        QTimer boxWatcher;
        connect(&boxWatcher, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes << box->text();
                if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->reject();
            }
        });
        user.start(20);
        boxWatcher.start(20);
        const auto chosen = QtPlatform().chooseSaveFile("PLZ-Dateien (*.plz)", "plz");
        user.stop();
        boxWatcher.stop();
        QCOMPARE(chosen, std::optional<QString>(existing));
        QCOMPARE(boxes, QStringList());
    }
};

QTEST_MAIN(QtPlatformTest)
#include "tst_qtplatform.moc"
