#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDate>
#include <QWidget>

#include "session/Evaluation.h"
#include "tally/TimeCounts.h"

class ChartView;
class FigureSortProxy;
class FigureTableModel;
class PlaceIndex;
class Platform;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStackedWidget;
class QTabWidget;
class QTableView;
class TallySession;

// The "Auswertung" window: where the entries come from (Orte, Regionen), how far they travelled
// (Entfernung, from the Standort) and when they were counted (Zeit). Not modal; it follows every
// change of the tally. It only shows what session/Evaluation computes.
class EvaluationWindow : public QWidget
{
    Q_OBJECT

public:
    // The counts of a date range (both dates null: "Alles"); by default the session's (its
    // journal's, or every entry without time when there is none). Tests give their own.
    using TimeSource = std::function<TimeCounts(QDate from, QDate to)>;

    EvaluationWindow(TallySession &session, Platform &platform, QWidget *parent = nullptr);
    ~EvaluationWindow() override;

    void setTimeSource(TimeSource source);
    // Computes every table again and shows it.
    void refresh();
    const Evaluation &evaluation() const { return m_evaluation; }
    // Asks for the Standort and keeps it in the settings; false when none was set.
    bool askStandort();
    // "Drucken / PDF…": asks for the title and the file, writes the page.
    void printReport();

    // The range every part counts: "Alles", "Dieser Monat", "Letzter Monat", "Dieses Jahr" or
    // "Von … bis …" (FromEdit, ToEdit; changing a date chooses it). Kept in the settings.
    QComboBox *RangeChoice;
    QDateEdit *FromEdit;
    QDateEdit *ToEdit;
    QTabWidget *Parts;
    // Which lines the Orte part shows: 0 one per postal code, 1 one per town with its codes.
    QComboBox *PlacesLevel;
    QLineEdit *PlacesFind;
    QTableView *PlacesView;
    // Which level the Regionen part shows: 0 Bundesländer / Kantone, 1 Kreise (Deutschland).
    QComboBox *RegionLevel;
    QStackedWidget *RegionPages;
    QTableView *RegionsView;
    QTableView *KreiseView;
    QLabel *StandortLabel;
    QPushButton *StandortBtn;
    QTableView *BandsView;
    QLabel *RadiiLabel;
    ChartView *BandsChart;
    QLabel *TimeLabel;
    ChartView *DaysChart;
    ChartView *HoursChart;
    QPushButton *PrintBtn;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildPlaces();
    QWidget *buildRegions();
    QWidget *buildDistances();
    QWidget *buildTimes();
    QLayout *buildRange();
    // The range chosen, its dates shown; kept in the settings when `keep`.
    void rangeChosen(bool keep);
    void restoreRange();
    DayRange range() const;
    void showPlaces();
    void showRegions();
    void showKreise();
    void showDistances();
    void showTimes();
    // The Entfernung part asks for the Standort the first time it is shown without one.
    void partShown(int index);

    TallySession &m_session;
    Platform &m_platform;
    // The session's own index: the country files are read once for the list and this window.
    std::shared_ptr<PlaceIndex> m_places;
    TimeSource m_timeSource;
    Evaluation m_evaluation;
    // Set while a choice shows its dates: their change chooses nothing.
    bool m_showingRange = false;
    bool m_refreshQueued = false;
    // A change came while the window was closed: showing it again computes anew.
    bool m_stale = false;
    FigureTableModel *m_placesModel;
    QSortFilterProxyModel *m_placesFilter;
    FigureTableModel *m_regionsModel;
    FigureTableModel *m_kreiseModel;
    FigureSortProxy *m_kreiseSorted;
    FigureTableModel *m_bandsModel;
};
