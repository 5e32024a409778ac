// The window's parts "Entfernung" and "Zeit", and what asks the user: the Standort and the
// printed page.
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/EvaluationCharts.h"
#include "app/EvaluationReport.h"
#include "app/EvaluationWindow.h"
#include "app/FigureTableModel.h"
#include "app/StandortSetting.h"
#include "geo/Countries.h"
#include "geo/CountryPrefix.h"
#include "session/TallySession.h"
#include "util/Errors.h"
#include "util/Platform.h"

namespace {

constexpr int distancePart = 2;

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
    connect(StandortBtn, &QPushButton::clicked, this, [this] {
        if (askStandort())
            refresh();
    });
    m_bandsModel = new FigureTableModel(
        {QStringLiteral("Entfernung"), QStringLiteral("Anzahl"), QStringLiteral("Anteil")}, this);
    BandsView = new QTableView(part);
    BandsView->setModel(m_bandsModel);
    BandsView->verticalHeader()->hide();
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
    for (int band = 0; band < bandCount; ++band) {
        const std::int64_t entries = table.bands[static_cast<std::size_t>(band)];
        rows.push_back(
            {{bandCaption(band), {}},
             {germanNumber(entries), QVariant::fromValue<qlonglong>(entries)},
             {germanNumber(table.share(band), 2) + QStringLiteral(" %"), table.share(band)}});
        bars.push_back({bandCaption(band), entries});
    }
    m_bandsModel->setRows(std::move(rows));
    RadiiLabel->setText(
        m_evaluation.standort
            ? QStringLiteral("Die Hälfte der Einträge mit Koordinaten liegt innerhalb von %1, "
                             "80 % innerhalb von %2. Ohne Koordinaten: %3.")
                  .arg(kilometres(table.radius50), kilometres(table.radius80),
                       germanNumber(table.unlocated))
            : QString());
    BandsChart->setPaint(
        [bars](QPainter &painter, const QRectF &area) { paintBars(painter, area, bars); });
}

QWidget *EvaluationWindow::buildTimes()
{
    auto *part = new QWidget(this);
    const QDate today = QDate::currentDate();
    FromEdit = new QDateEdit(QDate(today.year(), today.month(), 1), part);
    ToEdit = new QDateEdit(today, part);
    for (QDateEdit *edit : {FromEdit, ToEdit}) {
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setCalendarPopup(true);
        connect(edit, &QDateEdit::dateChanged, this, [this] { refresh(); });
    }
    TimeLabel = new QLabel(part);
    TimeLabel->setWordWrap(true);
    DaysChart = new ChartView(part);
    HoursChart = new ChartView(part);
    auto *range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("von"), part));
    range->addWidget(FromEdit);
    range->addWidget(new QLabel(QStringLiteral("bis"), part));
    range->addWidget(ToEdit);
    range->addStretch();
    auto *layout = new QVBoxLayout(part);
    layout->addLayout(range);
    layout->addWidget(TimeLabel);
    layout->addWidget(DaysChart, 1);
    layout->addWidget(HoursChart, 1);
    return part;
}

void EvaluationWindow::showTimes()
{
    const DayTotals &days = m_evaluation.days;
    TimeLabel->setText(
        QStringLiteral("Heute: %1 · diese Woche: %2 · dieser Monat: %3 · im Zeitraum: %4\n"
                       "Ohne Zeit: %5 Einträge (vor dem Journal gezählt, geöffnet oder "
                       "wiederhergestellt), nicht auf die Tage verteilt.")
            .arg(germanNumber(days.today), germanNumber(days.thisWeek),
                 germanNumber(days.thisMonth), germanNumber(days.withTime),
                 germanNumber(days.withoutTime)));
    const std::vector<ChartBar> bars = dayBars(days);
    DaysChart->setPaint(
        [bars](QPainter &painter, const QRectF &area) { paintBars(painter, area, bars); });
    const auto grid = m_times.perWeekdayHour;
    HoursChart->setPaint(
        [grid](QPainter &painter, const QRectF &area) { paintHourGrid(painter, area, grid); });
}

void EvaluationWindow::partShown(int index)
{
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
    if (!typed || typed->trimmed().isEmpty())
        return false;
    const TypedCode code = splitCountryPrefix(*typed);
    const int country = code.country.value_or(std::clamp(m_session.country(), 0, 2));
    if (!findStandort(*m_places, code.code, country)) {
        m_platform.showMessage(QStringLiteral("Die Postleitzahl %1 ist %2 nicht bekannt. Der "
                                              "Standort wurde nicht geändert.")
                                   .arg(code.code, inCountryText(country)),
                               title, Platform::Icon::Stop);
        return false;
    }
    try {
        storeStandortSetting(m_platform.executablePath(), {code.code, country});
    } catch (const FileError &error) {
        m_platform.showError(error.text());
        return false;
    }
    return true;
}

void EvaluationWindow::printReport()
{
    const auto title = m_platform.askText(QStringLiteral("Drucken / PDF"), QStringLiteral("Titel:"),
                                          defaultReportTitle(m_evaluation));
    if (!title)
        return;
    const auto path =
        m_platform.chooseSaveFile(QStringLiteral("PDF-Dateien (*.pdf)"), QStringLiteral("pdf"));
    if (!path)
        return;
    try {
        writeReport(*path, m_evaluation, *title);
    } catch (const FileError &error) {
        m_platform.showError(error.text());
    }
}
