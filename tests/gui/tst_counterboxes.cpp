// The counter with the desktop's own boxes, as the operator meets them: a code typed while a
// question or message stands is counted once after the answer, and the Auswertung opens beside
// the window and leaves it the keyboard.
#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/EvaluationWindow.h"
#include "app/FormStorage.h"
#include "app/MainUnit.h"
#include "app/QtPlatform.h"
#include "io/TallyFile.h"
#include "support/CountryFixtures.h"
#include "support/FormCounts.h"
#include "support/ModalDeadline.h"

namespace {

// The desktop's boxes; the program's folders and the file to open are the test's.
class FolderPlatform : public QtPlatform
{
public:
    QString folder;
    QString chosen;

    QString executablePath() const override { return folder + "/program/brivola"; }
    std::optional<QString> userDataFolder() const override { return folder + "/data"; }
    std::optional<QString> chooseOpenFile(const QString &, const QString &) override
    {
        return chosen;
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

// Types `keys` as a keyboard does, each key to the widget that has the focus then; "\n" is
// Enter.
void typeKeys(const QString &keys)
{
    for (const QChar key : keys) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            return;
        if (key == u'\n')
            QTest::keyClick(focused, Qt::Key_Return);
        else
            QTest::keyClick(focused, key.toLatin1());
    }
}

// Answers a box as the user would: "Esc", "Alt+X" by the keyboard, anything else by a click on
// the button of that caption.
void answer(QMessageBox &box, const QString &how)
{
    QWidget *focused = QApplication::focusWidget();
    if (how == u"Esc") {
        QTest::keyClick(focused, Qt::Key_Escape);
    } else if (how.startsWith(u"Alt+")) {
        QTest::keyClick(focused, how.back().toLatin1(), Qt::AltModifier);
    } else {
        for (QAbstractButton *button : box.buttons()) {
            if (button->text().remove(u'&') == how)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class CounterBoxesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void codeTypedWhileABoxStandsIsCountedOnce_data();
    void codeTypedWhileABoxStandsIsCountedOnce();
    void evaluationOpensBesideAndLeavesTheKeyboard_data();
    void evaluationOpensBesideAndLeavesTheKeyboard();

private:
    QString autosavePath() const { return m_dir.filePath("data/Quarnet/Brivola/plzsave2.dat"); }

    QTemporaryDir m_dir;
    FolderPlatform m_platform;
};

void CounterBoxesTest::init()
{
    QVERIFY(m_dir.isValid());
    m_platform.folder = m_dir.path();
    QFile::remove(FormStorage::settingsFile(m_platform.executablePath()));
    QVERIFY(writeCountryFixtures(m_dir.filePath("program/")));
}

void CounterBoxesTest::cleanup()
{
    QDir(m_dir.filePath("data")).removeRecursively();
}

void CounterBoxesTest::codeTypedWhileABoxStandsIsCountedOnce_data()
{
    // `start`: how the first box is raised: "enter CODE" (typed into the field, Enter; 80331's
    // row stands at the highest count), "open" (a damaged tally file by "Daten öffnen…").
    // `boxes`: for each box in turn, the keys typed while it stands, "|", and the answer.
    // `line`: how the line under the controls starts, and how it ends.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QStringList>("line");
    QTest::newRow("country question, a place chosen")
        << "enter 6900" << QStringList{"10115\n|Bregenz (Österreich)"}
        << QStringList{"10115=1", "6900=1"} << QStringList{"10115 Berlin – jetzt 1 – "};
    QTest::newRow("country question, chosen by its letter")
        << "enter 6900" << QStringList{"10115\n|Alt+L"} << QStringList{"10115=1", "6900=1"}
        << QStringList{"10115 Berlin – jetzt 1 – "};
    QTest::newRow("country question, Abbrechen")
        << "enter 6900" << QStringList{"10115\n|Esc"} << QStringList{"10115=1"}
        << QStringList{"10115 Berlin – jetzt 1 – ", " – 6900 nicht gezählt"};
    QTest::newRow("country question, the typed code asks again")
        << "enter 6900" << QStringList{"6900\n|Bregenz (Österreich)", "|Lugano (Schweiz)"}
        << QStringList{"6900=1", "6900=1"}
        << QStringList{"6900 Lugano (Schweiz) – jetzt 1 – ", " – Land ist Deutschland"};
    QTest::newRow("count limit") << "enter 80331" << QStringList{"10115\n|OK"}
                                 << QStringList{"10115=1", "80331=2147483647"}
                                 << QStringList{"10115 Berlin – jetzt 1 – "};
    QTest::newRow("damaged file") << "open" << QStringList{"10115\n|Alt+N"}
                                  << QStringList{"10115=1"}
                                  << QStringList{"10115 Berlin – jetzt 1 – "};
}

// The keys typed while a box stands are the next code's, not the box's; the box is answered by
// its own keys or a click, and then the code is counted once.
void CounterBoxesTest::codeTypedWhileABoxStandsIsCountedOnce()
{
    QFETCH(QString, start);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, counts);
    QFETCH(QStringList, line);
    if (start == u"enter 80331") {
        QVERIFY(QDir().mkpath(m_dir.filePath("data/Quarnet/Brivola")));
        saveTallyFile(autosavePath(), {{"80331", "2147483647", "100.00", "", ""}});
    }
    TMainForm form(m_platform);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    ModalDeadline deadline;
    QStringList faults;
    QTimer driver;
    connect(&driver, &QTimer::timeout, [&] {
        auto *box = standingBox();
        if (!box || box->property("answered").toBool())
            return;
        deadline.waitFor("the keyboard in the box " + box->text());
        if (!waitForKeyboard(*box))
            return;
        box->setProperty("answered", true);
        if (boxes.isEmpty()) {
            faults << "a box too many: " + box->text();
            box->reject();
            return;
        }
        const QStringList step = boxes.takeFirst().split(u'|');
        typeKeys(step[0]);
        if (!box->isVisible())
            faults << "the keys answered the box " + box->text();
        deadline.waitFor("the answer " + step[1]);
        answer(*box, step[1]);
    });
    driver.start(10);
    if (start.startsWith(u"enter ")) {
        QTest::keyClicks(form.PlzEd, start.mid(6));
        QTest::keyClick(form.PlzEd, Qt::Key_Return);
    } else {
        m_platform.chosen = m_dir.filePath("damaged.plz");
        saveTallyFile(m_platform.chosen, {{"50667", "2", "", "", ""}, {"01067", "1", "", "", ""}});
        QVERIFY(QFile::resize(m_platform.chosen, QFileInfo(m_platform.chosen).size() - 3));
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    }
    deadline.waitFor("the code typed in the box to be counted");
    QTRY_COMPARE_WITH_TIMEOUT(sorted(::counts(form)), counts, 5000);
    QVERIFY2(!deadline.expired(), deadline.failure().constData());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    QCOMPARE(boxes, QStringList{});
    QCOMPARE(form.PlzEd->text(), QString());
    const QString said = form.StatusLabel->text();
    const QString end = line.size() > 1 ? line.back() : QString();
    QVERIFY2(said.startsWith(line.front()) && said.endsWith(end) &&
                 said.contains(u"nicht gezählt") == end.contains(u"nicht gezählt"),
             qPrintable(said));
}

void CounterBoxesTest::evaluationOpensBesideAndLeavesTheKeyboard_data()
{
    // Where the main window stands on the 800 × 600 screen, as a share of the room left.
    QTest::addColumn<double>("across");
    QTest::addColumn<double>("down");
    QTest::newRow("top left") << 0.0 << 0.0;
    QTest::newRow("middle") << 0.5 << 0.5;
    QTest::newRow("bottom right") << 1.0 << 1.0;
}

// Strg+Umschalt+A opens the Auswertung where it covers no part of the input field, and the next
// code typed is counted; after a click into it, a code typed there is counted too.
void CounterBoxesTest::evaluationOpensBesideAndLeavesTheKeyboard()
{
    QFETCH(double, across);
    QFETCH(double, down);
    TMainForm form(m_platform);
    form.resize(560, 420);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QRect screen = form.screen()->availableGeometry();
    const QSize room = screen.size() - form.frameGeometry().size();
    const QPoint at(screen.left() + qRound(room.width() * across),
                    screen.top() + qRound(room.height() * down));
    form.move(at);
    QTRY_COMPARE_WITH_TIMEOUT(form.frameGeometry().topLeft(), at, 5000);

    QTest::keyClick(form.PlzEd, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EvaluationWindow *evaluation = form.evaluationWindow();
    QVERIFY(evaluation);
    QVERIFY(QTest::qWaitForWindowExposed(evaluation));
    const QRect field(form.PlzEd->mapToGlobal(QPoint(0, 0)), form.PlzEd->size());
    const QRect placed = evaluation->frameGeometry();
    QVERIFY2(!placed.intersects(field) && screen.contains(placed),
             qPrintable(QStringLiteral("%1,%2 %3×%4")
                            .arg(placed.x())
                            .arg(placed.y())
                            .arg(placed.width())
                            .arg(placed.height())));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &form, 5000);
    typeKeys("10115\n");
    QCOMPARE(::counts(form), QStringList{"10115=1"});

    // A click gives it the keyboard: its find field keeps what is typed there, a code typed on
    // its table goes on in the input field and is counted.
    evaluation->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), evaluation, 5000);
    QTest::mouseClick(evaluation->PlacesFind, Qt::LeftButton);
    typeKeys("Ber");
    QCOMPARE(evaluation->PlacesFind->text(), QStringLiteral("Ber"));
    QTest::mouseClick(evaluation->PlacesView->viewport(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), evaluation->PlacesView);
    typeKeys("50667\n");
    QCOMPARE(sorted(::counts(form)), (QStringList{"10115=1", "50667=1"}));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &form, 5000);
    QCOMPARE(QApplication::focusWidget(), form.PlzEd);
}

QTEST_MAIN(CounterBoxesTest)
#include "tst_counterboxes.moc"
