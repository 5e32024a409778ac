// The desktop's own answers that the program relies on, under the locale the test runs in.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/FormStorage.h"
#include "app/QtPlatform.h"
#include "support/ModalDeadline.h"

Q_DECLARE_METATYPE(Platform::Answer)

namespace {

// Stands for the main window: its field "PlzEd" notes its text at each Enter and is emptied, as
// the counter's field is when a code is counted.
class CounterStandIn : public QWidget
{
public:
    CounterStandIn()
    {
        setObjectName("TMainForm");
        field = new QLineEdit(this);
        field->setObjectName("PlzEd");
        field->installEventFilter(this);
        button = new QPushButton("Zählen", this);
        button->setGeometry(0, 40, 100, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++ran; });
        auto *save = new QAction(this);
        save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        addAction(save);
        QObject::connect(save, &QAction::triggered, [this] { ++ran; });
    }

    QLineEdit *field;
    QPushButton *button;
    QStringList entered;
    // How often its button or its shortcut ran.
    int ran = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        entered << field->text();
        field->clear();
        return true;
    }
};

// The window system hands the keyboard to a new box a moment after it shows; a key sent
// before that would reach the window under it.
bool waitForKeyboard(QWidget &box)
{
    return QTest::qWaitFor(
        [&box] {
            const QWidget *focused = QApplication::focusWidget();
            return focused && focused->window() == &box;
        },
        5000);
}

// Types into whatever has the focus, as a keyboard does: "\n" Enter, "\e" Esc, "\b" Backspace,
// "^X" Alt with the letter X, anything else its own key.
void typeKeys(const QString &keys)
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            return;
        const QChar key = keys[i];
        if (key == u'\n')
            QTest::keyClick(focused, Qt::Key_Return);
        else if (key == u'\x1b')
            QTest::keyClick(focused, Qt::Key_Escape);
        else if (key == u'\b')
            QTest::keyClick(focused, Qt::Key_Backspace);
        else if (key == u'^' && i + 1 < keys.size())
            QTest::keyClick(focused, keys[++i].toLower().toLatin1(), Qt::AltModifier);
        else
            QTest::keyClick(focused, key.toLatin1());
    }
}

// Types `keys` (as typeKeys) on `window` through the window system, whatever has the keyboard.
void typeOnWindow(QWindow *window, const QString &keys)
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar key = keys[i];
        if (key == u'\n')
            QTest::keyClick(window, Qt::Key_Return);
        else if (key == u'\x1b')
            QTest::keyClick(window, Qt::Key_Escape);
        else if (key == u'^' && i + 1 < keys.size())
            QTest::keyClick(window, keys[++i].toLower().toLatin1(), Qt::AltModifier);
        else
            QTest::keyClick(window, key.toLatin1());
    }
}

} // namespace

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
                if (auto *box = standingBox()) {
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

    // What is typed while a box stands is the counter's next code: the box answers only Esc,
    // Alt with a button's letter, and Enter or the blank before anything was typed.
    void boxKeepsTypingForTheField_data()
    {
        QTest::addColumn<QString>("typed");   // while the box stands, see typeKeys
        QTest::addColumn<QString>("closing"); // the key that answers it
        QTest::addColumn<Platform::Answer>("answer");
        QTest::addColumn<QStringList>("entered");
        QTest::addColumn<QString>("field");
        using A = Platform::Answer;
        QTest::newRow("Enter at once") << ""
                                       << "\n"
                                       << A::No << QStringList{} << "";
        QTest::newRow("the blank at once") << ""
                                           << " " << A::No << QStringList{} << "";
        QTest::newRow("a code and its Enter, then Esc")
            << "76133\n"
            << "\x1b" << A::Cancel << QStringList{"76133"} << "";
        QTest::newRow("letters that buttons underline")
            << "yn"
            << "\x1b" << A::Cancel << QStringList{} << "yn";
        QTest::newRow("a prefix and a blank, then Alt with a letter")
            << "CH 8001\n"
            << "^n" << A::No << QStringList{"CH 8001"} << "";
        QTest::newRow("Backspace edits what was typed")
            << "761339\b\n"
            << "^y" << A::Yes << QStringList{"76133"} << "";
        QTest::newRow("two codes, the last without Enter")
            << "76133\n10115\n101"
            << "\x1b" << A::Cancel << QStringList{"76133", "10115"} << "101";
    }
    void boxKeepsTypingForTheField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, closing);
        QFETCH(QStringList, entered);
        QFETCH(QString, field);
        CounterStandIn counter;
        counter.show();
        ModalDeadline deadline;
        QObject context;
        bool stoodAfterTyping = false;
        QTimer::singleShot(0, &context, [&] {
            deadline.waitFor("the question box to have the keyboard");
            auto *box = standingBox();
            if (!box || !waitForKeyboard(*box))
                return;
            typeKeys(typed);
            stoodAfterTyping = box->isVisible();
            deadline.waitFor("the box to close");
            typeKeys(closing);
        });
        // The kept keys are typed after the answer, by the platform that showed the box.
        QtPlatform platform;
        const auto answer = platform.ask("Wollen Sie?", "Frage", Platform::Icon::Question,
                                         QString(), Platform::Answer::No);
        QVERIFY2(!deadline.expired(), deadline.failure().constData());
        QVERIFY(stoodAfterTyping);
        QTEST(answer, "answer");
        // Typed once the box is gone: its Enters at once, what follows the last stays.
        QTRY_COMPARE_WITH_TIMEOUT(counter.entered.join(u',') + u'|' + counter.field->text(),
                                  entered.join(u',') + u'|' + field, 5000);
    }

    // The keyboard comes to a box a moment after it shows, and the operator types on: what
    // reaches the window under it then is the box's all the same, the code shown in the box.
    // Nothing of that window runs meanwhile: neither a click nor a shortcut.
    void keysOnTheWindowUnderTheBoxAreKept_data()
    {
        QTest::addColumn<QString>("typed");   // on the window under the box, see typeKeys
        QTest::addColumn<QString>("shown");   // the box's informative text then
        QTest::addColumn<QString>("closing"); // the key on that window that answers the box
        QTest::addColumn<Platform::Answer>("answer");
        QTest::addColumn<QStringList>("entered");
        QTest::addColumn<QString>("field");
        using A = Platform::Answer;
        QTest::newRow("a code and its Enter, then Alt with a letter")
            << "76133\n"
            << "Schon getippt: 76133 \u23CE"
            << "^n" << A::No << QStringList{"76133"} << "";
        QTest::newRow("Esc at once") << ""
                                     << ""
                                     << "\x1b" << A::Cancel << QStringList{} << "";
        QTest::newRow("Enter at once") << ""
                                       << ""
                                       << "\n"
                                       << A::No << QStringList{} << "";
        QTest::newRow("two codes, the last without Enter, then Esc")
            << "10115\n101"
            << "Schon getippt: 10115 \u23CE 101"
            << "\x1b" << A::Cancel << QStringList{"10115"} << "101";
    }
    void keysOnTheWindowUnderTheBoxAreKept()
    {
        QFETCH(QString, typed);
        QFETCH(QString, closing);
        QFETCH(QStringList, entered);
        QFETCH(QString, field);
        CounterStandIn counter;
        counter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&counter));
        ModalDeadline deadline;
        QObject context;
        bool stood = false;
        QString shown;
        QTimer::singleShot(0, &context, [&] {
            QMessageBox *box = standingBox();
            if (!box)
                return;
            QWindow *under = counter.windowHandle();
            typeOnWindow(under, typed);
            shown = box->informativeText();
            QTest::mouseClick(under, Qt::LeftButton, {}, counter.button->geometry().center());
            QTest::keyClick(under, Qt::Key_S, Qt::ControlModifier);
            stood = box->isVisible();
            deadline.waitFor("the box to close");
            typeOnWindow(under, closing);
        });
        QtPlatform platform;
        const auto answer = platform.ask("Wollen Sie?", "Frage", Platform::Icon::Question,
                                         QString(), Platform::Answer::No);
        QVERIFY2(!deadline.expired(), deadline.failure().constData());
        QVERIFY(stood);
        QTEST(shown, "shown");
        QTEST(answer, "answer");
        QTRY_COMPARE_WITH_TIMEOUT(counter.entered.join(u',') + u'|' + counter.field->text(),
                                  entered.join(u',') + u'|' + field, 5000);
        QCOMPARE(counter.ran, 0);
    }

    // The places to choose between get letters of their own for Alt; typed alone, a letter is
    // the code's.
    void choiceAnswersByItsLetter()
    {
        CounterStandIn counter;
        counter.show();
        ModalDeadline deadline;
        QObject context;
        QStringList captions;
        QTimer::singleShot(0, &context, [&] {
            deadline.waitFor("the choice box to have the keyboard");
            auto *box = standingBox();
            if (!box || !waitForKeyboard(*box))
                return;
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::AcceptRole)
                    captions << button->text();
            }
            typeKeys("6900\nzh^h");
        });
        QtPlatform platform;
        const auto chosen = platform.choose("6900?", "Land", {"Zug & Co", "Zürich", "Horw"});
        QVERIFY2(!deadline.expired(), deadline.failure().constData());
        captions.sort();
        QCOMPARE(captions, (QStringList{"&Horw", "&Zug && Co", "Z&ürich"}));
        QCOMPARE(chosen, std::optional<int>(2));
        QTRY_COMPARE_WITH_TIMEOUT(counter.entered, QStringList{"6900"}, 5000);
        QCOMPARE(counter.field->text(), "zh");
    }

    // The removal questions name the marked row under the question.
    void questionShowsItsInformativeText()
    {
        ModalDeadline deadline;
        QObject context;
        QStringList shown;
        QTimer::singleShot(0, &context, [&] {
            deadline.waitFor("the question box");
            auto *box = standingBox();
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

    // The text asked for shows whole in its field: a report's default title is long.
    void textFieldShowsItsWholeText()
    {
        const QString text =
            QStringLiteral("Besucherherkunft – 76133 Karlsruhe – 01.11.2026–30.11.2026");
        ModalDeadline deadline;
        QObject context;
        int fieldWidth = 0;
        int textWidth = 0;
        QTimer::singleShot(0, &context, [&] {
            deadline.waitFor("the text dialog");
            auto *dialog = QApplication::activeModalWidget();
            auto *field = dialog ? dialog->findChild<QLineEdit *>() : nullptr;
            if (!field)
                return;
            fieldWidth = field->width();
            textWidth = field->fontMetrics().horizontalAdvance(field->text());
            QTest::keyClick(field, Qt::Key_End);
            QTest::keyClick(field, Qt::Key_Return);
        });
        const auto answer = QtPlatform().askText("Drucken / PDF", "Titel:", text);
        QVERIFY2(!deadline.expired(), deadline.failure().constData());
        QCOMPARE(answer, std::optional<QString>(text));
        // The frame and the margins inside it take a few pixels on either side.
        QVERIFY2(fieldWidth >= textWidth + 12,
                 qPrintable(QStringLiteral("field %1, text %2").arg(fieldWidth).arg(textWidth)));
    }
};

QTEST_MAIN(QtPlatformTest)
#include "tst_qtplatform.moc"
