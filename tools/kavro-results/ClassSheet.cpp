#include "ClassSheet.h"

#include "Charts.h"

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

namespace kavro::results {

namespace {

// Without shaping there are no ligatures: "fi" stays two letters that a PDF reader finds and copies.
QFont Unligated(QFont font) {
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void DrawChart(QPainter& painter, QChart* chart, const QRectF& target) {
    chart->setTitleFont(Unligated(chart->titleFont()));
    chart->legend()->setFont(Unligated(chart->legend()->font()));
    for (QAbstractAxis* axis : chart->axes())
        axis->setLabelsFont(Unligated(axis->labelsFont()));
    // Laid out at a screen's size and scaled onto the page, so its fonts keep their proportions.
    QGraphicsScene scene;
    scene.addItem(chart);
    const QRectF source(0, 0, 640, 640 * target.height() / target.width());
    chart->setGeometry(source);
    chart->layout()->activate();
    scene.setSceneRect(source);
    scene.render(&painter, target, source);
}

} // namespace

QString WriteClassSheet(const std::vector<ResultRow>& rows, const QString& heading, const QString& chartSubject,
                        const QString& path) {
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return QCoreApplication::translate("Results", "cannot write %1: %2").arg(path, probe.errorString());
    }
    QPdfWriter pdf(path);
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

    // Date, group, name, subject, right, wrong, don't know, not answered, percent, grade.
    const QStringList titles = ColumnTitles();
    const std::vector<int> columns{0, 1, 2, 3, 5, 6, 7, 8, 9, 10};
    const std::vector<double> widths{0.12, 0.09, 0.19, 0.19, 0.06, 0.06, 0.08, 0.08, 0.06, 0.07};
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().height() + 6;
    int y = 0;
    const auto headline = [&] {
        painter.setFont(headingFont);
        painter.drawText(QRect(0, 0, page.width(), lineHeight * 2), Qt::AlignLeft | Qt::AlignVCenter,
                         QCoreApplication::translate("Results", "Class sheet") + QStringLiteral(" — ") + heading);
        y = lineHeight * 2;
        painter.setFont(boldFont);
        int x = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            const int w = static_cast<int>(widths[c] * page.width());
            painter.drawText(QRect(x, y, w - 4, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, titles[columns[c]]);
            x += w;
        }
        y += lineHeight;
        painter.drawLine(0, y, page.width(), y);
        painter.setFont(font);
    };
    headline();
    for (const ResultRow& row : rows) {
        if (y + lineHeight > page.height()) {
            pdf.newPage();
            headline();
        }
        const QStringList cells{row.Time ? QDateTime(row.Date, *row.Time).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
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
        int x = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            const int w = static_cast<int>(widths[c] * page.width());
            const QString shown =
                painter.fontMetrics().elidedText(cells[static_cast<qsizetype>(c)], Qt::ElideRight, w - 6);
            painter.drawText(QRect(x, y, w - 4, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += w;
        }
        y += lineHeight;
    }

    pdf.newPage();
    const std::vector<const ResultRow*> pointers = Pointers(rows);
    const double half = (page.width() - 20) / 2.0;
    const QRectF left(0, 0, half, page.height() * 0.8);
    const QRectF right(half + 20, 0, half, page.height() * 0.8);
    DrawChart(painter, GradeChart(pointers), left);
    DrawChart(painter, QuestionChart(pointers, chartSubject), right);
    painter.end();
    return {};
}

} // namespace kavro::results
