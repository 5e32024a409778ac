// The window's parts "Entfernung" and "Zeit", and what asks the user: the Standort and the
// printed page.
#include <algorithm>
#include <array>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/EvaluationCharts.h"
#include "app/EvaluationReport.h"
#include "app/EvaluationWindow.h"
#include "app/FigureTableModel.h"
#include "app/FormStorage.h"
#include "app/StandortSetting.h"
#include "geo/Countries.h"
#include "geo/CountryPrefix.h"
#include "session/TallySession.h"
#include "util/Errors.h"
#include "util/GermanNumbers.h"
#include "util/Platform.h"

namespace {

// Index of the "Entfernung" tab, which is the third tab the constructor adds.
constexpr int distancePart = 2;

// The range kept in the settings: its choice by name (in RangeChoice's order) and the days of
// "Von … bis …".
const QString rangeKey = QStringLiteral("Auswertung/Zeitraum");
const QString fromKey = QStringLiteral("Auswertung/Von");
const QString toKey = QStringLiteral("Auswertung/Bis");
// Index i of RangeChoice's items is stored as rangeNames[i], so both lists must stay in the same
// order; storing a name lets restoreRange fall back to "Alles" when it finds a name it does not
// know.
const std::array<QString, 5> rangeNames{QStringLiteral("Alles"), QStringLiteral("DieserMonat"),
                                        QStringLiteral("LetzterMonat"),
                                        QStringLiteral("DiesesJahr"), QStringLiteral("VonBis")};

// An empty optional, which is a radius that could not be computed, is shown as a dash.
QString kilometres(const std::optional<double> &km)
{
    return km ? germanNumber(*km, 1) + QStringLiteral(" km") : QStringLiteral("–");
}

} // namespace

QWidget *EvaluationWindow::buildDistances()
{
    auto *part = new QWidget(this);
    StandortLabel = new QLabel(part);
    StandortBtn = new QPushButton(QStringLiteral("Standort ändern…"), part);
    // The figures are computed again only when askStandort stored a new Standort; a cancel or a
    // rejected code leaves the window as it was.
    connect(StandortBtn, &QPushButton::clicked, this, [this] {
        if (askStandort())
            refresh();
    });
    m_bandsModel = new FigureTableModel(
        {QStringLiteral("Entfernung"), QStringLiteral("Anzahl"), QStringLiteral("Anteil")}, this);
    BandsView = new QTableView(part);
    BandsView->setModel(m_bandsModel);
    BandsView->verticalHeader()->hide();
    // Rows are one line of text plus 6 pixels high, to keep the table compact.
    BandsView->verticalHeader()->setDefaultSectionSize(BandsView->fontMetrics().height() + 6);
    BandsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RadiiLabel = new QLabel(part);
    RadiiLabel->setWordWrap(true);
    BandsChart = new ChartView(part);
    auto *top = new QHBoxLayout;
    top->addWidget(StandortLabel, 1);
    top->addWidget(StandortBtn);
    auto *layout = new QVBoxLayout(part);
    layout->addLayout(top);
    layout->addWidget(BandsView);
    layout->addWidget(RadiiLabel);
    layout->addWidget(BandsChart);
    return part;
}

void EvaluationWindow::showDistances()
{
    const DistanceTable &table = m_evaluation.distances;
    // The country's caption is taken from `countries` at the Standort's country index.
    StandortLabel->setText(
        m_evaluation.standort
            ? QStringLiteral("Standort: %1 (%2)")
                  .arg(standortCaption(*m_evaluation.standort),
                       QString::fromUtf16(
                           countries[static_cast<std::size_t>(m_evaluation.standort->country)]
                               .caption))
            : QStringLiteral("Kein Standort gesetzt."));
    std::vector<FigureTableModel::Row> rows;
    std::vector<ChartBar> bars;
    // The count and share cells carry their numbers beside the formatted text; the band caption
    // has no value.
    for (int band = 0; band < bandCount; ++band) {
        const std::int64_t entries = table.bands[static_cast<std::size_t>(band)];
        rows.push_back(
            {{bandCaption(band), {}},
             {germanNumber(entries), QVariant::fromValue<qlonglong>(entries)},
             {germanNumber(table.share(band), 2) + QStringLiteral(" %"), table.share(band)}});
        // Unlike the printed page, the window's bars keep " km" in their labels.
        bars.push_back({bandCaption(band), entries});
    }
    m_bandsModel->setRows(std::move(rows));
    // Without a Standort the radii text is cleared, so no stale figures remain from an earlier
    // one.
    RadiiLabel->setText(
        m_evaluation.standort
            ? QStringLiteral("Die Hälfte der Einträge mit Koordinaten liegt innerhalb von %1, "
                             "80 % innerhalb von %2. Ohne Koordinaten: %3.")
                  .arg(kilometres(table.radius50), kilometres(table.radius80),
                       germanNumber(table.unlocated))
            : QString());
    // The lambda holds its own copy of `bars`, so the chart can repaint after this function
    // returns and until the next refresh replaces it.
    BandsChart->setPaint(
        [bars](QPainter &painter, const QRectF &area) { paintBars(painter, area, bars); });
}

QLayout *EvaluationWindow::buildRange()
{
    RangeChoice = new QComboBox(this);
    // The items follow ::RangeChoice's order: currentIndex is cast to that enum in range() and in
    // the date handlers.
    RangeChoice->addItems({QStringLiteral("Alles"), QStringLiteral("Dieser Monat"),
                           QStringLiteral("Letzter Monat"), QStringLiteral("Dieses Jahr"),
                           QStringLiteral("Von … bis …")});
    const QDate today = QDate::currentDate();
    // Before restoreRange runs, the edits show the first of this month to today.
    FromEdit = new QDateEdit(QDate(today.year(), today.month(), 1), this);
    ToEdit = new QDateEdit(today, this);
    for (QDateEdit *edit : {FromEdit, ToEdit}) {
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setCalendarPopup(true);
        // A changed date is a range of one's own.
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            // m_showingRange is set while the code itself moves the dates or the choice, so those
            // moves do not count as the user's own range.
            if (m_showingRange)
                return;
            // Switching the choice to Chosen under the guard keeps the combo box's handler from
            // calling rangeChosen as well, so one date edit gives one refresh.
            m_showingRange = true;
            RangeChoice->setCurrentIndex(static_cast<int>(::RangeChoice::Chosen));
            m_showingRange = false;
            rangeChosen(true);
        });
    }
    // Fires both for the user's choice and for setCurrentIndex calls, so the guard is needed here
    // too.
    connect(RangeChoice, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_showingRange)
            rangeChosen(true);
    });
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Zeitraum:"), this));
    row->addWidget(RangeChoice);
    row->addWidget(new QLabel(QStringLiteral("von"), this));
    row->addWidget(FromEdit);
    row->addWidget(new QLabel(QStringLiteral("bis"), this));
    row->addWidget(ToEdit);
    row->addStretch();
    return row;
}

DayRange EvaluationWindow::range() const
{
    // "This month", "last month" and "this year" are computed from today's date on each call, so
    // the same choice covers other days after midnight or on another day.
    return rangeOfChoice(static_cast<::RangeChoice>(RangeChoice->currentIndex()),
                         QDate::currentDate(), {FromEdit->date(), ToEdit->date()});
}

void EvaluationWindow::rangeChosen(bool keep)
{
    // For every choice but "Alles" the edits are set to the days the choice covers, under the
    // guard, so their dateChanged signals do not switch the choice to Chosen; under "Alles" the
    // edits keep their last dates.
    const DayRange days = range();
    if (!days.isAll()) {
        m_showingRange = true;
        FromEdit->setDate(days.from);
        ToEdit->setDate(days.to);
        m_showingRange = false;
    }
    // Only changes the user made are stored; the index is clamped to 0–4 so that rangeNames.at
    // stays within its five names.
    if (keep) {
        QSettings settings(FormStorage::settingsFile(m_platform.executablePath()),
                           QSettings::IniFormat);
        settings.setValue(rangeKey, rangeNames.at(static_cast<std::size_t>(
                                        std::clamp(RangeChoice->currentIndex(), 0, 4))));
        // Dates are stored in ISO format, the same format restoreRange reads them back with.
        settings.setValue(fromKey, FromEdit->date().toString(Qt::ISODate));
        settings.setValue(toKey, ToEdit->date().toString(Qt::ISODate));
    }
    refresh();
}

void EvaluationWindow::restoreRange()
{
    // Reads what rangeChosen stored; it neither stores anything nor refreshes, and the constructor
    // refreshes after it.
    const QSettings settings(FormStorage::settingsFile(m_platform.executablePath()),
                             QSettings::IniFormat);
    const auto name =
        std::find(rangeNames.begin(), rangeNames.end(), settings.value(rangeKey).toString());
    const QDate from = QDate::fromString(settings.value(fromKey).toString(), Qt::ISODate);
    const QDate to = QDate::fromString(settings.value(toKey).toString(), Qt::ISODate);
    // The guard stays set across both date changes and the change of choice, so none of them calls
    // rangeChosen.
    m_showingRange = true;
    // Dates that are missing, unreadable or reversed leave the edits at their defaults.
    if (from.isValid() && to.isValid() && from <= to) {
        FromEdit->setDate(from);
        ToEdit->setDate(to);
    }
    // None kept, or one of another version: "Alles".
    RangeChoice->setCurrentIndex(
        name == rangeNames.end() ? 0 : static_cast<int>(name - rangeNames.begin()));
    m_showingRange = false;
    // As in rangeChosen: a computed range such as "this month" replaces the kept dates with
    // today's span.
    const DayRange days = range();
    if (!days.isAll()) {
        m_showingRange = true;
        FromEdit->setDate(days.from);
        ToEdit->setDate(days.to);
        m_showingRange = false;
    }
}

QWidget *EvaluationWindow::buildTimes()
{
    auto *part = new QWidget(this);
    TimeLabel = new QLabel(part);
    TimeLabel->setWordWrap(true);
    DaysChart = new ChartView(part);
    HoursChart = new ChartView(part);
    auto *layout = new QVBoxLayout(part);
    layout->addWidget(TimeLabel);
    // The day chart and the hour grid get a stretch factor of 1 each, so they share the height
    // left below the label.
    layout->addWidget(DaysChart, 1);
    layout->addWidget(HoursChart, 1);
    return part;
}

void EvaluationWindow::showTimes()
{
    const DayTotals &days = m_evaluation.days;
    // Today, this week and this month are shown whatever range is chosen.
    const QString recent = QStringLiteral("Heute: %1 · diese Woche: %2 · dieser Monat: %3")
                               .arg(germanNumber(days.today), germanNumber(days.thisWeek),
                                    germanNumber(days.thisMonth));
    // Entries without a time count under "Alles" only: a range says how many it leaves out.
    TimeLabel->setText(
        days.all ? recent + QStringLiteral(" · alle mit Zeit: %1\n"
                                           "Ohne Zeit: %2 Einträge (vor dem Journal gezählt, "
                                           "geöffnet oder wiederhergestellt), nicht auf die "
                                           "Tage verteilt, in den anderen Teilen mitgezählt.")
                                .arg(germanNumber(days.withTime), germanNumber(days.withoutTime))
                 : recent + QStringLiteral(" · im Zeitraum: %1\n"
                                           "Einträge ohne Zeit (%2) zählen nur unter „Alles“.")
                                .arg(germanNumber(days.withTime), germanNumber(days.withoutTime)));
    const std::vector<ChartBar> bars = dayBars(days);
    DaysChart->setPaint(
        [bars](QPainter &painter, const QRectF &area) { paintBars(painter, area, bars); });
    // The grid is copied by value into the lambda, as the bars are, so painting does not read
    // m_evaluation after a later refresh has replaced it.
    const auto grid = m_evaluation.perWeekdayHour;
    HoursChart->setPaint(
        [grid](QPainter &painter, const QRectF &area) { paintHourGrid(painter, area, grid); });
}

void EvaluationWindow::partShown(int index)
{
    // Each switch to the distance tab without a Standort asks again; a cancel leaves the tab
    // without figures.
    if (index == distancePart && !m_evaluation.standort && askStandort())
        refresh();
}

bool EvaluationWindow::askStandort()
{
    const QString title = QStringLiteral("Standort");
    const auto typed = m_platform.askText(
        title,
        QStringLiteral("Postleitzahl des Standorts, von dem aus die Entfernungen gemessen "
                       "werden (mit „A-“ oder „CH-“ für Österreich oder die Schweiz):"),
        m_evaluation.standort ? m_evaluation.standort->code : QString());
    // A cancel or a blank answer changes nothing and returns false.
    if (!typed || typed->trimmed().isEmpty())
        return false;
    const TypedCode code = splitCountryPrefix(*typed);
    // Without an "A-" or "CH-" prefix the session's country is used, clamped to 0–2.
    const int country = code.country.value_or(std::clamp(m_session.country(), 0, 2));
    // An unknown code is reported and nothing is stored, so the setting keeps the previous
    // Standort.
    if (!findStandort(*m_places, code.code, country)) {
        m_platform.showMessage(QStringLiteral("Die Postleitzahl %1 ist %2 nicht bekannt. Der "
                                              "Standort wurde nicht geändert.")
                                   .arg(code.code, inCountryText(country)),
                               title, Platform::Icon::Stop);
        return false;
    }
    try {
        // Returns true only after the setting is stored; refresh reads it back from there.
        storeStandortSetting(m_platform.executablePath(), {code.code, country});
    } catch (const FileError &error) {
        m_platform.showError(error.text());
        return false;
    }
    return true;
}

void EvaluationWindow::printReport()
{
    // The default title is offered for editing; a cancel at the title or at the file dialog ends
    // without writing anything.
    const auto title = m_platform.askText(QStringLiteral("Drucken / PDF"), QStringLiteral("Titel:"),
                                          defaultReportTitle(m_evaluation));
    if (!title)
        return;
    const auto path =
        m_platform.chooseSaveFile(QStringLiteral("PDF-Dateien (*.pdf)"), QStringLiteral("pdf"));
    if (!path)
        return;
    try {
        // Write failures are shown to the user and go no further.
        writeReport(*path, m_evaluation, *title);
    } catch (const FileError &error) {
        m_platform.showError(error.text());
    }
}
