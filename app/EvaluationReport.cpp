/*
 * Paints the evaluation onto one A4 PDF page and writes that page to a file. reportBytes opens a
 * QPdfWriter on an in-memory buffer at 72 dpi with no page margins, so the constants below are
 * points measured from the sheet's corner. paintPage then lays out the title, the date line, the
 * map, the places, the distance bands, the regions and the day chart. Each block's painter takes a
 * top and returns where it ended, so the next block is placed from that value. Columns is a small
 * cursor that draws a bold heading and rows of texts at fractions of a width, moving its top down
 * as it goes. writeReport replaces the file's content with the bytes and rethrows a FileError with
 * a text naming the report and the path.
 */
#include "app/EvaluationReport.h"

#include <algorithm>

#include <QBuffer>
#include <QCoreApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include "app/EvaluationCharts.h"
#include "util/AppFolders.h"
#include "util/Errors.h"
#include "util/GermanNumbers.h"
#include "util/ReplaceFile.h"
#include "util/SystemReason.h"

namespace {

// The page is laid out in points (1/72 inch): A4 is 595 × 842, with a margin of 40 around.
constexpr double margin = 40.0;
// 595 − 2 × 40 leaves 515 points between the margins.
constexpr double pageWidth = 595.0 - 2 * margin;
constexpr double lineHeight = 12.0;
// Two columns of 515 / 2 − 10 = 247.5 points: the left one ends at 287.5, and the right one starts
// at 40 + 257.5 + 10 = 307.5, which leaves 20 points between them.
constexpr double columnWidth = pageWidth / 2 - 10;
constexpr double rightColumn = margin + pageWidth / 2 + 10;
// reportMapArea uses this height, and paintPage keeps the blocks below the map at least this far
// below the page's content top.
constexpr double reportMapHeight = 300.0;
// Both counts cap the rows shown and also appear in their blocks' headings.
constexpr int placeLines = 15;
constexpr int regionLines = 12;
// The title's line: a long title is set smaller, down to the size at which two lines still fit.
constexpr double titleHeight = 24.0;
// paintTitle tries sizes from 15 down in steps of 0.5; if none down to 9.5 fits, the title is set
// at 9 on two lines.
constexpr double largestTitleSize = 15.0;
constexpr double smallestTitleSize = 9.0;

// "All entries" wins over any dates; a missing start or end date gives the text for no range;
// otherwise it gives both dates joined by a dash.
QString period(const DayTotals &days)
{
    const QString format = QStringLiteral("dd.MM.yyyy");
    if (days.all)
        return QStringLiteral("alle Einträge");
    if (!days.from.isValid() || !days.to.isValid())
        return QStringLiteral("ohne Zeitraum");
    return days.from.toString(format) + QStringLiteral("–") + days.to.toString(format);
}

// The page writes shares with 1 passed to germanNumber, where the window's tables pass 2.
QString share(double percent)
{
    return germanNumber(percent, 1) + QStringLiteral(" %");
}

// A heading, then lines of columns (x offsets within `width`; numbers set right).
class Columns
{
public:
    // The painter is held by reference, so a Columns must not outlive it; m_top is the cursor that
    // heading and line move down.
    Columns(QPainter &painter, double left, double top, double width)
        : m_painter(painter), m_left(left), m_top(top), m_width(width)
    {
    }
    void heading(const QString &text)
    {
        // save and restore keep the bold font from reaching the lines drawn after the heading; the
        // heading then takes 4 points more than a plain line.
        QFont bold = m_painter.font();
        bold.setBold(true);
        m_painter.save();
        m_painter.setFont(bold);
        m_painter.drawText(QRectF(m_left, m_top, m_width, lineHeight + 2), Qt::AlignLeft, text);
        m_painter.restore();
        m_top += lineHeight + 4;
    }
    // Texts at fractions of the width; the last two columns right-aligned.
    void line(const QStringList &texts, const std::vector<double> &starts)
    {
        // `starts` needs at least one entry per text. Each text's box runs from its start to the
        // next start, or to the right edge for the last text, less a 4-point gap. For example,
        // with a width of 247.5 and starts {0, 0.36, …}, the first box spans 89.1 points and holds
        // 85.1 points of text.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const double start = m_left + m_width * starts[static_cast<std::size_t>(i)];
            const double end = i + 1 < texts.size()
                                   ? m_left + m_width * starts[static_cast<std::size_t>(i + 1)]
                                   : m_left + m_width;
            // Only lines with three or more texts set their last two right-aligned, so a one-text
            // note stays left-aligned.
            const bool number = texts.size() >= 3 && i >= texts.size() - 2;
            m_painter.drawText(QRectF(start, m_top, end - start - 4, lineHeight),
                               (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                               m_painter.fontMetrics().elidedText(
                                   texts[i], Qt::ElideRight, static_cast<int>(end - start - 4)));
        }
        m_top += lineHeight;
    }
    double top() const { return m_top; }

private:
    QPainter &m_painter;
    double m_left;
    double m_top;
    double m_width;
};

// Right-hand column: up to placeLines towns in the order evaluation.towns holds them, each with
// its codes joined. Returns the top below the last line, which paintPage uses to place the
// distance table.
double paintPlaces(QPainter &painter, const Evaluation &evaluation, double top)
{
    // By town, with its codes: a city of many codes is one line, "Karlsruhe 76131, 76133, …".
    Columns columns(painter, rightColumn, top, columnWidth);
    columns.heading(QStringLiteral("Orte (die %1 häufigsten)").arg(placeLines));
    // With fewer towns than placeLines, all of them are shown; with none, only the heading is
    // drawn.
    const auto shown = std::min<std::size_t>(evaluation.towns.size(), placeLines);
    const std::vector<double> starts{0.0, 0.36, 0.72, 0.86};
    for (std::size_t i = 0; i < shown; ++i) {
        const TownLine &town = evaluation.towns[i];
        columns.line({town.name, town.codes.join(QStringLiteral(", ")), germanNumber(town.entries),
                      share(town.share)},
                     starts);
    }
    return columns.top();
}

// The lines of the regions with the most entries, the most first: the page has room for a few,
// and those say most.
std::vector<std::size_t> largestRegions(const RegionTable &table)
{
    // Lines with an empty region are the countries' totals and are left out here; paintRegions
    // prints them after these lines.
    std::vector<std::size_t> regions;
    for (std::size_t i = 0; i < table.lines.size(); ++i)
        if (!table.lines[i].region.isEmpty())
            regions.push_back(i);
    // stable_sort keeps the table's own order among regions with equal counts.
    std::stable_sort(regions.begin(), regions.end(), [&table](std::size_t a, std::size_t b) {
        return table.lines[a].entries > table.lines[b].entries;
    });
    // Returns indices into table.lines, not copies, cut to regionLines.
    regions.resize(std::min<std::size_t>(regions.size(), regionLines));
    return regions;
}

double paintRegions(QPainter &painter, const Evaluation &evaluation, double top)
{
    // Left-hand column, starting below the map, which is the `below` computed in paintPage.
    Columns columns(painter, margin, top, columnWidth);
    columns.heading(QStringLiteral("Regionen (die %1 häufigsten)").arg(regionLines));
    const std::vector<double> starts{0.0, 0.3, 0.72, 0.86};
    const RegionTable &table = evaluation.regions;
    const auto paint = [&](const RegionLine &line) {
        columns.line({line.country, line.region.isEmpty() ? QStringLiteral("Summe") : line.region,
                      germanNumber(line.entries), share(line.share)},
                     starts);
    };
    // The regions with the most entries, then each country's total.
    for (const std::size_t i : largestRegions(table))
        paint(table.lines[i]);
    // The country totals follow the largest regions in the order the table holds them, so a
    // country's total does not stand among its own regions.
    for (const RegionLine &line : table.lines)
        if (line.region.isEmpty())
            paint(line);
    // An empty total gives a share of 0 instead of dividing by zero; for example, 30 of 600
    // entries without a place give 5.0.
    columns.line({QString(), QStringLiteral("ohne Zuordnung"), germanNumber(table.withoutPlace),
                  share(table.total > 0 ? 100.0 * static_cast<double>(table.withoutPlace) /
                                              static_cast<double>(table.total)
                                        : 0.0)},
                 starts);
    // Four texts with an empty share, so the total's count still sits right-aligned in the third
    // column.
    columns.line({QStringLiteral("Gesamt"), QString(), germanNumber(table.total), QString()},
                 starts);
    return columns.top();
}

// The bands' table in the right column; their bars go beside the regions (`barsTop`).
void paintDistances(QPainter &painter, const Evaluation &evaluation, double top, double barsTop)
{
    // Without a Standort only the heading is drawn: no bands, no radii and no bars, which leaves
    // the room beside the regions empty.
    Columns columns(painter, rightColumn, top, columnWidth);
    const DistanceTable &table = evaluation.distances;
    if (!evaluation.standort) {
        columns.heading(QStringLiteral("Entfernung: kein Standort gesetzt"));
        return;
    }
    columns.heading(QStringLiteral("Entfernung von %1").arg(standortCaption(*evaluation.standort)));
    std::vector<ChartBar> bars;
    // Each band gives one table line and one bar; the bar's label drops " km" so that more labels
    // fit under narrow bars.
    for (int band = 0; band < bandCount; ++band) {
        const std::int64_t entries = table.bands[static_cast<std::size_t>(band)];
        columns.line({bandCaption(band), germanNumber(entries), share(table.share(band))},
                     {0.0, 0.5, 0.75});
        bars.push_back({bandCaption(band).remove(QStringLiteral(" km")), entries});
    }
    const auto km = [](const std::optional<double> &value) {
        return value ? germanNumber(*value, 1) + QStringLiteral(" km") : QStringLiteral("–");
    };
    // The empty middle text keeps the line at three texts, so the radius stands right-aligned in
    // the last column like the counts above it.
    columns.line({QStringLiteral("50 % innerhalb von"), QString(), km(table.radius50)},
                 {0.0, 0.5, 0.75});
    columns.line({QStringLiteral("80 % innerhalb von"), QString(), km(table.radius80)},
                 {0.0, 0.5, 0.75});
    // 120 points high at `barsTop`; paintPage lets the day chart start no higher than 124 points
    // below that.
    paintBars(painter, QRectF(rightColumn, barsTop, columnWidth, 120), bars);
}

// Spans the full page width under the regions.
void paintDays(QPainter &painter, const Evaluation &evaluation, double top)
{
    Columns columns(painter, margin, top, pageWidth);
    const DayTotals &days = evaluation.days;
    const QString format = QStringLiteral("dd.MM.yyyy");
    const QString span =
        days.from.toString(format) + QStringLiteral("–") + days.to.toString(format);
    // Under "all" the heading shows the dates the entries actually cover instead of the words for
    // all entries; otherwise period gives either the same dates or the text for no range.
    columns.heading(QStringLiteral("Einträge pro Tag, %1").arg(days.all ? span : period(days)));
    // The chart is 100 points high; the note below starts 104 points under the heading, so 4
    // points stay free below the chart.
    paintBars(painter, QRectF(margin, columns.top(), pageWidth, 100), dayBars(days));
    Columns note(painter, margin, columns.top() + 104, pageWidth);
    // Entries without a time count under "Alles" only, in every part of the page.
    note.line({days.all ? QStringLiteral("%1 Einträge mit Zeit; %2 Einträge ohne Zeit (vor dem "
                                         "Journal gezählt, geöffnet oder wiederhergestellt), "
                                         "in den anderen Teilen mitgezählt")
                              .arg(germanNumber(days.withTime), germanNumber(days.withoutTime))
                        : QStringLiteral("%1 Einträge im Zeitraum; Einträge ohne Zeit (%2) zählen "
                                         "nur unter „Alles“")
                              .arg(germanNumber(days.withTime), germanNumber(days.withoutTime))},
              {0.0});
}

// The title on one line in the largest size that fits, down to the smallest; a longer one on two
// lines in that size, the second cut short with "…" where even they do not hold it.
void paintTitle(QPainter &painter, const QRectF &area, const QString &title)
{
    // The painter's font is restored at both returns, so the caller's 8-point font applies again
    // after the title.
    painter.save();
    QFont font = painter.font();
    font.setBold(true);
    double size = largestTitleSize;
    // Each size is measured on the painter's device, which is the PDF writer at 72 dpi; the loop
    // stops at the first size that fits.
    for (; size > smallestTitleSize; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetricsF(font, painter.device()).horizontalAdvance(title) <= area.width())
            break;
    }
    font.setPointSizeF(size);
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    // Checked again because the loop may end at the smallest size without any fit.
    if (metrics.horizontalAdvance(title) <= area.width()) {
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, title);
        painter.restore();
        return;
    }
    // Only one line is laid out at the area's width; its length in characters splits the title,
    // wrapping at a word where possible and anywhere otherwise.
    QTextLayout layout(title, font, painter.device());
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(area.width());
    layout.endLayout();
    const QString firstText = title.first(first.textLength()).trimmed();
    const QString rest = metrics.elidedText(title.sliced(first.textLength()).trimmed(),
                                            Qt::ElideRight, area.width());
    const double lineSpacing = metrics.lineSpacing();
    // Both lines are centred around the area's middle: with the area at 40 and 24 high, the centre
    // is 52, so with a spacing of 12 the lines take 40–52 and 52–64.
    const double top = area.center().y() - lineSpacing;
    painter.drawText(QRectF(area.left(), top, area.width(), lineSpacing), Qt::AlignLeft, firstText);
    painter.drawText(QRectF(area.left(), top + lineSpacing, area.width(), lineSpacing),
                     Qt::AlignLeft, rest);
    painter.restore();
}

// Sets an 8-point Sans font that every block uses unless it changes the font itself.
void paintPage(QPainter &painter, const Evaluation &evaluation, const QString &title,
               const ReportMapOutlines &outlines)
{
    QFont font(QStringLiteral("Sans"));
    font.setPointSizeF(8);
    painter.setFont(font);
    paintTitle(painter, QRectF(margin, margin, pageWidth, titleHeight), title);
    painter.drawText(QRectF(margin, margin + titleHeight, pageWidth, lineHeight), Qt::AlignLeft,
                     QStringLiteral("%1 · Stand %2")
                         .arg(counted(evaluation.regions.total, u"Eintrag", u"Einträge"),
                              QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    // The map and beside it the places and the distance bands; below them the regions beside
    // the bands' bars, then the day chart across the page.
    const double top = margin + 50;
    paintReportMap(painter, reportMapArea(), outlines, evaluation);
    // The distance table starts 10 points under the last place line.
    const double right = paintPlaces(painter, evaluation, top) + 10;
    // The later of the map's bottom and the places' end plus 8 lines and 16 points, then 14 more.
    // For example, with 15 places the places end at 286, so right is 296, and 296 + 112 = 408
    // beats the map's 390, giving 422.
    const double below = std::max(top + reportMapHeight, right + 8 * lineHeight + 16) + 14;
    paintDistances(painter, evaluation, right, below);
    // The day chart must clear both the regions table and the bars, which end 120 points below
    // `below`.
    const double regions = std::max(paintRegions(painter, evaluation, below), below + 124);
    paintDays(painter, evaluation, regions + 14);
}

} // namespace

// The title falls back to the words for no Standort when none is set, and the range comes from
// period.
QString defaultReportTitle(const Evaluation &evaluation)
{
    return QStringLiteral("Besucherherkunft – %1 – %2")
        .arg(evaluation.standort ? standortCaption(*evaluation.standort)
                                 : QStringLiteral("ohne Standort"),
             period(evaluation.days));
}

QRectF reportMapArea()
{
    // Same top as paintPage's `top`, in the left column's width.
    return {margin, margin + 50, columnWidth, reportMapHeight};
}

QByteArray reportBytes(const Evaluation &evaluation, const QString &title,
                       const ReportMapOutlines &outlines)
{
    // The inner block destroys the painter and then the writer before the bytes are returned;
    // ending the painter is what completes the PDF in the buffer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 dots per inch one device unit is one point, which is the unit every constant above
        // is written in.
        writer.setResolution(72);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Brivola"));
        QPainter painter(&writer);
        paintPage(painter, evaluation, title, outlines);
    }
    return bytes;
}

// The outlines are read from the program's folder on each call.
void writeReport(const QString &path, const Evaluation &evaluation, const QString &title)
{
    writeReport(path, evaluation, title,
                readReportMapOutlines(programFolder(QCoreApplication::applicationFilePath())));
}

void writeReport(const QString &path, const Evaluation &evaluation, const QString &title,
                 const ReportMapOutlines &outlines)
{
    // The rethrown error keeps the system error and adds a text naming the report and the path.
    try {
        replaceFileContent(path, reportBytes(evaluation, title, outlines));
    } catch (const FileError &error) {
        throw FileError(replaceFailureText(QStringLiteral("Der Bericht"), path, error),
                        error.systemError());
    }
}
