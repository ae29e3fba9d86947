#include "Charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QHorizontalBarSeries>
#include <QPercentBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace kavro::results {

namespace {

// The least of 1, 2 and 5 times a power of ten that is at least `step`, and at least 1.
double RoundStep(double step) {
    if (step <= 1)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= step)
            return m * power;
    return 10 * power;
}

// The categories along the bottom, or, for bars lying down, up the left side.
void Finish(QChart* chart, QAbstractBarSeries* series, const QStringList& categories, double top, bool lying = false) {
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    chart->addAxis(x, lying ? Qt::AlignLeft : Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    // The top at a tick, so that the last label is a round number too.
    const double step = RoundStep(top / 8);
    y->setRange(0, std::max(1.0, std::ceil(top / step) * step));
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(step);
    y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(y, lying ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(y);
    chart->setAnimationOptions(QChart::NoAnimation);
}

} // namespace

QChart* GradeChart(const std::vector<const ResultRow*>& rows) {
    return GradeChart(GradeCounts(rows), rows.size());
}

QChart* GradeChart(const std::map<int, int>& counts, size_t runs) {
    auto* chart = new QChart;
    chart->setTitle(QCoreApplication::translate("Results", "Grades (%1 runs)").arg(runs));
    // The usual grades always have a bar, so two charts side by side compare at a glance.
    std::map<int, int> shown{{2, 0}, {3, 0}, {4, 0}, {5, 0}};
    for (const auto& [grade, count] : counts)
        shown[grade] = count;
    auto* set = new QBarSet(QCoreApplication::translate("Results", "Runs"));
    set->setColor(QColor(0x3b, 0x6e, 0xb5));
    // Lying bars, named at their left: there a chart half a small screen wide has room for "not finished"
    // in any language, which the width of a standing bar would cut short. The best grade on top.
    QStringList categories;
    int top = 0;
    const auto add = [&](const QString& name, int count) {
        categories << name;
        *set << count;
        top = std::max(top, count);
    };
    if (shown.count(0))
        add(QCoreApplication::translate("Results", "not finished"), shown[0]);
    if (shown.count(1))
        add(QCoreApplication::translate("Results", "not graded"), shown[1]);
    for (const auto& [grade, count] : shown)
        if (grade >= 2)
            add(QString::number(grade), count);
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    Finish(chart, series, categories, top + std::max(1, top / 8), true);
    chart->legend()->hide();
    return chart;
}

QChart* QuestionChart(const std::vector<const ResultRow*>& rows, const QString& subject) {
    return QuestionChart(PerQuestion(rows, subject), subject);
}

QChart* QuestionChart(const std::vector<QuestionFigures>& figures, const QString& subject) {
    auto* chart = new QChart;
    chart->setTitle(subject.isEmpty()
                        ? QCoreApplication::translate("Results", "Answers per question")
                        : QCoreApplication::translate("Results", "Answers per question: %1").arg(subject));
    auto* right = new QBarSet(QCoreApplication::translate("Results", "right"));
    auto* wrong = new QBarSet(QCoreApplication::translate("Results", "wrong"));
    auto* dontKnow = new QBarSet(QCoreApplication::translate("Results", "don't know"));
    right->setColor(QColor(0x3c, 0x9a, 0x4a));
    wrong->setColor(QColor(0xd0, 0x43, 0x3a));
    dontKnow->setColor(QColor(0xb8, 0xb8, 0xb8));
    QStringList categories;
    for (size_t q = 0; q < figures.size(); ++q) {
        categories << QString::number(q + 1);
        *right << figures[q].Right;
        *wrong << figures[q].Wrong;
        *dontKnow << figures[q].DontKnow;
    }
    auto* series = new QPercentBarSeries;
    series->append({right, wrong, dontKnow});
    Finish(chart, series, categories, 100);
    static_cast<QValueAxis*>(chart->axes(Qt::Vertical).front())->setTickInterval(25);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

QChart* GroupChart(const std::vector<GroupFigures>& groups) {
    auto* chart = new QChart;
    chart->setTitle(QCoreApplication::translate("Results", "Groups: mean percent and grades"));
    auto* mean = new QBarSet(QCoreApplication::translate("Results", "mean percent"));
    mean->setColor(QColor(0x3b, 0x6e, 0xb5));
    // The grades as shares of the group's runs, so that groups of any size compare.
    const struct {
        int Grade;
        QColor Color;
    } grades[] = {{5, QColor(0x3c, 0x9a, 0x4a)},
                  {4, QColor(0x9c, 0xc4, 0x5a)},
                  {3, QColor(0xe8, 0xb3, 0x3c)},
                  {2, QColor(0xd0, 0x43, 0x3a)}};
    std::vector<QBarSet*> shares;
    for (const auto& g : grades) {
        auto* set = new QBarSet(QCoreApplication::translate("Results", "grade %1, % of runs").arg(g.Grade));
        set->setColor(g.Color);
        shares.push_back(set);
    }
    QStringList categories;
    for (const GroupFigures& g : groups) {
        categories << (g.Group.isEmpty() ? QCoreApplication::translate("Results", "(no group)") : g.Group);
        *mean << g.MeanPercent;
        for (size_t k = 0; k < shares.size(); ++k) {
            const auto found = g.Grades.find(grades[k].Grade);
            *shares[k] << (g.Runs > 0 && found != g.Grades.end() ? 100.0 * found->second / g.Runs : 0.0);
        }
    }
    auto* series = new QBarSeries;
    series->append(mean);
    for (QBarSet* set : shares)
        series->append(set);
    Finish(chart, series, categories, 100);
    static_cast<QValueAxis*>(chart->axes(Qt::Vertical).front())->setTickInterval(20);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

} // namespace kavro::results
