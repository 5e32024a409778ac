// The desktop's own answers that the program relies on, under the locale the test runs in.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/FormStorage.h"
#include "app/QtPlatform.h"
#include "support/ModalDeadline.h"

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

    // The program replaces a chosen file without asking, so its dialogs must not ask either;
    // Qt's own dialog everywhere, so that every desktop behaves the same.
    void fileDialogSetUp_data()
    {
        QTest::addColumn<QFileDialog::AcceptMode>("mode");
        QTest::newRow("open") << QFileDialog::AcceptOpen;
        QTest::newRow("save") << QFileDialog::AcceptSave;
    }
    void fileDialogSetUp()
    {
        QFETCH(QFileDialog::AcceptMode, mode);
        QFileDialog dialog; // never shown
        setUpFileDialog(dialog, mode, "PLZ-Dateien (*.plz)", "plz");
        QVERIFY(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog.acceptMode(), mode);
        QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
        QCOMPARE(dialog.nameFilters(), QStringList{"PLZ-Dateien (*.plz)"});
        QCOMPARE(dialog.defaultSuffix(), QStringLiteral("plz"));
    }

    // The shown dialog, driven as the user would: the name typed into its own field, then
    // Enter. Its file-name field takes the focus once the dialog is active, and
    // QFileDialog::selectFile() leaves a focused field alone, so the name goes in by the field.
    void saveDialogReplacesWithoutAsking()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath("tally.plz");
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        ModalDeadline deadline;
        QObject context;
        QStringList boxes;
        QTimer::singleShot(0, &context, [&] {
            deadline.waitFor("the file dialog to become active");
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !QTest::qWaitForWindowActive(dialog, 5000))
                return;
            deadline.waitFor("the dialog's file-name field");
            auto *field = dialog->findChild<QLineEdit *>("fileNameEdit");
            if (!field)
                return;
            field->setText(existing);
            // A question about replacing would run inside the key press: note and answer it.
            QTimer::singleShot(200, &context, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    boxes << box->text();
                    box->done(QMessageBox::Yes);
                }
            });
            deadline.waitFor("the dialog to close on Enter");
            QTest::keyClick(field, Qt::Key_Return);
        });
        const auto chosen = QtPlatform().chooseSaveFile("PLZ-Dateien (*.plz)", "plz");
        QVERIFY2(!deadline.expired(), deadline.failure().constData());
        QCOMPARE(chosen, std::optional<QString>(existing));
        QCOMPARE(boxes, QStringList());
    }

    // A file dialog starts in the folder last used for its kind of file, else in the documents
    // folder; never in the working folder.
    void fileDialogsStartInTheLastFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath("tallies")));
        const QString tallies = QDir(dir.filePath("tallies")).absolutePath();
        QFile::remove(FormStorage::settingsFile(QCoreApplication::applicationFilePath()));
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QDir().mkpath(documents);
        QDir::setCurrent(dir.path());

        ModalDeadline deadline;
        QObject context;
        QStringList starts;
        const auto choose = [&](const QString &name, const QString &kind) {
            QTimer::singleShot(0, &context, [&, name] {
                deadline.waitFor("the file dialog");
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                starts << dialog->directory().absolutePath();
                auto *field = dialog->findChild<QLineEdit *>("fileNameEdit");
                if (!field)
                    return;
                field->setText(name);
                QTest::keyClick(field, Qt::Key_Return);
            });
            return QtPlatform().chooseSaveFile("Dateien (*." + kind + ")", kind);
        };
        QCOMPARE(choose(tallies + "/a.plz", "plz"), std::optional<QString>(tallies + "/a.plz"));
        QCOMPARE(choose("b.plz", "plz"), std::optional<QString>(tallies + "/b.plz"));
        QCOMPARE(choose(dir.filePath("c.csv"), "csv"),
                 std::optional<QString>(dir.filePath("c.csv")));
        QVERIFY(QDir(tallies).removeRecursively());
        choose(dir.filePath("d.plz"), "plz");
        QVERIFY2(!deadline.expired(), deadline.failure().constData());
        QCOMPARE(starts, (QStringList{documents, tallies, documents, documents}));
    }

    // The removal questions name the marked row under the question.
    void questionShowsItsInformativeText()
    {
        ModalDeadline deadline;
        QObject context;
        QStringList shown;
        QTimer::singleShot(0, &context, [&] {
            deadline.waitFor("the question box");
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown << box->text() << box->informativeText();
            box->button(QMessageBox::No)->click();
        });
        const auto answer = QtPlatform().ask("Wollen Sie?", "Frage", Platform::Icon::Question,
                                             "Markiert: 76133, Anzahl 3");
        QVERIFY2(!deadline.expired(), deadline.failure().constData());
        QCOMPARE(answer, Platform::Answer::No);
        QCOMPARE(shown, (QStringList{"Wollen Sie?", "Markiert: 76133, Anzahl 3"}));
    }
};

QTEST_MAIN(QtPlatformTest)
#include "tst_qtplatform.moc"
