// The window for an operator who types without looking: typing reaches the field wherever the
// focus is, the field's own redo keys, the list's place columns and its find field, and the line
// after a file action.
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/FormStorage.h"
#include "app/MainUnit.h"
#include "support/CountryFixtures.h"
#include "support/FakePlatform.h"
#include "support/FormCounts.h"
#include "tally/TallyTable.h"

using Answer = Platform::Answer;

// Each test builds its own TMainForm on m_platform, whose folder is the temporary directory.
// m_platform.answers is set before an action that may ask a question, and the recorded questions
// and messages show what the window asked or said. Test data are passed to the slots through
// QFETCH under the column names of their _data slots.
class CounterWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typingReachesTheField_data();
    void typingReachesTheField();
    void listKeepsItsOwnKeys();
    void redoKeysActOnTheFieldWithText_data();
    void redoKeysActOnTheFieldWithText();
    void placeColumnsNameEachRowsPlace_data();
    void placeColumnsNameEachRowsPlace();
    void findMarksTheFirstMatchingRow_data();
    void findMarksTheFirstMatchingRow();
    void findGoesOnAndEscClosesOnlyTheFind();
    void fileActionsAreSaid_data();
    void fileActionsAreSaid();

private:
    std::unique_ptr<TMainForm> makeActiveForm();
    void enter(TMainForm &form, const QString &code, int country = 0);
    // Types as a keyboard does: each key to whichever widget has the focus then.
    static void typeKeys(const QString &text);
    static QString placeText(TMainForm &form, int row, int column);
    static QString selectedCode(TMainForm &form);

    QTemporaryDir m_dir;
    FakePlatform m_platform;
};

// init runs before every test function and every data row. Removing the settings file, whose path
// comes from the executable path, lets each form start from its defaults rather than from what the
// last test stored. The country fixtures are written under program/, where the form loads its
// country files from.
void CounterWindowTest::init()
{
    QVERIFY(m_dir.isValid());
    m_platform = FakePlatform::inFolder(m_dir.path());
    QFile::remove(FormStorage::settingsFile(m_platform.executable));
    QVERIFY(writeCountryFixtures(m_dir.filePath("program/")));
}

// The data folder holds the autosave, so removing it keeps one test's tally out of the next.
// questions and messages are cleared because tests compare their sizes. answers is left alone, and
// each test sets it before it is used.
void CounterWindowTest::cleanup()
{
    QDir(m_dir.filePath("data")).removeRecursively();
    m_platform.questions.clear();
    m_platform.messages.clear();
}

// QVERIFY expands to a plain return, which does not compile in a function that returns a value, so
// a window that fails to become active is only warned about. Every test that relies on it then
// checks the focus or the counts.
std::unique_ptr<TMainForm> CounterWindowTest::makeActiveForm()
{
    auto form = std::make_unique<TMainForm>(m_platform);
    form->show();
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the window did not become active");
    return form;
}

// country defaults to 0, so a call without it switches back to the first country if another one
// was chosen before. The combo and the handler are touched only when the index differs, so the
// country's file is not reloaded on every entry.
void CounterWindowTest::enter(TMainForm &form, const QString &code, int country)
{
    if (form.LandCombo->currentIndex() != country) {
        // As the user's choice does: the country's file is loaded at once.
        form.LandCombo->setCurrentIndex(country);
        form.LandComboChange();
    }
    // The code is put into the field whole and committed by Enter on the field, which is the
    // window's own path for counting an entry. Typing the code key by key is what typeKeys does
    // instead.
    form.PlzEd->setText(code);
    QTest::keyClick(form.PlzEd, Qt::Key_Return);
}

// Each event carries only text, with Key_unknown, so the window has to react to the typed
// character and not to a key code. A failed QVERIFY here returns only from typeKeys: the test is
// marked failed, but the caller goes on.
void CounterWindowTest::typeKeys(const QString &text)
{
    for (const QChar character : text) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::sendKeyEvent(QTest::Click, focused, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    }
}

// Reads the display text of the list's model, not of the tally. Columns 5 and 6 are the place
// columns that only the list has.
QString CounterWindowTest::placeText(TMainForm &form, int row, int column)
{
    return form.ListView1->model()->index(row, column).data().toString();
}

// selectedRows() defaults to column 0, which holds the code. Both no marked row and several marked
// rows give an empty string, so an expected "" covers both cases.
QString CounterWindowTest::selectedCode(TMainForm &form)
{
    const QModelIndexList rows = form.ListView1->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().data().toString() : QString();
}

// Each row names, by objectName, the widget that holds the focus when the code is typed.
void CounterWindowTest::typingReachesTheField_data()
{
    QTest::addColumn<QString>("focused");
    QTest::newRow("a row clicked in the list") << "ListView1";
    QTest::newRow("a button clicked") << "BitBtn4";
    QTest::newRow("a button the Tab key reached") << "CSVExportBtn";
    QTest::newRow("the closed country list") << "LandCombo";
}

// A code typed after a click elsewhere is counted, not lost to the list's type-ahead.
void CounterWindowTest::typingReachesTheField()
{
    QFETCH(QString, focused);
    auto form = makeActiveForm();
    enter(*form, "50667");
    enter(*form, "50667");
    enter(*form, "10115");
    // 50667 was entered twice and 10115 once, so the list has two rows.
    QCOMPARE(counts(*form), (QStringList{"50667=2", "10115=1"}));
    m_platform.answers = {Answer::No};
    if (focused == "ListView1") {
        // Row 0 holds 50667, the code with the higher count. Clicking its centre puts the list in
        // the state it has after a real mouse click, current row and selection included, before
        // the focus is set.
        const QRect koeln = form->ListView1->visualRect(form->ListView1->model()->index(0, 0));
        QTest::mouseClick(form->ListView1->viewport(), Qt::LeftButton, {}, koeln.center());
    }
    QWidget *widget = form->findChild<QWidget *>(focused);
    QVERIFY(widget);
    widget->setFocus();
    QCOMPARE(QApplication::focusWidget(), widget);

    // The first digit has to move the focus to PlzEd, and the rest has to follow it there.
    // Otherwise the list's type-ahead or the focused button would take the keys.
    typeKeys("10115");
    QCOMPARE(QApplication::focusWidget(), form->PlzEd);
    QCOMPARE(form->PlzEd->text(), QStringLiteral("10115"));
    // Enter goes to whatever has the focus, which must now be the field. That is how the tally
    // reaches 10115=2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(counts(*form), (QStringList{"50667=2", "10115=2"}));
    QCOMPARE(form->PlzEd->text(), QString());
    // No button was pressed and no country chosen on the way.
    QVERIFY(m_platform.questions.empty());
    QCOMPARE(form->LandCombo->currentIndex(), 0);
}

// Arrows and the window's keys stay the list's.
void CounterWindowTest::listKeepsItsOwnKeys()
{
    auto form = makeActiveForm();
    enter(*form, "50667");
    enter(*form, "50667");
    enter(*form, "10115");
    form->ListView1->setFocus();
    // Row 0 is 50667. Down has to move the current row to 10115 and keep the focus in the list,
    // not send it to the field as the digits do.
    form->ListView1->setCurrentIndex(form->ListView1->model()->index(0, 0));
    QTest::keyClick(form->ListView1, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), form->ListView1);
    QCOMPARE(selectedCode(*form), QStringLiteral("10115"));
    // Esc: the question of the first cancel button, on the marked row.
    m_platform.answers = {Answer::Yes};
    // With Yes queued, Esc asks exactly one question and removes the marked 10115 row, which
    // leaves only 50667=2.
    QTest::keyClick(form->ListView1, Qt::Key_Escape);
    QCOMPARE(m_platform.questions.size(), std::size_t(1));
    QCOMPARE(counts(*form), QStringList{"50667=2"});
    // Strg+2 chooses a country from the list too.
    form->ListView1->setFocus();
    // Ctrl+2 selects combo index 1 even while the list holds the focus.
    QTest::keyClick(form->ListView1, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(form->LandCombo->currentIndex(), 1);
}

void CounterWindowTest::redoKeysActOnTheFieldWithText_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key");
    QTest::newRow("Strg+Y") << int(Qt::ControlModifier) << int(Qt::Key_Y);
    QTest::newRow("Strg+Umschalt+Z")
        << int(Qt::ControlModifier | Qt::ShiftModifier) << int(Qt::Key_Z);
}

void CounterWindowTest::redoKeysActOnTheFieldWithText()
{
    QFETCH(int, modifiers);
    QFETCH(int, key);
    auto form = makeActiveForm();
    form->PlzEd->setFocus();
    enter(*form, "50667");
    enter(*form, "10115");
    QTest::keyClick(form->PlzEd, Qt::Key_Z, Qt::ControlModifier); // the tally: 10115 back
    QCOMPARE(counts(*form), QStringList{"50667=1"});

    // The field now has text, so Ctrl+Z belongs to the field. "34" then Backspace leaves "3", and
    // Ctrl+Z brings back "34" without touching the tally.
    QTest::keyClicks(form->PlzEd, "34");
    QTest::keyClick(form->PlzEd, Qt::Key_Backspace);
    QTest::keyClick(form->PlzEd, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->PlzEd->text(), QStringLiteral("34"));
    // The redo key takes the field back to "3". The tally keeps 50667=1 only.
    QTest::keyClick(form->PlzEd, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The field's redo; the entry taken back stays taken back.
    QCOMPARE(form->PlzEd->text(), QStringLiteral("3"));
    QCOMPARE(counts(*form), QStringList{"50667=1"});
    // After the field is cleared, the same key has no field text to act on. It redoes the
    // taken-back tally entry, and 10115=1 returns.
    form->PlzEd->clear();

    // With the field empty the key redoes the tally.
    QTest::keyClick(form->PlzEd, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(counts(*form), (QStringList{"50667=1", "10115=1"}));
}

void CounterWindowTest::placeColumnsNameEachRowsPlace_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("country");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("land");
    QTest::newRow("German code") << "50667" << 0 << "Köln"
                                 << "Deutschland";
    QTest::newRow("Austrian 6900") << "6900" << 1 << "Bregenz"
                                   << "Österreich";
    QTest::newRow("Swiss 6900") << "6900" << 2 << "Lugano"
                                << "Schweiz";
    QTest::newRow("second code of a merged row") << "10117" << 0 << "Berlin"
                                                 << "Deutschland";
    QTest::newRow("no coordinates") << "99999" << 0 << "–"
                                    << "–";
}

void CounterWindowTest::placeColumnsNameEachRowsPlace()
{
    QFETCH(QString, code);
    QFETCH(int, country);
    QFETCH(QString, place);
    QFETCH(QString, land);
    auto form = makeActiveForm();
    // The list's model with its two extra columns keeps the rules of a model through entries,
    // re-sorts and removals.
    QAbstractItemModelTester tester(form->ListView1->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // 80331 is entered once and the code under test twice, so the code under test stands in row 0,
    // above 80331. Row 1 is then 80331, the row removed at the end.
    enter(*form, "80331");
    enter(*form, code, country);
    enter(*form, code, country);
    QAbstractItemModel *shown = form->ListView1->model();
    // Seven columns: the tally's five fields plus Ort and Land.
    QCOMPARE(shown->columnCount(), 7);
    QCOMPARE(shown->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Ort"));
    QCOMPARE(shown->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Land"));
    QCOMPARE(placeText(*form, 0, 5), place);
    QCOMPARE(placeText(*form, 0, 6), land);
    // The row's mark and colour reach its place cells too.
    QCOMPARE(shown->index(0, 5).data(TallyTable::MarkedRole),
             shown->index(0, 0).data(TallyTable::MarkedRole));
    QCOMPARE(shown->index(0, 6).data(TallyTable::HasPlaceRole),
             shown->index(0, 0).data(TallyTable::HasPlaceRole));

    // Only the list shows them: the table, its files and the CSV keep five fields.
    QCOMPARE(form->tally().columnCount(), 5);
    const QString csv = m_dir.filePath("places.csv");
    m_platform.chosenFiles = {csv};
    QTest::mouseClick(form->CSVExportBtn, Qt::LeftButton);
    QFile written(csv);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray line = written.readLine().trimmed();
    // Four semicolons mean five fields on the first CSV line, with no place or country text among
    // them.
    QCOMPARE(line.count(';'), 4);
    QVERIFY(!line.contains("Deutschland") && !line.contains("Schweiz"));
    // A removal through the list.
    form->ListView1->setCurrentIndex(shown->index(1, 0));
    m_platform.answers = {Answer::Yes};
    QTest::mouseClick(form->DelCompletePLZBtn, Qt::LeftButton);
    QCOMPARE(placeText(*form, 0, 5), place);
}

void CounterWindowTest::findMarksTheFirstMatchingRow_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("marked");
    QTest::newRow("start of a code") << "101"
                                     << "10115,10117";
    QTest::newRow("second code of a row") << "10117"
                                          << "10115,10117";
    QTest::newRow("place in other case") << "KÖLN"
                                         << "50667";
    QTest::newRow("part of a place") << "ünch"
                                     << "80331";
    QTest::newRow("code without a place") << "999"
                                          << "99999";
    QTest::newRow("middle of a code is no match") << "0115"
                                                  << "";
    QTest::newRow("nothing matches") << "Xanten"
                                     << "";
}

void CounterWindowTest::findMarksTheFirstMatchingRow()
{
    QFETCH(QString, typed);
    QFETCH(QString, marked);
    auto form = makeActiveForm();
    // The entries give 50667 three times and one entry each for 10115, 10117, 80331 and 99999.
    // Going by the expected marks, 10115 and 10117 share one row.
    for (const char *code : {"50667", "50667", "50667", "10115", "10117", "80331", "99999"})
        enter(*form, QString::fromLatin1(code));
    form->PlzEd->setFocus();
    // Ctrl+F on the field shows FindBar and gives the focus to FindEd, so typeKeys writes into the
    // find field.
    QTest::keyClick(form->PlzEd, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(form->FindBar->isVisible());
    QCOMPARE(QApplication::focusWidget(), form->FindEd);
    typeKeys(typed);
    QCOMPARE(selectedCode(*form), marked);
    // FindNote has text exactly when nothing is marked.
    QCOMPARE(form->FindNote->text().isEmpty(), !marked.isEmpty());
    if (!marked.isEmpty()) {
        const QModelIndex row = form->ListView1->selectionModel()->selectedRows().front();
        // The marked row must be scrolled into view: its centre lies inside the viewport.
        QVERIFY(form->ListView1->viewport()->rect().contains(
            form->ListView1->visualRect(row).center()));
    }
}

void CounterWindowTest::findGoesOnAndEscClosesOnlyTheFind()
{
    auto form = makeActiveForm();
    // Enough rows that a found one lies out of view.
    for (int i = 0; i < 300; ++i)
        form->tally().appendRow({QString::number(20000 + i), "5", "", "", ""});
    for (const char *code : {"50667", "10115", "80331"})
        enter(*form, QString::fromLatin1(code));
    form->PlzEd->setFocus();
    QTest::keyClick(form->PlzEd, Qt::Key_F, Qt::ControlModifier);
    typeKeys("n"); // Köln, Berlin and München hold an "n"
    QStringList found{selectedCode(*form)};
    for (int next = 0; next < 3; ++next) {
        // Each Enter in the find field marks the next match. After the last one it starts again at
        // the first, giving 50667, 10115, 80331, 50667.
        QTest::keyClick(form->FindEd, Qt::Key_Return);
        found << selectedCode(*form);
    }
    QCOMPARE(found, (QStringList{"50667", "10115", "80331", "50667"}));
    QVERIFY(form->ListView1->viewport()->rect().contains(
        form->ListView1->visualRect(form->ListView1->selectionModel()->selectedRows().front())
            .center()));

    const QStringList before = counts(*form);
    // Yes is queued, so an Esc that reached the removal question would delete a row. The checks
    // after it show that no question was asked and the counts are unchanged.
    m_platform.answers = {Answer::Yes};
    QTest::keyClick(form->FindEd, Qt::Key_Escape);
    QVERIFY(!form->FindBar->isVisible());
    QCOMPARE(QApplication::focusWidget(), form->PlzEd);
    QVERIFY(m_platform.questions.empty());
    QCOMPARE(counts(*form), before);
    // The found row stays marked for the removals; Esc now is theirs again.
    QCOMPARE(selectedCode(*form), QStringLiteral("50667"));
    // With the find bar closed, Esc on the field asks the removal question again, exactly once.
    QTest::keyClick(form->PlzEd, Qt::Key_Escape);
    QCOMPARE(m_platform.questions.size(), std::size_t(1));
}

void CounterWindowTest::fileActionsAreSaid_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("said");
    // "2 Zeilen, 3 Einträge" matches the entries the test makes: 50667 twice and 10115 once. An
    // empty `said` marks a file that cannot be written, since its subfolder is never created.
    QTest::newRow("save") << "BitBtn3"
                          << "tally.plz"
                          << "Gespeichert: tally.plz – 2 Zeilen, 3 Einträge";
    QTest::newRow("CSV export") << "CSVExportBtn"
                                << "zaehlung.csv"
                                << "Exportiert: zaehlung.csv – 2 Zeilen, 3 Einträge";
    QTest::newRow("workbook export") << "CSVExportBtn"
                                     << "zaehlung.xlsx"
                                     << "Exportiert: zaehlung.xlsx – 2 Zeilen, 3 Einträge";
    QTest::newRow("CSV export that cannot be made") << "CSVExportBtn"
                                                    << "no-folder/zaehlung.csv"
                                                    << "";
}

void CounterWindowTest::fileActionsAreSaid()
{
    QFETCH(QString, button);
    QFETCH(QString, file);
    QFETCH(QString, said);
    auto form = makeActiveForm();
    enter(*form, "50667");
    enter(*form, "50667");
    enter(*form, "10115");
    const QString before = form->StatusLabel->text();
    const QString folder = m_dir.filePath("out");
    // Only out/ is created. The no-folder/ row therefore points into a folder that does not exist.
    QVERIFY(QDir().mkpath(folder));
    m_platform.chosenFiles = {folder + u'/' + file};
    QTest::mouseClick(form->findChild<QPushButton *>(button), Qt::LeftButton);
    // A failed export leaves the status line as it was and shows exactly one message.
    if (said.isEmpty()) {
        QCOMPARE(form->StatusLabel->text(), before);
        QCOMPARE(m_platform.messages.size(), std::size_t(1));
        return;
    }
    QVERIFY(QFile::exists(folder + u'/' + file));
    QCOMPARE(form->StatusLabel->text(), said);
    // The tooltip holds the folder in the platform's native separators, and the line itself names
    // only the file.
    QCOMPARE(form->StatusLabel->toolTip(), QDir::toNativeSeparators(folder));
    // The next change says what it did, without the folder.
    enter(*form, "10115");
    QVERIFY(form->StatusLabel->text().startsWith("10115"));
    QCOMPARE(form->StatusLabel->toolTip(), QString());
}

QTEST_MAIN(CounterWindowTest)
#include "tst_counterwindow.moc"
