// The window at the counter: the line that says what a change did, undo keys, questions that
// name their row, unknown codes, the focus after every action, and open asking first.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/FormStorage.h"
#include "app/MainUnit.h"
#include "app/PlaceColumns.h"
#include "io/TallyFile.h"
#include "support/FakePlatform.h"
#include "support/FormCounts.h"
#include "support/OpenedRows.h"
#include "tally/TallyTable.h"

using Answer = Platform::Answer;

class CounterTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lineSaysWhatWasCountedAndMarksTheRow();
    void undoKeysActOnTheFieldOrTheTally();
    void commandsAreEnabledByWhatTheyWouldChange_data();
    void commandsAreEnabledByWhatTheyWouldChange();
    void listMenuOffersTheCommands();
    void removalQuestionsNameTheMarkedRow();
    void unknownCodeIsAWarning();
    void focusReturnsToTheField();
    void openAsksBeforeReplacingAnUnsavedTally();
    void fieldTakesTheCodeNotWhatSurroundsIt_data();
    void fieldTakesTheCodeNotWhatSurroundsIt();

private:
    std::unique_ptr<TMainForm> makeForm();
    void enter(TMainForm &form, const QString &code);
    QString line(TMainForm &form) { return form.StatusLabel->text(); }

    QTemporaryDir m_dir;
    FakePlatform m_platform;
};

void CounterTest::init()
{
    QVERIFY(m_dir.isValid());
    m_platform = FakePlatform::inFolder(m_dir.path());
    QFile::remove(FormStorage::settingsFile(m_platform.executable));
    QVERIFY(QDir().mkpath(m_dir.filePath("program")));
    const auto writeCountry = [this](const char *name, const QByteArray &bytes) {
        QFile file(m_dir.filePath(QStringLiteral("program/") + QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    writeCountry("de.txt",
                 "1\tHE\tFrankfurt am Main\tFrankfurt am Main\t50.1109\t8.6821\tHessen\t"
                 "60311,60313\n"
                 "2\tBW\tKarlsruhe\tKarlsruhe\t49.0069\t8.4037\tBaden-Wurttemberg\t76133\n");
    writeCountry("at.txt", "1\t08\tBregenz\tBregenz\t47.5031\t9.7471\tVorarlberg\t6900\n");
    // Liechtenstein's codes are in the Swiss file.
    writeCountry("ch.txt", "1\tTI\tLugano\tLugano\t46.0037\t8.9511\tTicino\t6900\n"
                           "2\tLI\tVaduz\tVaduz\t47.1410\t9.5215\tLiechtenstein\t9490\n");
}

void CounterTest::cleanup()
{
    QDir(m_dir.filePath("data")).removeRecursively();
    m_platform.questions.clear();
}

std::unique_ptr<TMainForm> CounterTest::makeForm()
{
    auto form = std::make_unique<TMainForm>(m_platform);
    form->show();
    QApplication::setActiveWindow(form.get());
    return form;
}

void CounterTest::enter(TMainForm &form, const QString &code)
{
    form.PlzEd->setText(code);
    QTest::keyClick(form.PlzEd, Qt::Key_Return);
}

void CounterTest::lineSaysWhatWasCountedAndMarksTheRow()
{
    auto form = makeForm();
    // Enough rows that the counted one lies out of view at the bottom.
    for (int i = 0; i < 400; ++i)
        form->tally().appendRow({QString::number(10000 + i), "2", "", "", ""});
    enter(*form, "60311");
    QCOMPARE(line(*form),
             QStringLiteral("60311 Frankfurt am Main – jetzt 1 – gesamt 801 Einträge"));
    const int row = form->tally().markedRow();
    QCOMPARE(form->tally().row(row).PLZ, QStringLiteral("60311"));
    QVERIFY(form->tally().index(row, 3).data(TallyTable::MarkedRole).toBool());
    QVERIFY(!form->tally().index(0, 0).data(TallyTable::MarkedRole).toBool());
    QVERIFY(form->ListView1->viewport()->rect().contains(
        form->ListView1->visualRect(form->ListView1->model()->index(row, 0)).center()));
    // Marked, not selected: the selection stays the user's.
    QVERIFY(form->ListView1->selectionModel()->selectedRows().isEmpty());

    // The merged code names its place; the mark moves with the row as it climbs.
    enter(*form, "60313");
    enter(*form, "60313");
    QCOMPARE(line(*form),
             QStringLiteral("60313 Frankfurt am Main – jetzt 3 – gesamt 803 Einträge"));
    QCOMPARE(form->tally().row(0).PLZ, QStringLiteral("60311,60313"));
    QCOMPARE(form->tally().markedRow(), 0);

    // The line sits under the controls, which keep their places.
    QVERIFY(form->StatusLabel->geometry().top() >= form->Panel2->geometry().bottom());
    QCOMPARE(form->DelOneBtn->geometry(), QRect(8, 8, 201, 25));
    QCOMPARE(form->ListView1->geometry().top(), form->Panel1->geometry().bottom() + 1);

    // A removal says what it did and ends the mark.
    form->ListView1->setCurrentIndex(form->ListView1->model()->index(0, 0));
    m_platform.answers = {Answer::Yes};
    QTest::mouseClick(form->DelOneBtn, Qt::LeftButton);
    QCOMPARE(line(*form),
             QStringLiteral("60311,60313 – 1 abgezogen, jetzt 2 – gesamt 802 Einträge"));
    QCOMPARE(form->tally().markedRow(), -1);
}

void CounterTest::undoKeysActOnTheFieldOrTheTally()
{
    auto form = makeForm();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->PlzEd->setFocus();
    QTest::keyClicks(form->PlzEd, "60311");
    QTest::keyClick(form->PlzEd, Qt::Key_Return);
    QTest::keyClicks(form->PlzEd, "76133");
    QTest::keyClick(form->PlzEd, Qt::Key_Return);
    // With text in the field, Strg+Z is the field's own.
    QTest::keyClicks(form->PlzEd, "12");
    QTest::keyClick(form->PlzEd, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form->PlzEd->text() != QStringLiteral("12"));
    QCOMPARE(counts(*form), (QStringList{"60311=1", "76133=1"}));
    form->PlzEd->clear();
    // With the field empty, it takes back the last entry of the tally, and is saved.
    QTest::keyClick(form->PlzEd, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(counts(*form), QStringList{"60311=1"});
    QCOMPARE(form->PlzEd->text(), QString());
    QCOMPARE(line(*form), QStringLiteral("Zurückgenommen: Eingabe 76133 – gesamt 1 Eintrag "
                                         "(Strg+Y wiederholt)"));
    QCOMPARE(openedRows(m_dir.filePath("data/Quarnet/Brivola/plzsave2.dat")), form->tally().rows());
    // The list's menu shows the keys the line names.
    QCOMPARE(form->RedoAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(form->UndoAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QTest::keyClick(form->PlzEd, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(counts(*form), (QStringList{"60311=1", "76133=1"}));
    QTest::keyClick(form->PlzEd, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(form->PlzEd, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(counts(*form), (QStringList{"60311=1", "76133=1"}));
    // From the list too, and the focus goes back to the field.
    form->ListView1->setFocus();
    QTest::keyClick(form->ListView1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(counts(*form), QStringList{"60311=1"});
    QCOMPARE(QApplication::focusWidget(), form->PlzEd);
}

void CounterTest::commandsAreEnabledByWhatTheyWouldChange_data()
{
    // `steps`: "enter CODE" (typed and Enter), "type TEXT" (into the field), "Name" (triggers
    // the action of that name).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("canUndo");
    QTest::addColumn<bool>("canRedo");
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QString>("field");
    QTest::newRow("fresh") << QStringList{} << false << false << QStringList{} << QString();
    QTest::newRow("after an entry")
        << QStringList{"enter 60311"} << true << false << QStringList{"60311=1"} << QString();
    QTest::newRow("after undo") << QStringList{"enter 60311", "UndoAction"} << false << true
                                << QStringList{} << QString();
    QTest::newRow("after undo and redo")
        << QStringList{"enter 60311", "enter 76133", "UndoAction", "RedoAction"} << true << false
        << QStringList{"60311=1", "76133=1"} << QString();
    QTest::newRow("a new entry forgets what was undone")
        << QStringList{"enter 60311", "UndoAction", "enter 76133"} << true << false
        << QStringList{"76133=1"} << QString();
    // Text in the field: undo and redo are the field's, the tally keeps its counts.
    QTest::newRow("text, nothing counted")
        << QStringList{"type 12"} << true << true << QStringList{} << QStringLiteral("12");
    QTest::newRow("text, undo takes the text back")
        << QStringList{"enter 60311", "type 12", "UndoAction"} << true << false
        << QStringList{"60311=1"} << QString();
    QTest::newRow("text, redo leaves the tally")
        << QStringList{"enter 60311", "UndoAction", "type 7", "UndoAction", "type 12", "RedoAction"}
        << true << true << QStringList{} << QStringLiteral("12");
}

void CounterTest::commandsAreEnabledByWhatTheyWouldChange()
{
    QFETCH(QStringList, steps);
    auto form = makeForm();
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("enter ")))
            enter(*form, step.mid(6));
        else if (step.startsWith(QLatin1String("type ")))
            QTest::keyClicks(form->PlzEd, step.mid(5));
        else {
            auto *action = form->findChild<QAction *>(step);
            QVERIFY2(action, qPrintable(step));
            QVERIFY2(action->isEnabled(), qPrintable(step));
            action->trigger();
        }
    }
    QTEST(form->UndoAction->isEnabled(), "canUndo");
    QTEST(form->RedoAction->isEnabled(), "canRedo");
    QTEST(counts(*form), "counts");
    QTEST(form->PlzEd->text(), "field");
}

void CounterTest::listMenuOffersTheCommands()
{
    auto form = makeForm();
    QCOMPARE(form->ListView1->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction *> offered = form->ListView1->actions();
    for (QAction *command :
         {form->UndoAction, form->RedoAction, form->DelOneAction, form->DelCompletePLZAction})
        QVERIFY2(offered.contains(command), qPrintable(command->objectName()));
    // The menu's removal is the button's: it asks about the marked row.
    enter(*form, "60311");
    form->ListView1->setCurrentIndex(form->ListView1->model()->index(0, 0));
    m_platform.answers = {Answer::Yes};
    form->DelCompletePLZAction->trigger();
    QCOMPARE(counts(*form), QStringList{});
    QCOMPARE(m_platform.questions.size(), std::size_t(1));
    QVERIFY(form->UndoAction->isEnabled());
    form->UndoAction->trigger();
    QCOMPARE(counts(*form), QStringList{"60311=1"});
}

void CounterTest::removalQuestionsNameTheMarkedRow()
{
    auto form = makeForm();
    form->addplznow("76133", 3);
    form->addplznow("60311", 1);
    form->ListView1->setCurrentIndex(form->ListView1->model()->index(0, 0));
    m_platform.answers = {Answer::No, Answer::No};
    QTest::mouseClick(form->DelOneBtn, Qt::LeftButton);
    QTest::mouseClick(form->DelCompletePLZBtn, Qt::LeftButton);
    form->ListView1->clearSelection();
    m_platform.answers = {Answer::Yes};
    QTest::mouseClick(form->DelCompletePLZBtn, Qt::LeftButton);
    QCOMPARE(m_platform.questions.size(), std::size_t(3));
    QCOMPARE(m_platform.questions[0].text,
             QStringLiteral("Wollen Sie von der Anzahl zur markierten PLZ 1 abziehen?"));
    QCOMPARE(m_platform.questions[0].informative, QStringLiteral("Markiert: 76133, Anzahl 3"));
    QCOMPARE(m_platform.questions[1].text,
             QStringLiteral("Wollen Sie die markierte PLZ komplett entfernen?"));
    QCOMPARE(m_platform.questions[1].informative, QStringLiteral("Markiert: 76133, Anzahl 3"));
    QCOMPARE(m_platform.questions[2].informative, QStringLiteral("Keine Zeile markiert."));
    QCOMPARE(counts(*form), (QStringList{"76133=3", "60311=1"}));
    QCOMPARE(line(*form), QStringLiteral("Nichts entfernt."));
}

void CounterTest::unknownCodeIsAWarning()
{
    auto form = makeForm();
    enter(*form, "60311");
    const QColor usual = form->StatusLabel->palette().color(QPalette::WindowText);
    enter(*form, " 6031");
    QCOMPARE(line(*form), QStringLiteral("6031 – in Deutschland unbekannt, ohne Koordinaten "
                                         "gezählt – Strg+Z nimmt zurück"));
    QVERIFY(form->StatusLabel->palette().color(QPalette::WindowText) != usual);
    const QModelIndex unknown = form->tally().index(1, 0);
    QCOMPARE(unknown.data().toString(), QStringLiteral("6031"));
    QVERIFY(!unknown.data(TallyTable::HasPlaceRole).toBool());
    // The list, not the table, says why the row has no place, in each of its columns.
    const QAbstractItemModel &list = *form->ListView1->model();
    for (int column = 0; column < list.columnCount(); ++column) {
        QVERIFY(
            list.index(1, column).data(Qt::ToolTipRole).toString().contains("Ohne Koordinaten"));
        QVERIFY(list.index(0, column).data(Qt::ToolTipRole).isNull());
    }
    QVERIFY(unknown.data(Qt::ToolTipRole).isNull());
    QVERIFY(form->tally().index(0, 0).data(TallyTable::HasPlaceRole).toBool());
    // Known in another country than the chosen one: counted at its place there, which the
    // line names, in the warning colour.
    form->LandCombo->setCurrentIndex(2);
    form->LandComboChange();
    enter(*form, "60311");
    QCOMPARE(line(*form), QStringLiteral("60311 Frankfurt am Main (Deutschland) – jetzt 2 – "
                                         "gesamt 3 Einträge – Land ist Schweiz"));
    QVERIFY(form->StatusLabel->palette().color(QPalette::WindowText) != usual);
    enter(*form, "6O311");
    QCOMPARE(line(*form), QStringLiteral("6O311 – in der Schweiz unbekannt, ohne Koordinaten "
                                         "gezählt – Strg+Z nimmt zurück"));
}

void CounterTest::focusReturnsToTheField()
{
    auto form = makeForm();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // The country list by mouse: the popup opens, an entry is clicked, the list closes.
    QTest::mouseClick(form->LandCombo, Qt::LeftButton);
    QAbstractItemView *popup = form->LandCombo->view();
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 5000);
    // A release within the double-click time of the opening press is taken as the end of that
    // click, unless the pointer moved onto the entry first, as a hand does. (A wait for that
    // time to pass depends on a timer of the list that a busy machine may fire too late.)
    const QRect entry = popup->visualRect(form->LandCombo->model()->index(2, 0));
    QWidget *popupWindow = popup->window();
    QTest::mouseMove(popupWindow->windowHandle(),
                     popup->viewport()->mapTo(popupWindow, entry.center()));
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, entry.center());
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), 5000);
    QCOMPARE(form->LandCombo->currentIndex(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), form->PlzEd, 5000);
    enter(*form, "6900");
    QCOMPARE(form->tally().row(0).Lat, QStringLiteral("46.0037")); // the Swiss file was loaded

    // By keyboard.
    form->LandCombo->setFocus();
    QTest::keyClick(form->LandCombo, Qt::Key_Up);
    QCOMPARE(form->LandCombo->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), form->PlzEd);

    // Strg+1, 2, 3 from the field, which keeps the focus; the file is loaded at once.
    QTest::keyClick(form->PlzEd, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(form->LandCombo->currentIndex(), 0);
    QTest::keyClick(form->PlzEd, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(form->LandCombo->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), form->PlzEd);
    enter(*form, "6900");
    QCOMPARE(counts(*form), (QStringList{"6900=1", "6900=1"}));
    QCOMPARE(form->tally().row(1).Lat, QStringLiteral("47.5031"));

    // Buttons whose dialogs were cancelled, and a message box.
    for (QPushButton *button : {form->BitBtn1, form->CSVExportBtn, form->BitBtn3, form->BitBtn2}) {
        m_platform.answers = {Answer::No};
        button->setFocus();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form->PlzEd);
    }
    m_platform.chosenFiles = {m_dir.filePath("missing.csv")};
    form->BitBtn1->setFocus();
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_platform.messages.back().text, QStringLiteral("Konnte die Datei nicht öffnen."));
    QCOMPARE(QApplication::focusWidget(), form->PlzEd);
}

void CounterTest::openAsksBeforeReplacingAnUnsavedTally()
{
    const QString opened = m_dir.filePath("opened.plz");
    saveTallyFile(opened, {{"76133", "5", "100.00", "49.0069", "8.4037"}});
    const QString kept = m_dir.filePath("kept.plz");
    auto form = makeForm();
    form->addplznow("60311", 2);

    // Abbrechen: nothing is saved, nothing opened.
    m_platform.answers = {Answer::Cancel};
    m_platform.chosenFiles = {opened};
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    QCOMPARE(m_platform.questions.size(), std::size_t(1));
    QCOMPARE(m_platform.questions[0].text,
             QStringLiteral("Die Liste mit 2 Einträgen ist in keiner PLZ-Datei gespeichert. Vor "
                            "dem Öffnen speichern?"));
    QCOMPARE(counts(*form), QStringList{"60311=2"});

    // Ja: the save dialog, then the open.
    m_platform.answers = {Answer::Yes};
    m_platform.chosenFiles = {kept, opened};
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    QCOMPARE(openedRows(kept).front().PLZ, QStringLiteral("60311"));
    QCOMPARE(counts(*form), QStringList{"76133=5"});
    QCOMPARE(line(*form), QStringLiteral("Geöffnet: opened.plz – 1 Zeile, gesamt 5 Einträge – "
                                         "gesichert, Strg+Z macht es rückgängig"));

    // Just opened: no question. The open is one undo step.
    m_platform.chosenFiles = {kept};
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    QCOMPARE(m_platform.questions.size(), std::size_t(2));
    QCOMPARE(counts(*form), QStringList{"60311=2"});
    QTest::keyClick(form->PlzEd, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(counts(*form), QStringList{"76133=5"});

    // Nein: opened without saving; the undone open made the tally unsaved again.
    m_platform.answers = {Answer::No};
    m_platform.chosenFiles = {kept};
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    QCOMPARE(m_platform.questions.size(), std::size_t(3));
    QCOMPARE(counts(*form), QStringList{"60311=2"});
}

void CounterTest::fieldTakesTheCodeNotWhatSurroundsIt_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("field");   // what the field holds before Enter
    QTest::addColumn<int>("placeChoice"); // when asked which place; -1: Abbrechen
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("fieldAfter");
    QTest::addColumn<QString>("land"); // the list's "Land" of the counted row

    QTest::newRow("leading blanks are not taken")
        << "  60311"
        << "60311" << -1 << QStringList{"60311=1"}
        << "60311 Frankfurt am Main – jetzt 1 – gesamt 1 Eintrag"
        << ""
        << "Deutschland";
    QTest::newRow("five characters of code")
        << "6031123"
        << "60311" << -1 << QStringList{"60311=1"}
        << "60311 Frankfurt am Main – jetzt 1 – gesamt 1 Eintrag"
        << ""
        << "Deutschland";
    QTest::newRow("German prefix and five characters")
        << "D-6031123"
        << "D-60311" << -1 << QStringList{"60311=1"}
        << "60311 Frankfurt am Main – jetzt 1 – gesamt 1 Eintrag"
        << ""
        << "Deutschland";
    QTest::newRow("Austrian prefix chooses Bregenz")
        << "A-6900"
        << "A-6900" << -1 << QStringList{"6900=1"}
        << "6900 Bregenz (Österreich) – jetzt 1 – gesamt 1 Eintrag"
        << ""
        << "Österreich";
    QTest::newRow("Swiss prefix with a blank after a blank")
        << " CH 6900"
        << "CH 6900" << -1 << QStringList{"6900=1"}
        << "6900 Lugano (Schweiz) – jetzt 1 – gesamt 1 Eintrag"
        << ""
        << "Schweiz";
    QTest::newRow("code of two other countries, Lugano chosen")
        << "6900"
        << "6900" << 1 << QStringList{"6900=1"}
        << "6900 Lugano (Schweiz) – jetzt 1 – gesamt 1 Eintrag – Land ist Deutschland"
        << ""
        << "Schweiz";
    QTest::newRow("code of two other countries, Abbrechen keeps it")
        << "6900"
        << "6900" << -1 << QStringList{} << "6900 – nicht gezählt"
        << "6900"
        << "";
    QTest::newRow("Liechtenstein prefix")
        << "FL9490"
        << "FL9490" << -1 << QStringList{"9490=1"}
        << "9490 Vaduz (Liechtenstein) – jetzt 1 – gesamt 1 Eintrag"
        << ""
        << "Liechtenstein";
    QTest::newRow("Liechtenstein code without prefix")
        << "9490"
        << "9490" << -1 << QStringList{"9490=1"}
        << "9490 Vaduz (Liechtenstein) – jetzt 1 – gesamt 1 Eintrag – Land ist Deutschland"
        << ""
        << "Liechtenstein";
}

// Typed keys in the real field: blanks before the code and a country prefix do not use up its
// five characters; the prefix chooses the country for this entry only.
void CounterTest::fieldTakesTheCodeNotWhatSurroundsIt()
{
    QFETCH(QString, keys);
    QFETCH(QString, field);
    QFETCH(int, placeChoice);
    QFETCH(QStringList, counts);
    QFETCH(QString, line);
    QFETCH(QString, fieldAfter);
    QFETCH(QString, land);
    if (placeChoice >= 0)
        m_platform.placeChoice = placeChoice;
    auto form = makeForm();
    QCOMPARE(form->LandCombo->currentIndex(), 0);
    QTest::keyClicks(form->PlzEd, keys);
    QCOMPARE(form->PlzEd->text(), field);
    QTest::keyClick(form->PlzEd, Qt::Key_Return);
    QCOMPARE(::counts(*form), counts);
    QCOMPARE(this->line(*form), line);
    QCOMPARE(form->PlzEd->text(), fieldAfter);
    QCOMPARE(form->LandCombo->currentIndex(), 0);
    const int counted = form->tally().markedRow();
    QCOMPARE(counted >= 0
                 ? form->ListView1->model()->index(counted, PlaceColumns::LandColumn).data()
                 : QVariant(QString()),
             QVariant(land));
    m_platform.placeChoice.reset();
}

QTEST_MAIN(CounterTest)
#include "tst_counter.moc"
