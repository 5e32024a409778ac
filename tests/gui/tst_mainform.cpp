// The main window driven like a user would: keys, clicks, questions, settings across restarts.
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/FormStorage.h"
#include "app/MainUnit.h"
#include "io/TallyFile.h"
#include "support/FakePlatform.h"
#include "support/FormCounts.h"
#include "support/OpenedRows.h"
#include "support/TabOrder.h"
#include "support/TestFiles.h"
#include "tally/TallyTable.h"

using Answer = Platform::Answer;
// Registers Answer with the meta-type system so that QTest::addColumn<Answer> and QFETCH can carry
// it in the data-driven tests unreadableAutosaveAsksAtStart and damagedOpenAsksFirst; a column
// type without this declaration does not compile.
Q_DECLARE_METATYPE(Platform::Answer)

class MainFormTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function; cleanup runs after each. The temporary folder and the fake
    // platform are members, so they outlive single tests, and these two hooks keep state from one
    // test out of the next.
    void init();
    void cleanup();
    void controls_data();
    void controls();
    void tabOrder();
    void comparisonMatchesTheOrder();
    void typingAndEnter();
    void blankFieldChangesNothing();
    void okButtonDoesWhatEnterDoes();
    void typingIsLimitedToFiveCharacters();
    void addplznowEntersWholeCode();
    void escapeAsksToRemoveOne();
    void escapeInOpenCountryListOnlyClosesIt();
    void removedRowTakesItsSelection();
    void removals();
    void removalOfNoWholeNumberShowsError();
    void clearAsksFirst();
    void countAtLimitIsReported();
    void failedSaveKeepsTheCodeInTheField();
    void mapButtonWritesAndOpensThePage();
    void mapButtonShowsWhatWorks_data();
    void mapButtonShowsWhatWorks();
    void pageThatCannotBeOpenedIsReported();
    void mapButtonMenuChoosesTheService();
    void mapKeyIsEditedByItsRules();
    void offlineMapTitleAndStandortFromTheSettings();
    void tallyComesBackAtStart();
    void dataButtonsSaveAndOpen();
    void damagedAutosaveIsReportedAtStart();
    void unreadableAutosaveAsksAtStart_data();
    void unreadableAutosaveAsksAtStart();
    void damagedOpenAsksFirst_data();
    void damagedOpenAsksFirst();
    void unsavableStartSaysWhy();
    void coordinatesFromCountryFile();
    void settingsRoundTrip();
    void storedIndexEdgeCases_data();
    void storedIndexEdgeCases();
    void nothingSavedBeforeRestore();
    void unwritableSettingsAreReported();
    void junkSettingsAreWrittenAnew();
    void storedPlacementIsMadeVisible_data();
    void storedPlacementIsMadeVisible();
    void localeChangeSwitchesSeparator();

private:
    // Builds, shows and activates a form; the unique_ptr lets a test end the form in an inner
    // scope and build another, which the tests use as a restart.
    std::unique_ptr<TMainForm> makeForm();
    // Types through key events, so the field's own input rules apply, unlike setText.
    void type(TMainForm &form, const QString &keys);
    QString autosavePath() const { return m_dir.filePath("data/Quarnet/Brivola/plzsave2.dat"); }
    // Makes a row of the list current, the row that the removal buttons act on.
    void select(TMainForm &form, int row);

    // Shared root of every path in the tests: the settings file, the data folder with the
    // autosave, and the program folder with the country files.
    QTemporaryDir m_dir;
    FakePlatform m_platform;
};

// Gives the form a fresh fake platform rooted in the temporary folder, with empty queues of
// answers and choices and empty records of questions, messages and opened pages. It also deletes
// the settings file, so no stored country, placement or map choice from an earlier test reaches
// this one.
void MainFormTest::init()
{
    QVERIFY(m_dir.isValid());
    m_platform = FakePlatform::inFolder(m_dir.path());
    QFile::remove(FormStorage::settingsFile(m_platform.executable));
}

// Removes the data folder (autosave, map pages, kept copies) and the program folder (country
// files) after each test. The settings file is left to init, which removes it before the next
// test.
void MainFormTest::cleanup()
{
    QDir(m_dir.filePath("data")).removeRecursively();
    QDir(m_dir.filePath("program")).removeRecursively();
}

// Showing the form and making it the active window lets key clicks and focus checks such as "PlzEd
// has the keyboard" work as they do for a user.
std::unique_ptr<TMainForm> MainFormTest::makeForm()
{
    auto form = std::make_unique<TMainForm>(m_platform);
    form->show();
    QApplication::setActiveWindow(form.get());
    return form;
}

// keyClicks sends one key event per character. The field therefore drops typed blanks and stops at
// five characters, as blankFieldChangesNothing and typingIsLimitedToFiveCharacters expect; setText
// bypasses both rules.
void MainFormTest::type(TMainForm &form, const QString &keys)
{
    QTest::keyClicks(form.PlzEd, keys);
}

void MainFormTest::select(TMainForm &form, int row)
{
    // Only column 0 is addressed; a selected row's data() in removedRowTakesItsSelection is
    // therefore the code.
    form.ListView1->setCurrentIndex(form.ListView1->model()->index(row, 0));
}

// One row per button: object name, caption, geometry as x, y, width, height in pixels, and whether
// Tab can reach it. Each row's name also names the data row.
void MainFormTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("isTabStop");
    const auto row = [](const char *name, const char *caption, QRect place, bool isTabStop) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << place
                            << isTabStop;
    };
    row("EintragenBtn", "OK", {248, 8, 75, 25}, false);
    // Without a key and without a choice the button shows the offline map.
    row("ShowMapsBtn", "Postleitzahlen auf der Karte ansehen", {376, 8, 233, 25}, false);
    row("DelOneBtn", "Postleitzahl 1 Mal entfernen", {8, 8, 201, 25}, false);
    row("DelCompletePLZBtn", "Postleitzahl komplett entfernen", {216, 8, 201, 25}, false);
    row("AboutBtn", "Über das Programm...", {8, 40, 201, 25}, false);
    row("BitBtn1", "CSV Import...", {424, 40, 145, 25}, true);
    row("CSVExportBtn", "CSV Export...", {576, 40, 145, 25}, true);
    row("BitBtn2", "Daten öffnen...", {8, 72, 201, 25}, true);
    row("BitBtn3", "Daten speichern...", {216, 72, 201, 25}, true);
    row("BitBtn4", "Daten neu", {424, 72, 145, 25}, true);
    row("BitBtn5", "CSV Format...", {580, 72, 145, 25}, true);
}

// The form is never shown, so the geometry checked is the one set at construction, before any
// stored placement could be applied. Every button must be neither default nor auto-default;
// okButtonDoesWhatEnterDoes checks EintragenBtn again after a click.
void MainFormTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    QFETCH(bool, isTabStop);
    TMainForm form(m_platform);
    const auto *button = form.findChild<QPushButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->geometry(), place);
    QCOMPARE(bool(button->focusPolicy() & Qt::TabFocus), isTabStop);
    QVERIFY(!button->isDefault() && !button->autoDefault());
}

// Besides the Tab order, this checks the title, that Deutschland is the starting country, and that
// column 4 of the list is headed Lon. The expected Tab stops are exactly the buttons that
// controls_data marks as tab stops, plus the field, the list and the country box. The buttons
// without Tab focus do not appear.
void MainFormTest::tabOrder()
{
    auto form = makeForm();
    QCOMPARE(form->windowTitle(), QStringLiteral("Quarnet Brivola 1.0"));
    QCOMPARE(form->LandCombo->currentText(), QStringLiteral("Deutschland"));
    QCOMPARE(form->ListView1->model()->headerData(4, Qt::Horizontal).toString(),
             QStringLiteral("Lon"));
    QCOMPARE(tabStops(form->PlzEd, 9, true),
             (QStringList{"PlzEd", "ListView1", "LandCombo", "BitBtn1", "BitBtn2", "BitBtn3",
                          "BitBtn4", "CSVExportBtn", "BitBtn5"}));
}

// ListView1Compare writes its result into the out parameter. A positive result puts the first row
// below the second, so the order is by count, descending. For example, 9 against 10 gives a
// positive result. The compare ignores the code column ("a" and "b").
void MainFormTest::comparisonMatchesTheOrder()
{
    TMainForm form(m_platform);
    const auto compare = [&form](const char *count1, const char *count2) {
        int result = 0;
        const TallyRow first{"a", QString::fromLatin1(count1), "", "", ""};
        const TallyRow second{"b", QString::fromLatin1(count2), "", "", ""};
        form.ListView1Compare(nullptr, first, second, 0, result);
        return result;
    };
    QVERIFY(compare("9", "10") > 0); // 10 stands above 9
    QVERIFY(compare("10", "9") < 0);
    QCOMPARE(compare("7", "7"), 0);
    // A count that is no whole number goes below every real one, as in the re-sort.
    QVERIFY(compare("abc", "-2147483648") > 0);
    QVERIFY(compare("-5", "abc") < 0);
}

// Return and the keypad's Enter both count, and typed " 123 " arrives as "123" because the field
// drops blanks. The result is 20095=2, 10115=1 and 123=1, four entries in all, so the top row
// holds 2 of 4 = 50.00 percent.
void MainFormTest::typingAndEnter()
{
    auto form = makeForm();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), form->PlzEd);
    type(*form, "10115");
    QTest::keyClick(form->PlzEd, Qt::Key_Return);
    type(*form, "20095");
    QTest::keyClick(form->PlzEd, Qt::Key_Enter);
    type(*form, "20095");
    QTest::keyClick(form->PlzEd, Qt::Key_Return);
    type(*form, " 123 ");
    QTest::keyClick(form->PlzEd, Qt::Key_Return);
    QCOMPARE(counts(*form), (QStringList{"20095=2", "10115=1", "123=1"}));
    QCOMPARE(form->tally().row(0).Prozent, QStringLiteral("50.00"));
    QCOMPARE(form->PlzEd->text(), QString());
    QCOMPARE(QApplication::focusWidget(), form->PlzEd);
    // Every entry was saved.
    QCOMPARE(openedRows(autosavePath()), form->tally().rows());
}

// Nothing is counted, and no autosave file is created when nothing changed.
void MainFormTest::blankFieldChangesNothing()
{
    auto form = makeForm();
    // Typed blanks are not taken into the field (they would use up its five characters).
    type(*form, "  ");
    QCOMPARE(form->PlzEd->text(), QString());
    QTest::keyClick(form->PlzEd, Qt::Key_Return);
    QTest::mouseClick(form->EintragenBtn, Qt::LeftButton);
    QCOMPARE(form->tally().size(), 0);
    QVERIFY(!QFile::exists(autosavePath()));
    // Blanks the program put there stay, and Enter on them changes nothing either.
    form->PlzEd->setText("  ");
    QTest::keyClick(form->PlzEd, Qt::Key_Return);
    QTest::mouseClick(form->EintragenBtn, Qt::LeftButton);
    QCOMPARE(form->tally().size(), 0);
    QCOMPARE(form->PlzEd->text(), QStringLiteral("  "));
    QVERIFY(!QFile::exists(autosavePath()));
}

void MainFormTest::okButtonDoesWhatEnterDoes()
{
    auto form = makeForm();
    form->PlzEd->setText("10115");
    QTest::mouseClick(form->EintragenBtn, Qt::LeftButton);
    QCOMPARE(counts(*form), QStringList{"10115=1"});
    QCOMPARE(form->PlzEd->text(), QString());
    QVERIFY(!form->EintragenBtn->isDefault() && !form->EintragenBtn->autoDefault());
}

// The five-character limit applies only to typing. A seven-character text set by the program keeps
// its length, and Backspace removes just its last character, giving six.
void MainFormTest::typingIsLimitedToFiveCharacters()
{
    auto form = makeForm();
    type(*form, "1234567");
    QCOMPARE(form->PlzEd->text(), QStringLiteral("12345"));
    // A longer text put there by the program can still be shortened by the keyboard.
    form->PlzEd->setText("1234567");
    QTest::keyClick(form->PlzEd, Qt::Key_Backspace);
    QCOMPARE(form->PlzEd->text(), QStringLiteral("123456"));
}

// addplznow takes the whole code, here seven characters, and ignores counts of 0 and below. It
// never touches the field's text, as "keep" and the two blanks show.
void MainFormTest::addplznowEntersWholeCode()
{
    auto form = makeForm();
    form->addplznow("1234567", 3);
    form->PlzEd->setText("keep");
    form->addplznow("10115", 0);
    form->addplznow("10115", -1);
    QCOMPARE(counts(*form), QStringList{"1234567=3"});
    QCOMPARE(form->PlzEd->text(), QStringLiteral("keep"));
    form->addplznow("  ", 1);
    QCOMPARE(form->PlzEd->text(), QStringLiteral("  "));
}

// The answers are used in order. The first Esc is pressed in the list; its question gets Nein, so
// the count stays 2, yet the keyboard moves to PlzEd. The second Esc, in PlzEd, gets Ja and takes
// one away, leaving 10115=1.
void MainFormTest::escapeAsksToRemoveOne()
{
    auto form = makeForm();
    form->addplznow("10115", 2);
    select(*form, 0);
    form->ListView1->setFocus();
    m_platform.answers = {Answer::No, Answer::Yes};
    QTest::keyClick(form->ListView1, Qt::Key_Escape);
    QCOMPARE(m_platform.questions.size(), std::size_t(1));
    QCOMPARE(m_platform.questions[0].text,
             QStringLiteral("Wollen Sie von der Anzahl zur markierten PLZ 1 abziehen?"));
    QCOMPARE(m_platform.questions[0].title, QStringLiteral("Eins abziehen?"));
    QCOMPARE(m_platform.questions[0].icon, Platform::Icon::Question);
    QCOMPARE(counts(*form), QStringList{"10115=2"});
    QCOMPARE(QApplication::focusWidget(), form->PlzEd);
    QTest::keyClick(form->PlzEd, Qt::Key_Escape);
    QCOMPARE(counts(*form), QStringList{"10115=1"});
}

// The popup shows and hides asynchronously, hence the QTRY_ waits. While the popup is open, Esc
// only closes it: no question is asked and the country stays at index 0.
void MainFormTest::escapeInOpenCountryListOnlyClosesIt()
{
    auto form = makeForm();
    form->addplznow("10115", 2);
    form->LandCombo->setFocus();
    form->LandCombo->showPopup();
    QAbstractItemView *list = form->LandCombo->view();
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(m_platform.questions.size(), std::size_t(0));
    QCOMPARE(form->LandCombo->currentIndex(), 0);
    // Once the list is closed, Esc asks again.
    QTest::keyClick(form->LandCombo, Qt::Key_Escape);
    QCOMPARE(m_platform.questions.size(), std::size_t(1));
}

// Four rows give a=3, b=2, c=1, d=1; the tally's own order (a, b, c, d) keeps row indices
// predictable below.
void MainFormTest::removedRowTakesItsSelection()
{
    auto form = makeForm();
    form->addplznow("a", 3);
    form->addplznow("b", 2);
    form->addplznow("c", 1);
    form->addplznow("d", 1);
    const auto selected = [&form] { return form->ListView1->selectionModel()->selectedRows(); };

    // A row whose count was lowered stays selected.
    select(*form, 0);
    // a goes from 3 to 2 and ties with b, yet it stays first and stays selected.
    m_platform.answers = {Answer::Yes};
    QTest::mouseClick(form->DelOneBtn, Qt::LeftButton);
    QCOMPARE(counts(*form), (QStringList{"a=2", "b=2", "c=1", "d=1"}));
    QCOMPARE(selected().size(), 1);
    QCOMPARE(selected().constFirst().data().toString(), QStringLiteral("a"));

    // A removed row leaves no row selected, so a later Yes acts on nothing.
    select(*form, 1);
    // One Ja is for the removal of b; the other two answer the later clicks, which must change
    // nothing because no row is selected.
    m_platform.answers = {Answer::Yes, Answer::Yes, Answer::Yes};
    QTest::mouseClick(form->DelCompletePLZBtn, Qt::LeftButton);
    QCOMPARE(counts(*form), (QStringList{"a=2", "c=1", "d=1"}));
    QVERIFY(selected().isEmpty());
    QTest::mouseClick(form->DelOneBtn, Qt::LeftButton);
    QTest::mouseClick(form->DelCompletePLZBtn, Qt::LeftButton);
    QCOMPARE(counts(*form), (QStringList{"a=2", "c=1", "d=1"}));

    // So does a row whose last count was taken.
    select(*form, 1);
    // Row 1 is now c=1. Taking its last count removes the row. The second Ja answers the next
    // click, which again finds no row.
    m_platform.answers = {Answer::Yes, Answer::Yes};
    QTest::mouseClick(form->DelOneBtn, Qt::LeftButton);
    QCOMPARE(counts(*form), (QStringList{"a=2", "d=1"}));
    QVERIFY(selected().isEmpty());
    QTest::mouseClick(form->DelOneBtn, Qt::LeftButton);
    QCOMPARE(counts(*form), (QStringList{"a=2", "d=1"}));
}

// With no row selected, a Ja to "komplett entfernen" keeps all three rows. The autosave is deleted
// first to prove that the file is still written afterwards.
void MainFormTest::removals()
{
    auto form = makeForm();
    form->addplznow("a", 3);
    form->addplznow("b", 1);
    form->addplznow("c", 1);
    // Yes without a marked row removes nothing, but recomputes and saves.
    QFile::remove(autosavePath());
    m_platform.answers = {Answer::Yes};
    QTest::mouseClick(form->DelCompletePLZBtn, Qt::LeftButton);
    QCOMPARE(form->tally().size(), 3);
    QVERIFY(QFile::exists(autosavePath()));

    // a goes from 3 to 2 out of a total of 4, which gives 50.00.
    select(*form, 0);
    m_platform.answers = {Answer::Yes};
    QTest::mouseClick(form->DelOneBtn, Qt::LeftButton);
    QCOMPARE(counts(*form), (QStringList{"a=2", "b=1", "c=1"}));
    QCOMPARE(form->tally().row(0).Prozent, QStringLiteral("50.00"));

    select(*form, 1);
    // Abbrechen on the first click keeps b; Ja on the second removes it, and afterwards the
    // keyboard is back in PlzEd.
    m_platform.answers = {Answer::Cancel, Answer::Yes};
    QTest::mouseClick(form->DelCompletePLZBtn, Qt::LeftButton);
    QCOMPARE(form->tally().size(), 3);
    QTest::mouseClick(form->DelCompletePLZBtn, Qt::LeftButton);
    QCOMPARE(counts(*form), (QStringList{"a=2", "c=1"}));
    QCOMPARE(m_platform.questions.back().text,
             QStringLiteral("Wollen Sie die markierte PLZ komplett entfernen?"));
    QCOMPARE(m_platform.questions.back().title, QStringLiteral("Komplett entfernen?"));
    QCOMPARE(QApplication::focusWidget(), form->PlzEd);

    // Taking the last count of a row removes it.
    select(*form, 1);
    m_platform.answers = {Answer::Yes};
    QTest::mouseClick(form->DelOneBtn, Qt::LeftButton);
    QCOMPARE(counts(*form), QStringList{"a=2"});
    QCOMPARE(form->tally().row(0).Prozent, QStringLiteral("100.00"));
    QVERIFY(m_platform.messages.empty());
}

// The autosave is written before the form exists, so the form starts with a count of "abc". Taking
// one from it shows the exact message checked below and leaves the text unchanged.
void MainFormTest::removalOfNoWholeNumberShowsError()
{
    QDir().mkpath(m_dir.filePath("data/Quarnet/Brivola"));
    saveTallyFile(autosavePath(), {{"10115", "abc", "p", "", ""}});
    auto form = makeForm();
    select(*form, 0);
    m_platform.answers = {Answer::Yes};
    QTest::mouseClick(form->DelOneBtn, Qt::LeftButton);
    QCOMPARE(m_platform.messages.size(), std::size_t(1));
    QCOMPARE(m_platform.messages[0].text, QStringLiteral("''abc'' is not a valid integer value."));
    QCOMPARE(form->tally().row(0).Anzahl, QStringLiteral("abc"));
}

// Nein keeps the row and Ja empties the list. Both questions use the stop icon. The empty tally is
// autosaved as exactly four zero bytes.
void MainFormTest::clearAsksFirst()
{
    auto form = makeForm();
    form->addplznow("10115", 2);
    m_platform.answers = {Answer::No, Answer::Yes};
    QTest::mouseClick(form->BitBtn4, Qt::LeftButton);
    QCOMPARE(form->tally().size(), 1);
    QCOMPARE(m_platform.questions[0].text, QStringLiteral("Wollen Sie die Liste komplett leeren?"));
    QCOMPARE(m_platform.questions[0].title, QStringLiteral("Alles löschen?"));
    QCOMPARE(m_platform.questions[0].icon, Platform::Icon::Stop);
    QTest::mouseClick(form->BitBtn4, Qt::LeftButton);
    QCOMPARE(form->tally().size(), 0);
    QFile saved(autosavePath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray(4, '\0'));
}

// 2147483647 is the largest 32-bit count. Adding 3 to it leaves it there, and the one operation
// gives one "Höchstzahl erreicht" box that names the code.
void MainFormTest::countAtLimitIsReported()
{
    QDir().mkpath(m_dir.filePath("data/Quarnet/Brivola"));
    saveTallyFile(autosavePath(), {{"10115", "2147483647", "p", "", ""}});
    auto form = makeForm();
    // One operation shows the box once, however many entries it makes.
    form->addplznow("10115", 3);
    QCOMPARE(counts(*form), QStringList{"10115=2147483647"});
    QCOMPARE(m_platform.messages.size(), std::size_t(1));
    QVERIFY(m_platform.messages[0].text.contains("10115"));
    QCOMPARE(m_platform.messages[0].title, QStringLiteral("Höchstzahl erreicht"));
}

// The first entry creates the data folder. Replacing that folder with a plain file stops every
// later save, so Enter leaves the count at 1, keeps "10115" in the field and shows one message.
// Once the file is removed, the same Enter counts the code once and clears the field.
void MainFormTest::failedSaveKeepsTheCodeInTheField()
{
    auto form = makeForm();
    form->addplznow("10115", 1);
    // A file where the data folder should be: no save can succeed.
    QDir(m_dir.filePath("data")).removeRecursively();
    QFile blocker(m_dir.filePath("data"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    type(*form, "10115");
    QTest::keyClick(form->PlzEd, Qt::Key_Return);
    QCOMPARE(counts(*form), QStringList{"10115=1"});
    QCOMPARE(form->PlzEd->text(), QStringLiteral("10115"));
    QCOMPARE(m_platform.messages.size(), std::size_t(1));
    QVERIFY(m_platform.messages[0].text.endsWith("Die Eingabe wurde nicht gezählt."));
    // Once the cause is gone, Enter counts the code once.
    QVERIFY(QFile::remove(m_dir.filePath("data")));
    QTest::keyClick(form->PlzEd, Qt::Key_Return);
    QCOMPARE(counts(*form), QStringList{"10115=2"});
    QCOMPARE(form->PlzEd->text(), QString());
}

// Storing Google as the service before the form starts makes a plain click write temp1.htm into
// the data folder and open it. The settings file then holds the Map group.
void MainFormTest::mapButtonWritesAndOpensThePage()
{
    FormStorage::storeMapService(m_platform.executable, MapSettings::Service::Google);
    auto form = makeForm();
    form->addplznow("10115", 1);
    QTest::mouseClick(form->ShowMapsBtn, Qt::LeftButton);
    const QString page = m_dir.filePath("data/Quarnet/Brivola/temp1.htm");
    QCOMPARE(m_platform.openedUrls, QStringList{page});
    QVERIFY(QFile::exists(page));
    // The map group is in the settings file for the user to find.
    QSettings stored(FormStorage::settingsFile(m_platform.executable), QSettings::IniFormat);
    QCOMPARE(stored.value("Map/Host").toString(), QStringLiteral("maps.googleapis.com"));

    // A page that cannot be created: nothing opened, nothing said.
    QFile::remove(page);
    // A folder in place of the page makes writing it impossible. No second page is opened and no
    // message appears.
    QVERIFY(QDir().mkpath(page));
    QTest::mouseClick(form->ShowMapsBtn, Qt::LeftButton);
    QCOMPARE(m_platform.openedUrls.size(), 1);
    QVERIFY(m_platform.messages.empty());
}

// Until the user chooses, the button shows the map that works: the offline one without a key,
// the Google page with one. Its caption always names what a click shows.
void MainFormTest::mapButtonShowsWhatWorks_data()
{
    // key is a stored map key, chosen is a stored service (empty: none), and page is the file the
    // click is expected to open in the data folder. karte.htm belongs to the offline map and
    // temp1.htm to the Google one, as the caption check below pairs them.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("page");
    QTest::newRow("no key, no choice") << QString() << QString() << "karte.htm";
    QTest::newRow("key, no choice") << "AIza-Key" << QString() << "temp1.htm";
    QTest::newRow("no key, Google chosen") << QString() << "Google"
                                           << "temp1.htm";
    QTest::newRow("key, offline map chosen") << "AIza-Key"
                                             << "Offline"
                                             << "karte.htm";
}

// The caption follows the page a click opens. A plain click stores no service, so Map/Service
// stays as chosen (empty when none), while Map/Title is written as Brivola.
void MainFormTest::mapButtonShowsWhatWorks()
{
    QFETCH(QString, key);
    QFETCH(QString, chosen);
    QFETCH(QString, page);
    if (!key.isEmpty())
        FormStorage::storeMapKey(m_platform.executable, key);
    if (!chosen.isEmpty())
        FormStorage::storeMapService(m_platform.executable, chosen == u"Google"
                                                                ? MapSettings::Service::Google
                                                                : MapSettings::Service::Offline);
    auto form = makeForm();
    const bool offline = page == u"karte.htm";
    QCOMPARE(form->ShowMapsBtn->text(),
             offline ? QStringLiteral("Postleitzahlen auf der Karte ansehen")
                     : QStringLiteral("Postleitzahlen im Google Maps ansehen"));
    QVERIFY(form->ShowMapsBtn->toolTip().contains(QStringLiteral("rechten Maustaste")));
    form->addplznow("10115", 1);
    QTest::mouseClick(form->ShowMapsBtn, Qt::LeftButton);
    QCOMPARE(m_platform.openedUrls, QStringList{m_dir.filePath("data/Quarnet/Brivola/") + page});
    // Looking is no choice: the next start decides the same way.
    QSettings stored(FormStorage::settingsFile(m_platform.executable), QSettings::IniFormat);
    QCOMPARE(stored.value("Map/Service").toString(), chosen);
    QCOMPARE(stored.value("Map/Title").toString(), QStringLiteral("Brivola"));

    // A key given later turns the unchosen button to Google, caption and all.
    if (chosen.isEmpty() && key.isEmpty()) {
        // Menu entry 2 is "Google-Maps-Schlüssel…" (in order: Google Maps, Offline-Karte, key,
        // Kartentitel, Auswertung). The queued text answer becomes the key.
        m_platform.menuChoices = {2};
        m_platform.textAnswers = {QStringLiteral("AIza-Key")};
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                form->ShowMapsBtn->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form->ShowMapsBtn, &event);
        QCOMPARE(form->ShowMapsBtn->text(),
                 QStringLiteral("Postleitzahlen im Google Maps ansehen"));
    }
}

// A page that no browser could open is still written: the message says where it lies.
void MainFormTest::pageThatCannotBeOpenedIsReported()
{
    auto form = makeForm();
    form->addplznow("10115", 1);
    // With opening failing, each menu choice still writes its page. Choice 1 (offline, karte.htm)
    // gives the first message and choice 0 (Google, temp1.htm) the second. Each message names the
    // page in native separators.
    m_platform.openSucceeds = false;
    for (int choice : {1, 0}) {
        m_platform.menuChoices = {choice};
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                form->ShowMapsBtn->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form->ShowMapsBtn, &event);
        const QString page = m_dir.filePath(choice == 1 ? "data/Quarnet/Brivola/karte.htm"
                                                        : "data/Quarnet/Brivola/temp1.htm");
        QVERIFY(QFile::exists(page));
        QCOMPARE(m_platform.messages.size(), std::size_t(choice == 1 ? 1 : 2));
        const auto &shown = m_platform.messages.back();
        QCOMPARE(shown.text,
                 QStringLiteral("Die Karte wurde gespeichert, konnte aber nicht im Browser "
                                "geöffnet werden. Sie können sie von Hand öffnen:\n") +
                     QDir::toNativeSeparators(page));
        QCOMPARE(shown.title, QStringLiteral("Karte"));
    }
    // Opened as it should be, nothing is said.
    m_platform.openSucceeds = true;
    // When opening works again, a plain click adds no message, so the count stays at 2.
    QTest::mouseClick(form->ShowMapsBtn, Qt::LeftButton);
    QCOMPARE(m_platform.messages.size(), std::size_t(2));
}

// Both forms build on the same fake platform, so menus and openedUrls collect across the simulated
// restart.
void MainFormTest::mapButtonMenuChoosesTheService()
{
    const auto rightClick = [](TMainForm &form) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                form.ShowMapsBtn->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form.ShowMapsBtn, &event);
    };
    const QString folder = m_dir.filePath("data/Quarnet/Brivola/");
    {
        auto form = makeForm();
        form->addplznow("10115", 2);
        // -1 stands for a menu closed without a choice. The second right click, answered with 1,
        // opens the offline map.
        m_platform.menuChoices = {-1, 1};
        rightClick(*form); // closed: nothing happens
        QVERIFY(m_platform.openedUrls.isEmpty());
        rightClick(*form);
        QCOMPARE(m_platform.menus.size(), std::size_t(2));
        QCOMPARE(m_platform.menus[0].first,
                 (QStringList{"Google Maps", "Offline-Karte", "Google-Maps-Schlüssel…",
                              "Kartentitel…", "Auswertung…"}));
        // The menu marks entry 1, the offline map, because without a key and without a choice the
        // offline map is what a click shows.
        QCOMPARE(m_platform.menus[0].second, 1); // no key, no choice: the offline map
        QCOMPARE(m_platform.openedUrls, QStringList{folder + "karte.htm"});
        QVERIFY(QFile(folder + "karte.htm").size() > 0);
        QVERIFY(!QFile::exists(folder + "temp1.htm"));
    }
    {
        // After a restart the plain click shows the offline map, and the menu marks it.
        auto form = makeForm();
        QTest::mouseClick(form->ShowMapsBtn, Qt::LeftButton);
        QCOMPARE(m_platform.openedUrls.last(), folder + "karte.htm");
        m_platform.menuChoices = {0};
        rightClick(*form);
        QCOMPARE(m_platform.menus.back().second, 1);
        QCOMPARE(m_platform.openedUrls.last(), folder + "temp1.htm");
        QTest::mouseClick(form->ShowMapsBtn, Qt::LeftButton);
        QCOMPARE(m_platform.openedUrls.last(), folder + "temp1.htm");
    }
    QSettings settings(FormStorage::settingsFile(m_platform.executable), QSettings::IniFormat);
    QCOMPARE(settings.value("Map/Service").toString(), QStringLiteral("Google"));
}

// Each call chooses menu entry 2, optionally queues a text answer, and returns the key read back
// from the settings.
void MainFormTest::mapKeyIsEditedByItsRules()
{
    auto form = makeForm();
    const auto editKey = [&](std::optional<QString> answer) {
        m_platform.menuChoices = {2};
        if (answer)
            m_platform.textAnswers = {*answer};
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                form->ShowMapsBtn->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form->ShowMapsBtn, &event);
        return FormStorage::mapSettings(m_platform.executable).apiKey;
    };
    // Surrounding blanks are trimmed and no message is shown.
    QCOMPARE(editKey(QStringLiteral(" AIza-Key_09 ")), QStringLiteral("AIza-Key_09"));
    QCOMPARE(m_platform.textQuestions.back().title, QStringLiteral("Google-Maps-Schlüssel"));
    QVERIFY(m_platform.messages.empty());
    // A key that would change the script address is refused, and the old one stays.
    QCOMPARE(editKey(QStringLiteral("x&callback=evil")), QStringLiteral("AIza-Key_09"));
    QCOMPARE(m_platform.messages.size(), std::size_t(1));
    // The dialog shows the stored key; Cancel keeps it, an empty answer removes it.
    QCOMPARE(editKey(std::nullopt), QStringLiteral("AIza-Key_09"));
    QVERIFY(m_platform.textQuestions.back().text.endsWith(u"|AIza-Key_09"));
    QCOMPARE(editKey(QString()), QString());
    QVERIFY(m_platform.openedUrls.isEmpty());
}

// The title comes from the map button's menu, the Standort from the settings the Auswertung
// keeps; both reach the offline map.
void MainFormTest::offlineMapTitleAndStandortFromTheSettings()
{
    // The same three country files as in coordinatesFromCountryFile. Their tab-separated lines
    // carry a place name, latitude, longitude and the codes, and the Standort lookup below depends
    // on them.
    QDir().mkpath(m_dir.filePath("program"));
    for (const auto &[name, bytes] :
         {std::pair{"de.txt", "1\tBE\tBerlin\tBerlin\t52.5323\t13.3846\tBerlin\t10115,10117\n"},
          std::pair{"at.txt", "1\tW\tWien\tWien\t48.2064\t16.3707\tWien\t1010\n"},
          std::pair{"ch.txt", "1\tVD\tLausanne\tLausanne\t46.5160\t6.6328\tVaud\t1010\n"}}) {
        QFile file(m_dir.filePath(QStringLiteral("program/") + QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    auto form = makeForm();
    form->addplznow("10115", 3);
    // Menu entry 3 is "Kartentitel…". The title comes back from the settings, not from the form.
    const auto editTitle = [&](std::optional<QString> answer) {
        m_platform.menuChoices = {3};
        if (answer)
            m_platform.textAnswers = {*answer};
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                form->ShowMapsBtn->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form->ShowMapsBtn, &event);
        return FormStorage::mapSettings(m_platform.executable).title;
    };
    // No key and no choice are stored, so the plain click writes karte.htm, the offline page. The
    // lambda returns its text, or empty text if the page cannot be read.
    const auto map = [&] {
        QTest::mouseClick(form->ShowMapsBtn, Qt::LeftButton);
        QFile page(m_dir.filePath("data/Quarnet/Brivola/karte.htm"));
        return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
    };
    // Blanks and tabs are squeezed: "  Museum \t Nord " becomes "Museum Nord". An answer of only a
    // blank brings back the default title, Brivola.
    QCOMPARE(editTitle(QStringLiteral("  Museum \t Nord ")), QStringLiteral("Museum Nord"));
    QCOMPARE(m_platform.textQuestions.back().title, QStringLiteral("Kartentitel"));
    QVERIFY(m_platform.textQuestions.back().text.endsWith(u"|Brivola"));
    QVERIFY(m_platform.openedUrls.isEmpty()); // choosing a title shows no map
    QVERIFY(map().contains(u">Museum Nord – "));
    QCOMPARE(editTitle(std::nullopt), QStringLiteral("Museum Nord")); // Cancel keeps it
    QCOMPARE(editTitle(QStringLiteral(" ")), QStringLiteral("Brivola"));

    // No Standort, one of each country, one that no country file knows.
    QSettings settings(FormStorage::settingsFile(m_platform.executable), QSettings::IniFormat);
    QVERIFY(!map().contains(u"id=\"standort\""));
    // The code 1010 exists in both the at and ch files, so StandortLand decides the place: AT
    // gives "1010 Wien" and CH gives "1010 Lausanne". XX matches no file and gives no Standort
    // element; its empty expected string makes *expected zero. sync writes each pair to the
    // settings file before the map is made.
    for (const auto &[land, expected] :
         {std::pair{"AT", "1010 Wien"}, std::pair{"CH", "1010 Lausanne"}, std::pair{"XX", ""}}) {
        settings.setValue("Auswertung/Standort", "1010");
        settings.setValue("Auswertung/StandortLand", land);
        settings.sync();
        const QString page = map();
        QCOMPARE(page.contains(u"id=\"standort\""), *expected != 0);
        if (*expected)
            QVERIFY(
                page.contains(QStringLiteral("data-name=\"%1\"").arg(QString::fromUtf8(expected))));
    }
    // 99999 is not in de.txt, so even a known country yields no Standort.
    settings.setValue("Auswertung/Standort", "99999");
    settings.setValue("Auswertung/StandortLand", "DE");
    settings.sync();
    QVERIFY(!map().contains(u"id=\"standort\""));
}

// The first form is destroyed at the end of its scope. The second form starts from the autosave
// and lists the higher count first.
void MainFormTest::tallyComesBackAtStart()
{
    {
        auto form = makeForm();
        form->addplznow("10115", 2);
        form->addplznow("20095", 3);
    }
    auto form = makeForm();
    QCOMPARE(counts(*form), (QStringList{"20095=3", "10115=2"}));
}

// BitBtn3 saves 10115=2 to chosen.plz. 20095=5 is then added, and the autosave bytes are taken as
// a baseline.
void MainFormTest::dataButtonsSaveAndOpen()
{
    auto form = makeForm();
    form->addplznow("10115", 2);
    const QString chosen = m_dir.filePath("chosen.plz");
    m_platform.chosenFiles = {chosen};
    QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
    form->addplznow("20095", 5);
    const QByteArray autosaved = [this] {
        QFile file(autosavePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Cancelling the open changes nothing; opening replaces the table and saves it, as every
    // change is saved. The tally changed since it was saved: "Nein" to saving it first.
    m_platform.chosenFiles = {QString(), chosen};
    m_platform.answers = {Answer::No, Answer::No};
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    QCOMPARE(form->tally().size(), 2);
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    QCOMPARE(counts(*form), QStringList{"10115=2"});
    QVERIFY(contentOf(autosavePath()) != autosaved);
    QCOMPARE(openedRows(autosavePath()), form->tally().rows());
    QVERIFY(m_platform.messages.empty());
}

// Two bytes are too few for a tally file. The form is built without being shown, and its single
// entry writes the autosave anew.
void MainFormTest::damagedAutosaveIsReportedAtStart()
{
    QDir().mkpath(m_dir.filePath("data/Quarnet/Brivola"));
    QFile file(autosavePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x05\x00", 2);
    file.close();
    {
        TMainForm form(m_platform);
        form.addplznow("10115", 1);
    }
    // One message, in German, says why and what was read.
    QCOMPARE(m_platform.messages.size(), std::size_t(1));
    QCOMPARE(m_platform.messages[0].title, QStringLiteral("Brivola"));
    const QString text = m_platform.messages[0].text;
    QVERIFY2(text.startsWith("Die Datei mit dem Stand der letzten Sitzung ist beschädigt: sie ist "
                             "mit 2 Bytes zu kurz für eine PLZ-Datei. Keine Zeile ist lesbar. "),
             qPrintable(text));
    // The damaged file was kept, unchanged, before the entry wrote the save file anew; the
    // message says where.
    const QStringList kept =
        QDir(m_dir.filePath("data/Quarnet/Brivola")).entryList({"plzsave2.dat.beschädigt-*"});
    // The damaged copy is kept next to the save as plzsave2.dat.beschädigt-<suffix>, with its two
    // bytes unchanged, and the message names it.
    QCOMPARE(kept.size(), 1);
    QVERIFY(text.contains(kept[0]));
    QFile copy(m_dir.filePath("data/Quarnet/Brivola/") + kept[0]);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("\x05\x00", 2));
}

// A save file that cannot be read: the start names it and why, and the user chooses to set it
// aside and start anew, to quit, or only to look (every change refused).
void MainFormTest::unreadableAutosaveAsksAtStart_data()
{
    // Ja sets the file aside, Nein quits, and Abbrechen only looks.
    QTest::addColumn<Answer>("answer");
    QTest::newRow("set aside") << Answer::Yes;
    QTest::newRow("quit") << Answer::No;
    QTest::newRow("only look") << Answer::Cancel;
}

void MainFormTest::unreadableAutosaveAsksAtStart()
{
    QFETCH(Answer, answer);
    // A folder at the autosave path cannot be read as a file, which triggers the start question.
    QVERIFY(QDir().mkpath(autosavePath())); // a folder where the file should be
    m_platform.answers = {answer};
    auto form = makeForm();
    QCOMPARE(m_platform.questions.size(), std::size_t(1));
    const QString question = m_platform.questions[0].text;
    QVERIFY2(question.startsWith("Die Datei " + autosavePath() +
                                 " mit der Zählung der letzten "
                                 "Sitzung konnte nicht gelesen werden ("),
             qPrintable(question));
    QVERIFY2(question.contains("Ja: die Datei unter einem neuen Namen beiseitelegen"),
             qPrintable(question));
    // Only Nein asks the program to quit; the test ends there.
    QCOMPARE(form->quitRequested(), answer == Answer::No);
    if (answer == Answer::No)
        return;

    // Messages are cleared so that only the messages from the entry below are counted.
    m_platform.messages.clear();
    type(*form, "10115");
    QTest::keyClick(form->PlzEd, Qt::Key_Return);
    // After Ja the folder was moved aside as plzsave2.dat.unlesbar-<suffix> and the entry writes a
    // real file. After Abbrechen the folder stays, the entry is refused and a message names the
    // path.
    if (answer == Answer::Yes) {
        QVERIFY(QFileInfo(autosavePath()).isFile());
        QCOMPARE(counts(*form), QStringList{"10115=1"});
        const QStringList aside =
            QDir(m_dir.filePath("data/Quarnet/Brivola")).entryList({"plzsave2.dat.unlesbar-*"});
        QCOMPARE(aside.size(), 1);
        QVERIFY(m_platform.messages.empty());
    } else {
        QVERIFY(QFileInfo(autosavePath()).isDir());
        QCOMPARE(counts(*form), QStringList());
        QCOMPARE(m_platform.messages.size(), std::size_t(1));
        QVERIFY2(m_platform.messages[0].text.contains(autosavePath()) &&
                     m_platform.messages[0].text.contains("nicht gezählt"),
                 qPrintable(m_platform.messages[0].text));
    }
}

// "Daten öffnen..." of a file that breaks off replaces nothing unless the user takes the rows
// that could be read.
void MainFormTest::damagedOpenAsksFirst_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("counts");
    QTest::newRow("keep the tally") << Answer::No << QStringList{"20095=3"};
    QTest::newRow("open the readable rows") << Answer::Yes << QStringList{"10115=2"};
}

// The local counts column shadows the counts() helper, so the helper is called as ::counts below.
void MainFormTest::damagedOpenAsksFirst()
{
    QFETCH(Answer, answer);
    QFETCH(QStringList, counts);
    const QString chosen = m_dir.filePath("chosen.plz");
    saveTallyFile(chosen, {{"10115", "2", "", "", ""}, {"30000", "1", "", "", ""}});
    // Cutting the last three bytes makes the file end inside its second row, the row of 30000.
    // Only the 10115 row stays readable.
    QFile::resize(chosen, QFileInfo(chosen).size() - 3);
    auto form = makeForm();
    form->addplznow("20095", 3);
    const QByteArray autosaved = contentOf(autosavePath());
    m_platform.chosenFiles = {chosen};
    // Nein to saving the unsaved tally first, then the answer about the damaged file.
    m_platform.answers = {Answer::No, answer};
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    QCOMPARE(m_platform.questions.size(), std::size_t(2));
    QCOMPARE(m_platform.questions[1].text,
             "Die Datei " + chosen +
                 " ist beschädigt: sie endet mitten in Zeile 2 von 2. Lesbar ist nur die erste "
                 "Zeile; die Zählung wurde nicht ersetzt.\n\nNur die lesbaren Zeilen öffnen?");
    QCOMPARE(::counts(*form), counts);
    QVERIFY(m_platform.messages.empty());
    // The readable rows are saved as every change is; kept, the tally's file stays as it was.
    QCOMPARE(openedRows(autosavePath()), form->tally().rows());
    // With Nein the autosave bytes are exactly the ones taken before the open.
    if (answer == Answer::No)
        QCOMPARE(contentOf(autosavePath()), autosaved);
    // Opening the readable rows is one step that Strg+Z takes back, and that is saved too.
    if (answer == Answer::Yes) {
        // Strg+Z undoes the whole open in one step, back to 20095=3, and the undo is autosaved
        // too.
        QTest::keyClick(form->PlzEd, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(::counts(*form), QStringList{"20095=3"});
        QCOMPARE(openedRows(autosavePath()), form->tally().rows());
    }
}

// A lock that cannot be written: the tally is shown, the user is told that and why changes
// cannot be saved, each change is refused, and saving elsewhere works.
void MainFormTest::unsavableStartSaysWhy()
{
    // A valid autosave lets the form start with 10115=2. refuseChanges then puts it into the state
    // where every change is refused.
    QVERIFY(QDir().mkpath(m_dir.filePath("data/Quarnet/Brivola")));
    saveTallyFile(autosavePath(), {{"10115", "2", "100.00", "", ""}});
    auto form = makeForm();
    // The reason is shown after "Änderungen können zurzeit nicht gespeichert werden: " and ends
    // with a full stop added to it.
    form->refuseChanges("Im Datenordner /x kann nicht geschrieben werden (Disk full)");
    QCOMPARE(m_platform.messages.size(), std::size_t(1));
    QVERIFY2(m_platform.messages[0].text.startsWith(
                 "Änderungen können zurzeit nicht gespeichert werden: Im Datenordner /x kann "
                 "nicht geschrieben werden (Disk full).\n\nDie Zählung wird angezeigt"),
             qPrintable(m_platform.messages[0].text));
    QCOMPARE(counts(*form), QStringList{"10115=2"});
    type(*form, "10115");
    QTest::keyClick(form->PlzEd, Qt::Key_Return);
    QCOMPARE(m_platform.messages.size(), std::size_t(2));
    QVERIFY2(m_platform.messages[1].text.contains("Disk full") &&
                 m_platform.messages[1].text.contains("nicht gezählt"),
             qPrintable(m_platform.messages[1].text));
    QCOMPARE(counts(*form), QStringList{"10115=2"});
    // Saving to a chosen file still works in this state and adds no message.
    m_platform.chosenFiles = {m_dir.filePath("elsewhere.plz")};
    QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
    QCOMPARE(openedRows(m_dir.filePath("elsewhere.plz")), form->tally().rows());
    QCOMPARE(m_platform.messages.size(), std::size_t(2));
}

// Each country file is written into the program folder, one line with the place, latitude,
// longitude and codes.
void MainFormTest::coordinatesFromCountryFile()
{
    QDir().mkpath(m_dir.filePath("program"));
    const auto writeCountry = [this](const char *name, const QByteArray &bytes) {
        QFile file(m_dir.filePath(QStringLiteral("program/") + QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    writeCountry("de.txt", "1\tBE\tBerlin\tBerlin\t52.5323\t13.3846\tBerlin\t10115,10117\n");
    writeCountry("at.txt", "1\tW\tWien\tWien\t48.2064\t16.3707\tWien\t1010\n");
    writeCountry("ch.txt", "1\tVD\tLausanne\tLausanne\t46.5160\t6.6328\tVaud\t1010\n");
    auto form = makeForm();
    form->addplznow("10115", 1);
    form->addplznow("10117", 1);
    // 10115 and 10117 stand on the same line of de.txt and end up in one row, 10115,10117=2, with
    // that line's latitude.
    QCOMPARE(counts(*form), QStringList{"10115,10117=2"});
    QCOMPARE(form->tally().row(0).Lat, QStringLiteral("52.5323"));

    // A choice in the country list reloads at once.
    form->LandCombo->setFocus();
    // Key Down moves to index 1 and reloads the coordinates at once, so 1010 gets the Wien
    // latitude 48.2064.
    QTest::keyClick(form->LandCombo, Qt::Key_Down);
    QCOMPARE(form->LandCombo->currentIndex(), 1);
    form->addplznow("1010", 1);
    QCOMPARE(form->tally().row(1).Lat, QStringLiteral("48.2064"));
    // The Swiss 1010 lies at Lausanne, far from the Austrian one: a row of its own.
    QTest::keyClick(form->LandCombo, Qt::Key_Down);
    // A second Down moves to index 2. The leading blanks of "  1010" are dropped, yet the Swiss
    // code at 46.5160 gets a row of its own, and the Austrian row keeps index 1.
    form->addplznow("  1010", 1);
    QCOMPARE(counts(*form), (QStringList{"10115,10117=2", "1010=1", "1010=1"}));
    QCOMPARE(form->tally().row(1).Lat, QStringLiteral("48.2064"));
    QCOMPARE(form->tally().row(2).Lat, QStringLiteral("46.5160"));
}

// close() on the first form writes the country index, position and size; the second form restores
// them. The index is stored as the text "2".
void MainFormTest::settingsRoundTrip()
{
    {
        auto form = makeForm();
        form->LandCombo->setCurrentIndex(2);
        form->move(40, 50);
        form->resize(700, 500);
        form->close();
    }
    auto form = makeForm();
    QCOMPARE(form->LandCombo->currentText(), QStringLiteral("Schweiz"));
    QCOMPARE(form->size(), QSize(700, 500));
    QCOMPARE(form->pos(), QPoint(40, 50));
    QSettings stored(FormStorage::settingsFile(m_platform.executable), QSettings::IniFormat);
    QCOMPARE(stored.value("TMainForm/LandCombo_ItemIndex").toString(), QStringLiteral("2"));
    // The file was made for the user alone; once made, it keeps whatever mode it is given.
    const QString file = FormStorage::settingsFile(m_platform.executable);
    // The User flags are masked out, so only the owner, group and other bits are compared.
    const auto userFlags = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    QCOMPARE(QFile::permissions(file) & ~userFlags, QFile::ReadOwner | QFile::WriteOwner);
    const auto shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    // After the mode is widened to group-readable, another write must keep that mode.
    QVERIFY(QFile::setPermissions(file, shared));
    form->resize(710, 500); // something to write
    form->close();
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("TMainForm/Width").toString(), "710");
    QCOMPARE(QFile::permissions(file) & ~userFlags, shared);
}

// "zwei" is no number and gives 0. "7" lies past the list and "-1" is negative; both select
// nothing (-1). "$1" is read as hexadecimal 1.
void MainFormTest::storedIndexEdgeCases_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::newRow("no whole number restores 0") << "zwei" << 0;
    QTest::newRow("outside the list selects none") << "7" << -1;
    QTest::newRow("negative selects none") << "-1" << -1;
    QTest::newRow("hex") << "$1" << 1;
}

void MainFormTest::storedIndexEdgeCases()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    {
        QSettings settings(FormStorage::settingsFile(m_platform.executable), QSettings::IniFormat);
        settings.setValue("TMainForm/LandCombo_ItemIndex", stored);
    }
    auto form = makeForm();
    QCOMPARE(form->LandCombo->currentIndex(), index);
    // With no country selected, codes get no coordinates and nothing fails.
    form->addplznow("10115", 1);
    QCOMPARE(form->tally().row(0).Lat, QString());
    QVERIFY(m_platform.messages.empty());
}

// A form that is built and closed without being shown writes no settings file.
void MainFormTest::nothingSavedBeforeRestore()
{
    {
        TMainForm form(m_platform);
        form.close();
    }
    QVERIFY(!QFile::exists(FormStorage::settingsFile(m_platform.executable)));
}

void MainFormTest::unwritableSettingsAreReported()
{
    // A folder where the settings file should be: it can be neither read nor written.
    const QString file = FormStorage::settingsFile(m_platform.executable);
    // init removes the settings file with QFile::remove, which cannot remove a folder. The folder
    // is therefore removed here, before the checks, so that a failing check cannot leave it behind
    // for later tests.
    QVERIFY(QDir().mkpath(file));
    auto form = makeForm();
    form->close();
    QDir(file).removeRecursively();
    QVERIFY(!m_platform.messages.empty());
    QVERIFY(m_platform.messages.back().text.startsWith("Die Einstellungen konnten nicht"));
    QCOMPARE(m_platform.messages.back().title, QStringLiteral("Brivola"));
}

void MainFormTest::junkSettingsAreWrittenAnew()
{
    const QString path = FormStorage::settingsFile(m_platform.executable);
    QDir().mkpath(QFileInfo(path).path());
    QFile junk(path);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The fixed seed 7 gives the same 4000 junk bytes on every run.
    QRandomGenerator random(7);
    for (int i = 0; i < 4000; ++i)
        junk.putChar(char(random.bounded(256)));
    junk.close();
    {
        auto form = makeForm();
        form->LandCombo->setCurrentIndex(1);
        form->close();
    }
    // Junk may be reported when it is read, but the file is written at the end without a word.
    for (const FakePlatform::Shown &message : m_platform.messages)
        QVERIFY2(!message.text.contains("konnten nicht"), qPrintable(message.text));
    QSettings stored(path, QSettings::IniFormat);
    QCOMPARE(stored.value("TMainForm/LandCombo_ItemIndex").toString(), QStringLiteral("1"));
}

void MainFormTest::storedPlacementIsMadeVisible_data()
{
    // The five values are stored as the TMainForm keys Left, Top, Width, Height and State before
    // the form starts.
    QTest::addColumn<QStringList>("stored"); // Left, Top, Width, Height, State
    QTest::newRow("largest numbers")
        << QStringList{"2147483647", "2147483647", "2147483647", "2147483647", "Normal"};
    QTest::newRow("far to the upper left") << QStringList{"-5000", "-5000", "725", "457", "Normal"};
    QTest::newRow("far to the lower right") << QStringList{"5000", "5000", "725", "457", "Normal"};
    QTest::newRow("minimised") << QStringList{"10", "10", "725", "457", "Minimized"};
}

void MainFormTest::storedPlacementIsMadeVisible()
{
    QFETCH(QStringList, stored);
    const QStringList keys{"Left", "Top", "Width", "Height", "State"};
    {
        QSettings settings(FormStorage::settingsFile(m_platform.executable), QSettings::IniFormat);
        for (int i = 0; i < keys.size(); ++i)
            settings.setValue("TMainForm/" + keys[i], stored[i]);
    }
    // Each stored placement must give a normal window inside the available area of the primary
    // screen, and that same placement must be saved at exit.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        auto form = makeForm();
        QVERIFY(!form->isMinimized());
        QVERIFY(screen.contains(QRect(form->pos(), form->size())));
        form->close();
    }
    // What is saved at exit is the placement the window had.
    QSettings settings(FormStorage::settingsFile(m_platform.executable), QSettings::IniFormat);
    const QRect saved(
        settings.value("TMainForm/Left").toInt(), settings.value("TMainForm/Top").toInt(),
        settings.value("TMainForm/Width").toInt(), settings.value("TMainForm/Height").toInt());
    QVERIFY(screen.contains(saved));
    QCOMPARE(settings.value("TMainForm/State").toString(), QStringLiteral("Normal"));
}

void MainFormTest::localeChangeSwitchesSeparator()
{
    auto form = makeForm();
    form->addplznow("10115", 1);
    QCOMPARE(form->tally().row(0).Prozent, QStringLiteral("100.00"));
    // After the locale change, the fake platform's separator is a comma. 20095=2 out of a total of
    // 3 gives 66.67 percent, shown as "66,67" for row 0.
    m_platform.separator = QStringLiteral(",");
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(form.get(), &change);
    form->addplznow("20095", 2);
    QCOMPARE(form->tally().row(0).Prozent, QStringLiteral("66,67"));
}

// QTEST_MAIN creates the QApplication and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainFormTest)
#include "tst_mainform.moc"
