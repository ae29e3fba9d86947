/*
 * Lays out the runs as a table, then one grade chart and one question chart per chosen subject, on
 * landscape A4 pages of a PDF. WriteClassSheet passes a temporary name to WriteClassSheetFile
 * through WriteWholeOrNothing, so the real path changes only once the PDF is complete. The layout
 * loop runs twice over the same rows and charts, and its small lambdas share one vertical position
 * and one page number. Both passes must move these two alike, or the page count found by the first
 * will not match what the second draws.
 */
#include "ClassSheet.h"

#include "Charts.h"
#include "Exports.h"
#include "ItemAnalysis.h"

#include <QAbstractAxis>
#include <QChart>
#include <QCoreApplication>
#include <QFile>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace kavro::results {

namespace {

// Without shaping there are no ligatures: "fi" stays two letters that a PDF reader finds and copies.
QFont Unligated(QFont font) {
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Takes over `chart`: the local scene owns it once added and deletes it on return, so each call
// needs a fresh chart that nobody uses afterwards.
void DrawChart(QPainter& painter, QChart* chart, const QRectF& target) {
    chart->setTitleFont(Unligated(chart->titleFont()));
    chart->legend()->setFont(Unligated(chart->legend()->font()));
    for (QAbstractAxis* axis : chart->axes())
        axis->setLabelsFont(Unligated(axis->labelsFont()));
    // Laid out at a screen's size and scaled onto the page, so its fonts keep their proportions.
    QGraphicsScene scene;
    scene.addItem(chart);
    // The source gets the target's proportions, so the scaled picture fills the target without
    // bands: a target 800 wide and 400 high gives 640 by 320.
    const QRectF source(0, 0, 640, 640 * target.height() / target.width());
    chart->setGeometry(source);
    // No event loop turns between here and the rendering, so the layout pending from the new
    // geometry and fonts is forced now.
    chart->layout()->activate();
    scene.setSceneRect(source);
    scene.render(&painter, target, source);
}

// The runs' first and last days, and the figures of the whole sheet, for its first page.
QString SummaryLine(const std::vector<ResultRow>& rows) {
    // front() below needs at least one row.
    if (rows.empty())
        return QCoreApplication::translate("Results", "no runs");
    QDate first = rows.front().Date, last = first;
    int finished = 0;
    for (const ResultRow& row : rows) {
        first = std::min(first, row.Date);
        last = std::max(last, row.Date);
        finished += row.Finished;
    }
    QString line = QCoreApplication::translate("Results", "%1 – %2: %3 runs, %4 finished")
                       .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate))
                       .arg(rows.size())
                       .arg(finished);
    const SummaryFigures all = Summarise(Pointers(rows));
    // With no scored run there is nothing to average, and the line ends after the counts.
    if (all.Scored > 0)
        line += QCoreApplication::translate("Results", "; percent: mean %1, median %2, standard deviation %3")
                    .arg(Rounded(all.Mean, 1))
                    .arg(Rounded(all.Median, 1))
                    .arg(Rounded(all.StandardDeviation, 1));
    return line;
}

} // namespace

// The sheet itself, written straight to `path`.
QString WriteClassSheetFile(const std::vector<ResultRow>& rows, const QString& heading, const QString& chartSubject,
                            const QString& path);

QString WriteClassSheet(const std::vector<ResultRow>& rows, const QString& heading, const QString& chartSubject,
                        const QString& path) {
    // A PDF ends with its end-of-file mark: one cut short by a full disk has none.
    return WriteWholeOrNothing(
        path, [&](const QString& temporary) { return WriteClassSheetFile(rows, heading, chartSubject, temporary); },
        [](const QByteArray& tail) { return tail.contains("%%EOF"); });
}

// Returns an empty text on success. Its messages name the `path` it was given, the temporary one,
// which WriteWholeOrNothing swaps for the real name.
QString WriteClassSheetFile(const std::vector<ResultRow>& rows, const QString& heading, const QString& chartSubject,
                            const QString& path) {
    {
        // Opening the file first yields the system's reason for a refusal, which the later painter
        // check cannot give. The inner scope closes the probe before the PDF writer opens the same
        // path.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return QCoreApplication::translate("Results", "cannot write %1: %2").arg(path, probe.errorString());
    }
    QPdfWriter pdf(path);
    // Size, orientation, margins and resolution are set before the painter starts, so that the
    // first page has them too. At 150 dots per inch the area inside the margins is about 1610 by
    // 1100 units, and all lengths below are in these units.
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    pdf.setResolution(150);
    pdf.setTitle(QCoreApplication::translate("Results", "Class sheet"));
    QPainter painter(&pdf);
    if (!painter.isActive())
        return QCoreApplication::translate("Results", "cannot write %1").arg(path);
    const QRect page = painter.viewport();
    QFont font = Unligated(QFont(QStringLiteral("DejaVu Sans")));
    font.setPointSizeF(8.5);
    QFont headingFont = font;
    headingFont.setPointSizeF(13);
    headingFont.setBold(true);
    QFont boldFont = font;
    boldFont.setBold(true);
    painter.setFont(font);
    // Measured against the PDF rather than the screen; otherwise the widths would be in another
    // resolution than the drawing.
    const QFontMetrics metrics(font, &pdf);
    const QFontMetrics boldMetrics(boldFont, &pdf);
    const int lineHeight = metrics.height() + 6;

    // Date, group, name, subject, right, wrong, don't know, not answered, percent, grade.
    const QStringList titles = ColumnTitles();
    // Indices into ColumnTitles; 4, the number of questions, is left out. The order must match the
    // cells of cellsOf, because one index `c` serves the titles, the widths and the cells.
    const std::vector<int> columns{0, 1, 2, 3, 5, 6, 7, 8, 9, 10};
    const auto cellsOf = [](const ResultRow& row) {
        return QStringList{row.Time ? QDateTime(row.Date, *row.Time).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                    : row.Date.toString(Qt::ISODate),
                           row.Group,
                           row.Name,
                           row.Subject,
                           QString::number(row.Right),
                           QString::number(row.Wrong),
                           QString::number(row.DontKnow),
                           QString::number(row.NotAnswered),
                           row.HasPercent ? QString::number(row.Percent) : QString(),
                           GradeText(row)};
    };
    // Each column as wide as its widest text; the name and the subject give way when all do not fit.
    const int padding = metrics.horizontalAdvance(QLatin1Char('M'));
    std::vector<int> widths(columns.size());
    for (size_t c = 0; c < columns.size(); ++c)
        widths[c] = boldMetrics.horizontalAdvance(titles[columns[c]]) + padding;
    for (const ResultRow& row : rows) {
        const QStringList cells = cellsOf(row);
        for (size_t c = 0; c < columns.size(); ++c)
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(cells[static_cast<qsizetype>(c)]) + padding);
    }
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    // Never zero, since every width includes the padding, so the division below is sound.
    const int flexible = widths[2] + widths[3];
    const int spare = page.width() - total;
    // With 100 units to spare, the name and the subject gain 50 each. With 200 too few and widths
    // of 300 and 500, room is 600, shared in proportion as 225 and 375. Room does not drop below a
    // fifth of the page, so both columns stay readable.
    if (spare >= 0) {
        widths[2] += spare / 2;
        widths[3] += spare - spare / 2;
    } else {
        const int room = std::max(page.width() / 5, flexible + spare);
        widths[2] = room * widths[2] / flexible;
        widths[3] = room - widths[2];
    }

    const std::vector<const ResultRow*> pointers = Pointers(rows);
    QStringList subjects;
    if (!chartSubject.isEmpty())
        subjects << chartSubject;
    else
        subjects = SubjectTitles(rows);
    const int charts = 1 + static_cast<int>(subjects.size());
    // Two rows of charts take 84 percent of the height, which leaves the rest for the heading and
    // the footer.
    const int chartHeight = static_cast<int>(page.height() * 0.42);
    const int footer = lineHeight;
    const int bottom = page.height() - footer;

    // Laid out twice: once to count the pages, once to draw them with "page i of n".
    int pages = 0;
    // Whatever moves `y` or `pageNumber` stays outside the `drawing` checks, so both passes break
    // pages at the same places.
    for (const bool drawing : {false, true}) {
        int pageNumber = 1;
        int y = 0;
        const auto footerLine = [&] {
            if (drawing)
                painter.drawText(QRect(0, bottom, page.width(), footer), Qt::AlignRight | Qt::AlignVCenter,
                                 QCoreApplication::translate("Results", "page %1 of %2").arg(pageNumber).arg(pages));
        };
        const auto headline = [&](bool first) {
            if (drawing) {
                painter.setFont(headingFont);
                painter.drawText(QRect(0, 0, page.width(), lineHeight * 2), Qt::AlignLeft | Qt::AlignVCenter,
                                 QCoreApplication::translate("Results", "Class sheet") + QStringLiteral(" — ") +
                                     heading);
                painter.setFont(font);
            }
            // Set, not added to: this is what puts the position back at the top after a page
            // break.
            y = lineHeight * 2;
            if (first) {
                if (drawing)
                    painter.drawText(QRect(0, y, page.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                     SummaryLine(rows));
                y += lineHeight;
            }
        };
        const auto newPage = [&] {
            // The footer comes first, while the painter is still on the old page and `pageNumber`
            // still names it.
            footerLine();
            if (drawing)
                pdf.newPage();
            ++pageNumber;
            headline(false);
        };
        // Kept apart from newPage because only pages that continue the table repeat the titles; a
        // page started for charts has none.
        const auto columnHeads = [&] {
            if (drawing) {
                painter.setFont(boldFont);
                int x = 0;
                for (size_t c = 0; c < columns.size(); ++c) {
                    painter.drawText(QRect(x, y, widths[c] - padding / 2, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                     titles[columns[c]]);
                    x += widths[c];
                }
                painter.drawLine(0, y + lineHeight, page.width(), y + lineHeight);
                painter.setFont(font);
            }
            y += lineHeight;
        };
        headline(true);
        columnHeads();
        for (const ResultRow& row : rows) {
            // A row may end exactly at the footer: with the bottom at 1070 and lines of 27, a row
            // at 1043 stays and one at 1044 moves on.
            if (y + lineHeight > bottom) {
                newPage();
                columnHeads();
            }
            if (drawing) {
                const QStringList cells = cellsOf(row);
                int x = 0;
                for (size_t c = 0; c < columns.size(); ++c) {
                    const int w = widths[c] - padding / 2;
                    // Half of the padding stays free at the right as a gap, and text too long for
                    // a narrowed column ends in an ellipsis.
                    painter.drawText(QRect(x, y, w, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                     metrics.elidedText(cells[static_cast<qsizetype>(c)], Qt::ElideRight, w));
                    x += widths[c];
                }
            }
            y += lineHeight;
        }
        // Two charts side by side, below the table when they fit there.
        y += lineHeight;
        const double half = (page.width() - 20) / 2.0;
        // Chart 0 shows the grades and chart k the subject k - 1. With two subjects there are
        // three charts: 0 and 1 share a row, and 2 stands alone at the left of the next.
        for (int chart = 0; chart < charts; chart += 2) {
            if (y + chartHeight > bottom)
                newPage();
            for (int k = chart; k < std::min(chart + 2, charts); ++k) {
                // The counting pass builds no charts; it needs only the height added after this
                // loop.
                if (!drawing)
                    continue;
                const QRectF target(k == chart ? 0 : half + 20, y, half, chartHeight);
                DrawChart(painter, k == 0 ? GradeChart(pointers) : QuestionChart(pointers, subjects[k - 1]), target);
            }
            y += chartHeight;
        }
        // newPage signs just the pages it leaves, so the last one gets its footer here.
        footerLine();
        pages = pageNumber;
    }
    if (!painter.end())
        return QCoreApplication::translate("Results", "cannot write %1").arg(path);
    return {};
}

} // namespace kavro::results
