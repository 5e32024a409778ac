// The Auswertung window, one test per part, over a small tally and the fixture country files.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/EvaluationWindow.h"
#include "app/FormStorage.h"
#include "app/MainUnit.h"
#include "io/SheetReader.h"
#include "session/TallySession.h"
#include "support/CountryFixtures.h"
#include "support/FakePlatform.h"

namespace {

// Reads the display text through whatever model the view currently holds, so a sort or filter
// applied to the view shows up in the result.
QString cell(const QTableView *view, int row, int column)
{
    return view->model()->index(row, column).data().toString();
}

// Each row's cells joined by "/".
QStringList lines(const QTableView *view)
{
    QStringList texts;
    // Empty cells still add their separator, which is why a total row reads "Gesamt//23/100,00 %".
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < view->model()->columnCount(); ++col)
            cells << cell(view, row, col);
        texts << cells.join(u'/');
    }
    return texts;
}

// Collects one column's texts from top to bottom, in the order the view currently shows them.
QStringList column(const QTableView *view, int col)
{
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts << cell(view, row, col);
    return texts;
}

} // namespace

// Each private slot is one test, and QTest runs init before every one of them. Every test
// therefore starts from a fresh folder, fresh settings and the same 23-entry tally.
class EvaluationWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void placesSortAndFindAndFollowChanges();
    void placesByTown();
    void regionsWithoutPlace();
    void kreiseSortedWithSumsLast();
    void standortAskedOnce_data();
    void standortAskedOnce();
    void distanceBands();
    void timesWithoutAndWithJournal();
    void rangeGovernsEveryPartAndIsKept();
    void mainWindowShowsAndExportsTheJournalsDays();
    void opensFromKeyAndMapMenu();
    void printsWithItsTitle();

private:
    // Owns the folder that holds the country files, the settings and the exported files. Replacing
    // it removes the previous test's folder.
    std::unique_ptr<QTemporaryDir> m_temporary;
    // Records the questions, messages and menus that the code under test sends, and hands back the
    // answers, chosen files and menu choices that a test has queued in it.
    FakePlatform m_platform;
    std::unique_ptr<TallySession> m_session;
    // Declared last, so it is destroyed before the session and the platform it was built from.
    std::unique_ptr<EvaluationWindow> m_window;
};

// 23 entries: Dresden 7, Berlin 6, München 4, 99999 (no place) 3, Köln 2, Wien 1.
void EvaluationWindowTest::init()
{
    // The window goes first and then the session, because the window was built on the session.
    // Only after that is the old folder dropped.
    m_window.reset();
    m_session.reset();
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    m_platform = FakePlatform::inFolder(m_temporary->path());
    // Removes the settings so that a Standort or time range saved by an earlier test cannot leak
    // in. The Standort tests rely on being asked afresh.
    QFile::remove(FormStorage::settingsFile(m_platform.executable));
    QVERIFY(writeCountryFixtures(m_temporary->filePath("program/")));
    QVERIFY(writeKreisFixture(m_temporary->filePath("program/")));
    // The fixture files must already be written at this point, because the session is built from
    // the program folder.
    m_session = std::make_unique<TallySession>(m_temporary->filePath("program/"), m_platform);
    // The counts add up to 7 + 6 + 4 + 3 + 2 + 1 = 23, which is the basis of every percentage
    // below. Country 1 holds 1010, which the window shows as Wien in Österreich.
    const struct
    {
        int country;
        const char *code;
        qint32 count;
    } entries[] = {{0, "01067", 7}, {0, "10115", 6}, {0, "80331", 4},
                   {0, "99999", 3}, {0, "50667", 2}, {1, "1010", 1}};
    // The country is switched and its files are read again before each entry, so every code is
    // looked up in its own country's list.
    for (const auto &entry : entries) {
        m_session->setCountry(entry.country);
        m_session->ReadInFiles();
        m_session->enter(QString::fromLatin1(entry.code), entry.count);
    }
    // Germany is left chosen when the window is built. The later cases count codes "with Germany
    // chosen" from this state.
    m_session->setCountry(0);
    m_window = std::make_unique<EvaluationWindow>(*m_session, m_platform);
}

void EvaluationWindowTest::placesSortAndFindAndFollowChanges()
{
    const QTableView *view = m_window->PlacesView;
    QCOMPARE(m_window->Parts->tabText(0), "Orte");
    // The default order is by count, largest first: 7, 6, 4, 3, 2, 1. The code without a place
    // keeps its row but has an empty town.
    QCOMPARE(column(view, 0), QStringList({"01067", "10115", "80331", "99999", "50667", "1010"}));
    QCOMPARE(column(view, 1), QStringList({"Dresden", "Berlin", "München", "", "Köln", "Wien"}));
    QCOMPARE(cell(view, 0, 2), "Deutschland");
    // Dresden's share is 7 / 23 = 0,3043, shown with a comma and two decimals.
    QCOMPARE(cell(view, 0, 4), "30,43 %");
    // Sorted by value, not by text: 7 > 6 > … > 1 ascending is 1, 2, 3, 4, 6, 7.
    m_window->PlacesView->sortByColumn(3, Qt::AscendingOrder);
    QCOMPARE(column(view, 3), QStringList({"1", "2", "3", "4", "6", "7"}));
    // The search text finds the row whose country is "Österreich". So the search covers the
    // country column and ignores case.
    m_window->PlacesFind->setText("österr");
    QCOMPARE(column(view, 1), QStringList({"Wien"}));
    m_window->PlacesFind->clear();

    // A change of the tally shows without being asked for while the window is open ...
    m_window->show();
    // 80331 goes from 4 to 1204, shown as "1.204". The ascending sort from above still holds, so
    // the row moves to the last place, row 5. QTRY waits because the update arrives through the
    // event loop.
    m_session->enter("80331", 1200);
    QTRY_COMPARE_WITH_TIMEOUT(cell(view, 5, 3), "1.204", 5000);
    QCOMPARE(cell(view, 5, 0), "80331");
    // ... and when it is opened again after a change made while it was closed.
    m_window->close();
    // 1010 now has 2001 and would become the last row. While the window is closed, the short wait
    // shows that the view keeps the old order.
    m_session->enter("1010", 2000);
    QTest::qWait(50);
    QCOMPARE(cell(view, 5, 0), "80331");
    // Showing the window again refreshes it at once, so no wait is needed here.
    m_window->show();
    QCOMPARE(cell(view, 5, 0), "1010");
    QCOMPARE(cell(view, 5, 3), "2.001");
}

void EvaluationWindowTest::placesByTown()
{
    // Berlin's second code counts under the town of its first.
    m_session->ReadInFiles();
    // With 2 more entries the total is 25. Berlin's town then has 6 + 2 = 8, which is 32,00 %, and
    // Dresden's 7 is 28,00 %.
    m_session->enter("10117", 2);
    // Called explicitly because the window is not shown and so does not follow the change by
    // itself.
    m_window->refresh();
    const QTableView *view = m_window->PlacesView;
    m_window->PlacesLevel->setCurrentIndex(1);
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), "Ort");
    QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), "PLZ");
    const QStringList towns = lines(view);
    // There are still six towns, because 10117 joins Berlin instead of making a seventh row.
    QCOMPARE(towns.size(), 6);
    QCOMPARE(towns[0], "Berlin/Deutschland/10115, 10117/8/32,00 %");
    QCOMPARE(towns[1], "Dresden/Deutschland/01067/7/28,00 %");
    m_window->PlacesLevel->setCurrentIndex(0);
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), "PLZ");
    // At the code level each postal code is one row, so the row count matches the evaluation's
    // places.
    QCOMPARE(static_cast<std::size_t>(view->model()->rowCount()),
             m_window->evaluation().places.size());
}

void EvaluationWindowTest::regionsWithoutPlace()
{
    QCOMPARE(m_window->Parts->tabText(1), "Regionen");
    const QTableView *view = m_window->RegionsView;
    // Takes only the first four columns, and this local list hides the helper of the same name.
    QStringList lines;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        lines << QStringList{cell(view, row, 0), cell(view, row, 1), cell(view, row, 2),
                             cell(view, row, 3)}
                     .join('/');
    // Each country's regions come largest first, followed by that country's Summe. After them come
    // the 3 entries without a place (3 / 23 = 13,04 %) and the grand total.
    const QStringList expected{
        "Deutschland/Sachsen/7/30,43 %", "Deutschland/Berlin/6/26,09 %",
        "Deutschland/Bayern/4/17,39 %",  "Deutschland/Nordrhein-Westfalen/2/8,70 %",
        "Deutschland/Summe/19/82,61 %",  "Österreich/Wien/1/4,35 %",
        "Österreich/Summe/1/4,35 %",     "/ohne Zuordnung/3/13,04 %",
        "Gesamt//23/100,00 %",
    };
    QCOMPARE(lines, expected);
}

// Germany's 19 entries per Kreis: Köln and Dresden under their Länder; 10115 (the Kreis file
// names only 10117) and München (damaged lines) without a Kreis. Sorting keeps the sums last.
void EvaluationWindowTest::kreiseSortedWithSumsLast()
{
    QCOMPARE(m_window->RegionLevel->count(), 2);
    QCOMPARE(m_window->RegionLevel->itemText(0), "Bundesländer / Kantone");
    QCOMPARE(m_window->RegionPages->currentWidget(), m_window->RegionsView);
    m_window->RegionLevel->setCurrentIndex(1);
    QCOMPARE(m_window->RegionLevel->currentText(), "Kreise (Deutschland)");
    QCOMPARE(m_window->RegionPages->currentWidget(), m_window->KreiseView);
    const QTableView *view = m_window->KreiseView;
    // The unassigned row counts Germany's 19 minus Köln's 2 and Dresden's 7, which is 10. That is
    // 10 / 23 = 43,48 %.
    const QString sums[] = {"/ohne Zuordnung//10/43,48 %", "Deutschland/Summe//19/82,61 %"};
    QCOMPARE(lines(view),
             QStringList({"Nordrhein-Westfalen/Kreisfreie Stadt Köln/05315/2/8,70 %",
                          "Sachsen/Kreisfreie Stadt Dresden/14612/7/30,43 %", sums[0], sums[1]}));
    // In descending count order Dresden's 7 comes before Köln's 2, and both sum rows stay at the
    // bottom.
    m_window->KreiseView->sortByColumn(3, Qt::DescendingOrder);
    QCOMPARE(column(view, 1), QStringList({"Kreisfreie Stadt Dresden", "Kreisfreie Stadt Köln",
                                           "ohne Zuordnung", "Summe"}));
    m_window->KreiseView->sortByColumn(2, Qt::AscendingOrder);
    QCOMPARE(column(view, 2), QStringList({"05315", "14612", "", ""}));
    // Whatever column is sorted, the two sum rows keep their own order after the Kreise.
    QCOMPARE(lines(view).mid(2), QStringList(std::begin(sums), std::end(sums)));

    // 10117 joins Berlin's row, whose Kreis it names.
    m_window->show();
    m_session->ReadInFiles();
    // The code sort from above still holds, so Berlin's row lands between Köln and Dresden. Its
    // count of 11 is 10115's 6 plus the 5 new entries, and Germany's sum becomes 19 + 5 = 24.
    m_session->enter("10117", 5);
    QTRY_COMPARE_WITH_TIMEOUT(column(view, 1),
                              QStringList({"Kreisfreie Stadt Köln", "Berlin, Stadt",
                                           "Kreisfreie Stadt Dresden", "ohne Zuordnung", "Summe"}),
                              5000);
    QCOMPARE(cell(view, 1, 3), "11");
    QCOMPARE(cell(view, 4, 3), "24");
}

// Each row gives the answers queued for the Standort question, the code and country expected in
// the settings, and how many messages should appear. An empty answer list makes the question go
// unanswered, as a cancel would.
void EvaluationWindowTest::standortAskedOnce_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("country");
    QTest::addColumn<int>("messages");
    QTest::newRow("the list's country") << QStringList{"01067"} << "01067"
                                        << "DE" << 0;
    // The "A-" prefix chooses Austria's list. Only the bare code is stored, with its country kept
    // separately.
    QTest::newRow("a prefix names the country") << QStringList{"A-1010"} << "1010"
                                                << "AT" << 0;
    QTest::newRow("unknown code: nothing kept") << QStringList{"12345"} << ""
                                                << "" << 1;
    QTest::newRow("cancelled") << QStringList{} << ""
                               << "" << 0;
}

void EvaluationWindowTest::standortAskedOnce()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, code);
    QFETCH(QString, country);
    QFETCH(int, messages);
    for (const QString &answer : answers)
        m_platform.textAnswers.push_back(answer);
    // Opening the distance part is what asks for the Standort. The question comes once, whatever
    // the answer.
    m_window->Parts->setCurrentIndex(2);
    QCOMPARE(m_platform.textQuestions.size(), 1u);
    QCOMPARE(m_platform.messages.size(), static_cast<std::size_t>(messages));
    const QSettings settings(FormStorage::settingsFile(m_platform.executable),
                             QSettings::IniFormat);
    QCOMPARE(settings.value("Auswertung/Standort").toString(), code);
    QCOMPARE(settings.value("Auswertung/StandortLand").toString(), country);
    // Once set, coming back to the part asks nothing more.
    m_window->Parts->setCurrentIndex(0);
    m_window->Parts->setCurrentIndex(2);
    // When nothing was kept, returning to the part asks again, which gives two questions in all.
    QCOMPARE(m_platform.textQuestions.size(), code.isEmpty() ? 2u : 1u);
}

void EvaluationWindowTest::distanceBands()
{
    m_platform.textAnswers.push_back("01067");
    m_window->Parts->setCurrentIndex(2);
    QCOMPARE(m_window->Parts->tabText(2), "Entfernung");
    QVERIFY2(m_window->StandortLabel->text().contains("01067 Dresden"),
             qPrintable(m_window->StandortLabel->text()));
    const QTableView *view = m_window->BandsView;
    QCOMPARE(column(view, 0), QStringList({"0–10 km", "10–25 km", "25–50 km", "50–100 km",
                                           "100–250 km", "über 250 km"}));
    // Seen from Dresden, its own 7 entries fall in the first band, Berlin's 6 in 100–250 km, and
    // the remaining 7 from München, Köln and Wien lie beyond 250 km.
    QCOMPARE(column(view, 1), QStringList({"7", "0", "0", "0", "6", "7"}));
    // Shares here count only the 20 entries that have coordinates, so 7 / 20 = 35,00 %.
    QCOMPARE(cell(view, 0, 2), "35,00 %");
    // Half of the 20 located entries lie within Berlin's 165.9 km, 80 % within München's.
    const QString radii = m_window->RadiiLabel->text();
    QVERIFY2(radii.contains("165,9 km") && radii.contains("359,3 km") &&
                 radii.contains("Ohne Koordinaten: 3."),
             qPrintable(radii));
}

void EvaluationWindowTest::timesWithoutAndWithJournal()
{
    QCOMPARE(m_window->Parts->tabText(3), "Zeit");
    // Without a time source no entry has a time, so all 23 are counted as without one.
    QVERIFY2(m_window->TimeLabel->text().contains("Ohne Zeit: 23 Einträge"),
             qPrintable(m_window->TimeLabel->text()));
    QDate askedFrom;
    // Installing a source recounts straight away, as the label read right after shows. Later date
    // changes call it again with the new bounds.
    m_window->setTimeSource([&askedFrom](QDate from, QDate to) {
        askedFrom = from;
        TimeCounts counts;
        counts.from = from;
        counts.to = to;
        counts.perDay = {{QDate::currentDate(), "DE", 1500}};
        counts.withoutTime = 8;
        return counts;
    });
    const QString text = m_window->TimeLabel->text();
    QVERIFY2(text.contains("Heute: 1.500") && text.contains("Ohne Zeit: 8 Einträge"),
             qPrintable(text));
    m_window->FromEdit->setDate(QDate(2026, 1, 2));
    QCOMPARE(askedFrom, QDate(2026, 1, 2));
    QCOMPARE(m_window->evaluation().days.from, QDate(2026, 1, 2));
    // No entry lies after today: neither field takes a later date.
    const QDate today = QDate::currentDate();
    // Both date fields are capped at today, so a later date is pulled back to today.
    m_window->ToEdit->setDate(today.addDays(5));
    QCOMPARE(m_window->ToEdit->date(), today);
    m_window->FromEdit->setDate(today.addDays(1));
    QCOMPARE(m_window->FromEdit->date(), today);
    QCOMPARE(m_window->evaluation().days.to, today);
}

// A journal whose only timed entries are Berlin's 6 of today: a range that holds today counts
// them alone in every part, one that does not counts nothing, not even the 17 entries without a
// time; "Heute" names today's whatever the range. The range chosen is kept for the next window.
void EvaluationWindowTest::rangeGovernsEveryPartAndIsKept()
{
    const QDate today = QDate::currentDate();
    m_platform.textAnswers.push_back("01067");
    m_window->Parts->setCurrentIndex(2);
    // A null bound stands for an open end. Today's 6 entries are returned only when the range
    // includes today.
    m_window->setTimeSource([today](QDate from, QDate to) {
        TimeCounts counts;
        counts.from = from;
        counts.to = to;
        counts.withoutTime = 17;
        if ((from.isNull() || from <= today) && (to.isNull() || to >= today)) {
            counts.perDay = {{today, "DE", 6}};
            // Rows are given only when a bound is set. Under "Alles" both bounds are null, and the
            // parts still show the tally's 23.
            if (from.isValid() || to.isValid())
                counts.rows = {{"10115", "6", "", "52.5244", "13.3800"}};
        }
        return counts;
    });
    const auto total = [this] { return lines(m_window->RegionsView).last(); };
    QCOMPARE(m_window->RangeChoice->currentText(), "Alles");
    QCOMPARE(total(), "Gesamt//23/100,00 %");
    QCOMPARE(m_window->PlacesView->model()->rowCount(), 6);

    m_window->RangeChoice->setCurrentIndex(2); // "Letzter Monat"
    // Last month ends before today, so every part counts nothing, while the "Heute" line still
    // reports 6.
    QCOMPARE(total(), "Gesamt//0/0,00 %");
    QCOMPARE(m_window->PlacesView->model()->rowCount(), 0);
    QCOMPARE(column(m_window->BandsView, 1), QStringList({"0", "0", "0", "0", "0", "0"}));
    QCOMPARE(m_window->evaluation().days.withTime, 0);
    QVERIFY2(m_window->TimeLabel->text().startsWith("Heute: 6 · diese Woche: 6 · dieser Monat: 6"),
             qPrintable(m_window->TimeLabel->text()));
    QVERIFY2(m_window->TimeLabel->text().contains("Einträge ohne Zeit (17) zählen nur unter"),
             qPrintable(m_window->TimeLabel->text()));
    // The range starts on the first day of the previous month.
    QCOMPARE(m_window->FromEdit->date(), QDate(today.year(), today.month(), 1).addMonths(-1));

    m_window->RangeChoice->setCurrentIndex(1); // "Dieser Monat"
    QCOMPARE(total(), "Gesamt//6/100,00 %");
    QCOMPARE(lines(m_window->PlacesView), QStringList({"10115/Berlin/Deutschland/6/100,00 %"}));
    // With Dresden as the Standort, Berlin's 6 entries fall in the 100–250 km band.
    QCOMPARE(column(m_window->BandsView, 1), QStringList({"0", "0", "0", "0", "6", "0"}));
    QCOMPARE(m_window->evaluation().days.withTime, 6);
    QCOMPARE(m_window->evaluation().days.from, QDate(today.year(), today.month(), 1));
    {
        // A second window built in its own block reads the range that was saved. It is destroyed
        // again at the end of the block.
        EvaluationWindow again(*m_session, m_platform);
        QCOMPARE(again.RangeChoice->currentText(), "Dieser Monat");
    }
    // A date changed is a range of one's own, kept with its days.
    m_window->FromEdit->setDate(QDate(2026, 1, 2));
    // Editing a date switches the choice to the custom range.
    QCOMPARE(m_window->RangeChoice->currentText(), "Von … bis …");
    EvaluationWindow again(*m_session, m_platform);
    QCOMPARE(again.RangeChoice->currentText(), "Von … bis …");
    QCOMPARE(again.FromEdit->date(), QDate(2026, 1, 2));
    // The end date kept is today, carried over from "Dieser Monat".
    QCOMPARE(again.ToEdit->date(), today);
}

// The main window's Auswertung and workbook take their days from the session's journal: what
// was typed today is today's, what the save file held before the journal is without a time.
void EvaluationWindowTest::mainWindowShowsAndExportsTheJournalsDays()
{
    // Dropping the fixture window leaves only the form's own evaluation window.
    m_window.reset();
    TMainForm form(m_platform);
    form.show();
    QVERIFY(form.session().journal());
    QCOMPARE(form.session().table().totalCount(), 23);
    // Zürich's code is in the Swiss file only: it counts as Swiss with Germany chosen.
    for (const char *code : {"01067", "01067", "8001"}) {
        QTest::keyClicks(form.PlzEd, QString::fromLatin1(code));
        QTest::keyClick(form.PlzEd, Qt::Key_Return);
    }
    QCOMPARE(form.session().table().totalCount(), 26);
    form.openEvaluation();
    const QString text = form.evaluationWindow()->TimeLabel->text();
    QVERIFY2(text.contains("Heute: 3 ") && text.contains("Ohne Zeit: 23 Einträge"),
             qPrintable(text));
    const TimeCounts times = form.session().timeCounts(QDate::currentDate(), QDate::currentDate());
    QStringList perDay;
    for (const DayCount &day : times.perDay)
        perDay << day.day.toString(Qt::ISODate) + ' ' + day.country + ' ' +
                      QString::number(day.entries);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Today's journal rows come per country, CH before DE.
    QCOMPARE(perDay, QStringList({today + " CH 1", today + " DE 2"}));

    const QString path = m_temporary->filePath("tally.xlsx");
    // Queuing the path answers the file dialog that the export opens.
    m_platform.chosenFiles = {path};
    form.CSVExportBtnClick();
    const SheetReader reader(path);
    const qsizetype daySheet = reader.sheetNames().indexOf("Tage");
    QVERIFY(daySheet >= 0);
    const std::vector<SheetRow> rows = reader.readRows(daySheet);
    // The reader gives a date cell as its serial number, days since 30.12.1899, and as the date
    // it shows (a day without a time at noon).
    const QString serial = QString::number(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    const auto todays = std::find_if(rows.begin(), rows.end(), [&](const SheetRow &row) {
        return !row.empty() && row[0].text == serial;
    });
    QVERIFY2(todays != rows.end(), qPrintable(serial));
    QCOMPARE(
        rows[0],
        (SheetRow{{"Tag", false}, {"Anzahl", false}, {"DE", false}, {"AT", false}, {"CH", false}}));
    // Today's row holds the total 3, then the counts split by country in the header order DE, AT,
    // CH.
    QCOMPARE(*todays, (SheetRow{{serial, true, QDateTime(QDate::currentDate(), QTime(12, 0))},
                                {"3", true},
                                {"2", true},
                                {"0", true},
                                {"1", true}}));
    // The last row counts the 23 entries that were loaded before the journal.
    QCOMPARE(rows.back()[0].text, "ohne Zeit");
    QCOMPARE(rows.back()[1], (SheetCell{"23", true}));
}

void EvaluationWindowTest::opensFromKeyAndMapMenu()
{
    m_window.reset();
    TMainForm form(m_platform);
    form.show();
    // The form must be the active window for the key clicks to reach the field.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClicks(form.PlzEd, "101");
    // Strg+A stays the field's: it selects, and opens nothing.
    QTest::keyClick(form.PlzEd, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects all three typed characters.
    QCOMPARE(form.PlzEd->selectedText(), "101");
    QVERIFY(!form.evaluationWindow());
    // Adding Shift opens the window, which is not modal, and leaves the field's text unchanged.
    QTest::keyClick(form.PlzEd, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(form.evaluationWindow());
    QVERIFY(form.evaluationWindow()->isVisible());
    QVERIFY(!form.evaluationWindow()->isModal());
    QCOMPARE(form.PlzEd->text(), "101");
    form.evaluationWindow()->close();

    // The queued choice picks item 4 of the next menu. The recorded menu shows that this item is
    // "Auswertung…".
    m_platform.menuChoices.push_back(4);
    form.ShowMapsBtnContextPopup(QPoint());
    QCOMPARE(m_platform.menus.back().first.value(4), "Auswertung…");
    // QTRY waits because the window may open only after the event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(form.evaluationWindow()->isVisible(), 5000);
}

void EvaluationWindowTest::printsWithItsTitle()
{
    // These dates appear in the default title in dd.MM.yyyy form.
    m_window->FromEdit->setDate(QDate(2026, 12, 1));
    m_window->ToEdit->setDate(QDate(2026, 12, 17));
    const QString path = m_temporary->filePath("bericht.pdf");
    m_platform.textAnswers.push_back("Mein Bericht");
    m_platform.chosenFiles << path;
    m_window->PrintBtn->click();
    // The title asked for, with the default offered.
    QCOMPARE(m_platform.textQuestions.back().text,
             "Titel:|Besucherherkunft – ohne Standort – 01.12.2026–17.12.2026");
    QFile page(path);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray bytes = page.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // The title chosen stands on the page.
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        QProcess text;
        text.start("pdftotext", {path, "-"});
        QVERIFY(text.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).startsWith("Mein Bericht"));
    }
    QVERIFY(m_platform.messages.empty());

    // "Abbrechen" on the title writes nothing.
    QFile::remove(path);
    m_platform.chosenFiles << path;
    // No title answer is queued this time, so the question is cancelled and no file appears, even
    // though a file was offered.
    m_window->PrintBtn->click();
    QVERIFY(!QFile::exists(path));
}

// Generates a main function that creates the QApplication and runs each private slot, with init
// before each one.
QTEST_MAIN(EvaluationWindowTest)
#include "tst_evaluationwindow.moc"
