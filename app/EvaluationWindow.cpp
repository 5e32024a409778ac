/*
 * Shows the tally's evaluation in a window with four tabs, a range row above them and a print
 * button below them, all inside a scroll area. The constructor builds the parts, restores the kept
 * range and connects the tally table's change signals to a queued refresh. refresh reads the
 * Standort setting, counts the chosen range, stores the result of evaluate in m_evaluation, and
 * then each show method fills its models and charts from that value alone. m_stale and
 * m_refreshQueued work together: a hidden window only marks itself stale, and a visible one queues
 * one refresh for a whole burst of changes.
 */
#include "app/EvaluationWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/EvaluationCharts.h"
#include "app/FigureSortProxy.h"
#include "app/FigureTableModel.h"
#include "app/StandortSetting.h"
#include "geo/Countries.h"
#include "geo/CountryPrefix.h"
#include "geo/PlaceIndex.h"
#include "session/TallySession.h"
#include "util/GermanNumbers.h"
#include "util/Platform.h"

namespace {

using Cell = FigureTableModel::Cell;

Cell count(std::int64_t value)
{
    // Pairs the formatted text with the raw number, so a sort can order by number instead of by
    // text.
    return {germanNumber(value), QVariant::fromValue<qlonglong>(value)};
}

Cell percent(double value)
{
    // Shares are written with 2 passed to germanNumber, where the printed page passes 1, and they
    // keep the double for sorting.
    return {germanNumber(value, 2) + QStringLiteral(" %"), value};
}

// A compact table whose name column takes the room left.
QTableView *figureView(QAbstractItemModel *model, QWidget *parent, int nameColumn)
{
    // Whole rows are selected, cells cannot be edited, and text does not wrap; rows are one line
    // plus 6 pixels, and only `nameColumn` stretches.
    auto *view = new QTableView(parent);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    return view;
}

} // namespace

EvaluationWindow::EvaluationWindow(TallySession &session, Platform &platform, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session), m_platform(platform),
      m_places(session.places())
{
    setObjectName(QStringLiteral("EvaluationWindow"));
    setWindowTitle(QStringLiteral("Auswertung"));
    resize(720, 560);
    // The range row is built before the tabs, and the tabs' order sets the indices that partShown
    // compares with distancePart.
    auto *rangeRow = buildRange();
    Parts = new QTabWidget(this);
    Parts->addTab(buildPlaces(), QStringLiteral("Orte"));
    Parts->addTab(buildRegions(), QStringLiteral("Regionen"));
    Parts->addTab(buildDistances(), QStringLiteral("Entfernung"));
    Parts->addTab(buildTimes(), QStringLiteral("Zeit"));
    PrintBtn = new QPushButton(QStringLiteral("Drucken / PDF…"), this);
    // The parts scroll rather than set a minimum size: on a small screen the window must still
    // fit beside the counter's input field instead of reaching off the screen.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addLayout(rangeRow);
    layout->addWidget(Parts);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PrintBtn);
    layout->addLayout(buttons);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    connect(PrintBtn, &QPushButton::clicked, this, [this] { printReport(); });
    connect(Parts, &QTabWidget::currentChanged, this, [this](int index) { partShown(index); });
    // Every change of the tally ends in a re-sort or a reset; one refresh follows a burst. A
    // closed window computes nothing until it is shown again.
    const auto queue = [this] {
        // A hidden window computes nothing and only marks itself stale; a visible one queues a
        // zero-delay refresh unless one is already queued, so many signals within one pass of the
        // event loop lead to a single refresh.
        m_stale = !isVisible();
        if (isVisible() && !m_refreshQueued) {
            m_refreshQueued = true;
            QTimer::singleShot(0, this, [this] { refresh(); });
        }
    };
    const TallyTable &table = m_session.table();
    connect(&table, &QAbstractItemModel::layoutChanged, this, queue);
    connect(&table, &QAbstractItemModel::modelReset, this, queue);
    connect(&table, &QAbstractItemModel::dataChanged, this, queue);
    connect(&table, &QAbstractItemModel::rowsInserted, this, queue);
    connect(&table, &QAbstractItemModel::rowsRemoved, this, queue);
    // The kept range is restored before the first refresh, so the first figures already cover it;
    // restoreRange holds the guard, so it calls no refresh of its own.
    restoreRange();
    refresh();
}

EvaluationWindow::~EvaluationWindow() = default;

void EvaluationWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Refreshes a stale window only on a show that does not come from the window system.
    if (m_stale && !event->spontaneous())
        refresh();
}

void EvaluationWindow::setTimeSource(TimeSource source)
{
    m_timeSource = std::move(source);
    // The new source is used at once, and from then on for every refresh.
    refresh();
}

void EvaluationWindow::refresh()
{
    // Both flags are cleared first, so a change that arrives during or after this refresh queues
    // another one.
    m_refreshQueued = false;
    m_stale = false;
    // No entry lies after today: the range ends there at the latest, also after midnight.
    for (QDateEdit *edit : {FromEdit, ToEdit}) {
        // The signal blocker keeps a date pulled back to today from firing dateChanged, which
        // would switch the range to Chosen and refresh again from inside this refresh.
        const QSignalBlocker quiet(edit);
        edit->setMaximumDate(QDate::currentDate());
    }
    // The Standort is read from the setting on each refresh, so one stored by askStandort counts
    // from the next refresh on.
    const auto standort = findStandort(*m_places, readStandortSetting(m_platform.executablePath()));
    // A time source set with setTimeSource replaces the session's counts.
    const CountSource source = [this](const DayRange &days) {
        return m_timeSource ? m_timeSource(days.from, days.to) : m_session.timeCounts(days);
    };
    // One `today` is passed both to the range counts and to evaluate, so both agree even when
    // midnight passes in between.
    const QDate today = QDate::currentDate();
    m_evaluation = evaluate(m_session.table().rows(), *m_places, standort,
                            readRangeCounts(source, range(), today), today);
    showPlaces();
    showRegions();
    showKreise();
    showDistances();
    showTimes();
}

QWidget *EvaluationWindow::buildPlaces()
{
    auto *part = new QWidget(this);
    m_placesModel =
        new FigureTableModel({QStringLiteral("PLZ"), QStringLiteral("Ort"), QStringLiteral("Land"),
                              QStringLiteral("Anzahl"), QStringLiteral("Anteil")},
                             this);
    m_placesFilter = new QSortFilterProxyModel(this);
    m_placesFilter->setSourceModel(m_placesModel);
    // The proxy sorts by Qt::UserRole, and its filter matches the typed text in any column without
    // regard to case.
    m_placesFilter->setSortRole(Qt::UserRole);
    m_placesFilter->setFilterKeyColumn(-1);
    m_placesFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    PlacesFind = new QLineEdit(part);
    PlacesFind->setPlaceholderText(QStringLiteral("Suchen (PLZ, Ort oder Land)"));
    PlacesFind->setClearButtonEnabled(true);
    connect(PlacesFind, &QLineEdit::textChanged, m_placesFilter,
            &QSortFilterProxyModel::setFilterFixedString);
    PlacesView = figureView(m_placesFilter, part, 1);
    PlacesView->setSortingEnabled(true);
    // Column 3 holds the count in both layouts, so the list starts with the places that have the
    // most entries.
    PlacesView->sortByColumn(3, Qt::DescendingOrder);
    PlacesLevel = new QComboBox(part);
    PlacesLevel->addItems({QStringLiteral("Postleitzahlen"), QStringLiteral("Gemeinden")});
    // Switching the level rebuilds the rows from the current m_evaluation without computing
    // anything again.
    connect(PlacesLevel, &QComboBox::currentIndexChanged, this, [this] { showPlaces(); });
    auto *top = new QHBoxLayout;
    top->addWidget(PlacesLevel);
    top->addWidget(PlacesFind, 1);
    auto *layout = new QVBoxLayout(part);
    layout->addLayout(top);
    layout->addWidget(PlacesView);
    return part;
}

void EvaluationWindow::showPlaces()
{
    // By town the name comes first and the list of its codes takes the room left.
    const bool byTown = PlacesLevel->currentIndex() == 1;
    std::vector<FigureTableModel::Row> rows;
    if (byTown) {
        rows.reserve(m_evaluation.towns.size());
        for (const TownLine &town : m_evaluation.towns)
            rows.push_back({{town.name, {}},
                            {town.country, {}},
                            {town.codes.join(QStringLiteral(", ")), {}},
                            count(town.entries),
                            percent(town.share)});
    } else {
        rows.reserve(m_evaluation.places.size());
        for (const PlaceLine &line : m_evaluation.places)
            rows.push_back({{line.codes, {}},
                            {line.name, {}},
                            {line.country, {}},
                            count(line.entries),
                            percent(line.share)});
    }
    // The headers are swapped along with the cell order, so each column's caption matches its
    // cells.
    m_placesModel->setHeaders(
        byTown ? QStringList{QStringLiteral("Ort"), QStringLiteral("Land"), QStringLiteral("PLZ"),
                             QStringLiteral("Anzahl"), QStringLiteral("Anteil")}
               : QStringList{QStringLiteral("PLZ"), QStringLiteral("Ort"), QStringLiteral("Land"),
                             QStringLiteral("Anzahl"), QStringLiteral("Anteil")});
    m_placesModel->setRows(std::move(rows));
    QHeaderView *header = PlacesView->horizontalHeader();
    // The codes column stretches by town and the name column by code; this replaces the stretch
    // that figureView set on column 1. Columns 3 and 4 keep their modes.
    for (int column = 0; column < 3; ++column)
        header->setSectionResizeMode(column, column == (byTown ? 2 : 1) ? QHeaderView::Stretch
                                                                        : QHeaderView::Interactive);
}

QWidget *EvaluationWindow::buildRegions()
{
    auto *part = new QWidget(this);
    RegionLevel = new QComboBox(part);
    // The item's index is the index of the stacked page shown, so the items must stay in the order
    // of the addWidget calls below.
    RegionLevel->addItems(
        {QStringLiteral("Bundesländer / Kantone"), QStringLiteral("Kreise (Deutschland)")});
    m_regionsModel = new FigureTableModel({QStringLiteral("Land"), QStringLiteral("Region"),
                                           QStringLiteral("Anzahl"), QStringLiteral("Anteil")},
                                          this);
    RegionsView = figureView(m_regionsModel, part, 1);
    m_kreiseModel = new FigureTableModel({QStringLiteral("Bundesland"), QStringLiteral("Kreis"),
                                          QStringLiteral("Schlüssel"), QStringLiteral("Anzahl"),
                                          QStringLiteral("Anteil")},
                                         this);
    // The Kreis table is sorted through this proxy instead of the model itself.
    m_kreiseSorted = new FigureSortProxy(this);
    m_kreiseSorted->setSourceModel(m_kreiseModel);
    KreiseView = figureView(m_kreiseSorted, part, 1);
    // "Baden-Württemberg" whole: the Kreis column takes what is left.
    KreiseView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    KreiseView->setSortingEnabled(true);
    // By Bundesland, each Land's Kreise in the table's order (by name).
    KreiseView->sortByColumn(0, Qt::AscendingOrder);
    RegionPages = new QStackedWidget(part);
    RegionPages->addWidget(RegionsView);
    RegionPages->addWidget(KreiseView);
    connect(RegionLevel, &QComboBox::currentIndexChanged, RegionPages,
            &QStackedWidget::setCurrentIndex);
    auto *level = new QHBoxLayout;
    level->addWidget(RegionLevel);
    level->addStretch();
    auto *layout = new QVBoxLayout(part);
    layout->addLayout(level);
    layout->addWidget(RegionPages);
    return part;
}

void EvaluationWindow::showRegions()
{
    const RegionTable &table = m_evaluation.regions;
    std::vector<FigureTableModel::Row> rows;
    // The table's lines are shown in the order the table holds them, country totals included,
    // whose empty region shows "Summe".
    for (const RegionLine &line : table.lines)
        rows.push_back({{line.country, {}},
                        {line.region.isEmpty() ? QStringLiteral("Summe") : line.region, {}},
                        count(line.entries),
                        percent(line.share)});
    // Zero entries give a share of 0 instead of dividing by zero.
    const double unplacedShare = table.total > 0 ? 100.0 * static_cast<double>(table.withoutPlace) /
                                                       static_cast<double>(table.total)
                                                 : 0.0;
    rows.push_back({{QString(), {}},
                    {QStringLiteral("ohne Zuordnung"), {}},
                    count(table.withoutPlace),
                    percent(unplacedShare)});
    // The total shows 100 % except when there are no entries at all, where it shows 0.
    rows.push_back({{QStringLiteral("Gesamt"), {}},
                    {QString(), {}},
                    count(table.total),
                    percent(table.total > 0 ? 100.0 : 0.0)});
    m_regionsModel->setRows(std::move(rows));
}

void EvaluationWindow::showKreise()
{
    const KreisTable &table = m_evaluation.regions.kreise;
    std::vector<FigureTableModel::Row> rows;
    // Two more rows than lines: the one without a Kreis and Germany's total.
    rows.reserve(table.lines.size() + 2);
    for (const KreisLine &line : table.lines)
        rows.push_back({{line.land, {}},
                        {line.name, {}},
                        {line.key, {}},
                        count(line.entries),
                        percent(line.share)});
    rows.push_back({{QString(), {}},
                    {QStringLiteral("ohne Zuordnung"), {}},
                    {QString(), {}},
                    count(table.withoutKreis),
                    percent(table.share(table.withoutKreis))});
    rows.push_back({{QStringLiteral("Deutschland"), {}},
                    {QStringLiteral("Summe"), {}},
                    {QString(), {}},
                    count(table.german),
                    percent(table.share(table.german))});
    m_kreiseModel->setRows(std::move(rows), 2);
}
