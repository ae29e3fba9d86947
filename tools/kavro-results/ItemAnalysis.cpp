/*
 * Turns result rows into the figures teachers read: how each question of a subject performed, how
 * each group did in each subject, and which run is an examinee's best or last. AnalyseItems ranks
 * the finished runs by Score and compares the two ends of that ranking through ShareRight; the
 * answers chosen come from a callback, which ReportChoices can serve. Summaries splits the rows by
 * folded group and subject and leaves the arithmetic to Summarise. MarkAttempts sets the flags
 * that ResultFilter::Matches reads, so it has to run before rows are filtered by attempt.
 */
#include "ItemAnalysis.h"

#include "exam/ExamRun.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace kavro::results {

namespace {

// The classic split of item analysis: the top and bottom 27 % of the class.
constexpr double RankedShare = 0.27;

// A run without a percentage is ranked by its share right, so 12 right of 16 counts as 75. The
// check for zero questions keeps 0 / 0, a NaN that would upset the sort, out of the ranking.
double Score(const ResultRow& row) {
    if (row.HasPercent)
        return row.Percent;
    return row.Questions > 0 ? 100.0 * row.Right / row.Questions : 0;
}

bool Answered(QChar mark) {
    return mark == QLatin1Char('0') || mark == QLatin1Char('1') || mark == QLatin1Char('2');
}

// The share right on question q of the runs in [begin, end) that answered it; none when none did.
std::optional<double> ShareRight(std::vector<const ResultRow*>::const_iterator begin,
                                 std::vector<const ResultRow*>::const_iterator end, qsizetype q) {
    // Runs that did not answer q are left out of the divisor: the marks 1, 0, - and 1 give 2 / 3,
    // not 2 / 4.
    int answered = 0, right = 0;
    for (auto it = begin; it != end; ++it) {
        const QString& marks = (*it)->Marks;
        if (q < marks.size() && Answered(marks[q])) {
            ++answered;
            right += marks[q] == QLatin1Char('1');
        }
    }
    return answered > 0 ? std::optional<double>(double(right) / answered) : std::nullopt;
}

// Takes its own copy, as it sorts, and needs at least one value: with none, n / 2 - 1 would wrap
// round. The values 50, 60, 80 and 100 give 70.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

ItemNote NoteOf(const ItemFigures& item) {
    if (!item.Discrimination)
        return ItemNote::None;
    // The negative test comes first, because a value below 0 is below LowDiscrimination too. So
    // -0.1 is Negative, 0 and 0.19 are Low, and 0.2 gets no note.
    if (*item.Discrimination < 0)
        return ItemNote::Negative;
    return *item.Discrimination < LowDiscrimination ? ItemNote::Low : ItemNote::None;
}

QString NoteText(ItemNote note) {
    switch (note) {
    case ItemNote::Low:
        return QCoreApplication::translate("Results", "low discrimination");
    case ItemNote::Negative:
        return QCoreApplication::translate("Results", "negative discrimination");
    case ItemNote::None:
        break;
    }
    return {};
}

std::vector<ItemFigures> AnalyseItems(const std::vector<const ResultRow*>& rows, const QString& subject,
                                      const ChoicesOf& choices) {
    const QString key = FoldedText(subject);
    // `mine` holds the runs of the subject, finished or not, and feeds the counts; `ranked` holds
    // the finished ones alone and feeds the discrimination.
    std::vector<const ResultRow*> mine, ranked;
    qsizetype questions = 0;
    for (const ResultRow* row : rows) {
        if (FoldedText(row->Subject) != key)
            continue;
        mine.push_back(row);
        // The longest mark string sets the number of questions, so each later look at a row's
        // Marks must check its length first.
        questions = std::max(questions, row->Marks.size());
        if (row->Finished)
            ranked.push_back(row);
    }
    // Equal percentages keep the rows' order, so the split is the same on every reading.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ResultRow* a, const ResultRow* b) { return Score(*a) > Score(*b); });
    // Ten finished runs give round(2.7) = 3 at each end, two give 1. The floor of 1 keeps the ends
    // of a small class from being empty; from two runs on they do not overlap.
    const auto group =
        static_cast<std::ptrdiff_t>(std::max<long>(1, std::lround(RankedShare * static_cast<double>(ranked.size()))));

    std::vector<ItemFigures> items(static_cast<size_t>(questions));
    for (qsizetype q = 0; q < questions; ++q) {
        ItemFigures& item = items[static_cast<size_t>(q)];
        item.Question = static_cast<int>(q + 1);
        for (const ResultRow* row : mine) {
            if (q < row->Marks.size() && Answered(row->Marks[q])) {
                ++item.Reached;
                item.Right += row->Marks[q] == QLatin1Char('1');
            }
        }
        if (ranked.size() >= 2) {
            const std::optional<double> top = ShareRight(ranked.begin(), ranked.begin() + group, q);
            const std::optional<double> bottom = ShareRight(ranked.end() - group, ranked.end(), q);
            // When nobody at one end answered the question, Discrimination stays empty instead of
            // 0. With 3 of 3 right at the top and 1 of 3 at the bottom it is 0.67.
            if (top && bottom)
                item.Discrimination = *top - *bottom;
        }
    }
    if (choices) {
        for (const ResultRow* row : mine) {
            const std::vector<int> chosen = choices(*row);
            for (size_t q = 0; q < chosen.size() && q < items.size(); ++q) {
                const int c = chosen[q];
                // A negative entry is not counted in Reports, so it does not lower the shares
                // taken of that number.
                if (c < 0)
                    continue;
                ItemFigures& item = items[q];
                ++item.Reports;
                if (c >= 1 && c <= 5)
                    ++item.Chosen[static_cast<size_t>(c - 1)];
                else if (c == DontKnowAnswer)
                    ++item.Chosen[5];
            }
        }
    }
    return items;
}

std::vector<int> ReportChoices(const ResultSet& set, const ResultRow& row) {
    // Directory and Run are positions in `set`, so the row must come from this set or be a copy of
    // one that does. An empty list adds nothing to the figures in AnalyseItems.
    if (row.Directory < 0 || row.Report.isEmpty() || !row.Finished)
        return {};
    const JournalDirectory& dir = set.Directories[static_cast<size_t>(row.Directory)];
    const std::optional<RunReport> report = ReadRunReport(dir.Dir, dir.Runs[static_cast<size_t>(row.Run)]);
    return report ? report->Chosen : std::vector<int>();
}

SummaryFigures Summarise(const std::vector<const ResultRow*>& rows) {
    SummaryFigures s;
    std::vector<double> scores;
    for (const ResultRow* row : rows) {
        ++s.Runs;
        ++s.Grades[GradeKey(*row)];
        if (row->HasPercent)
            scores.push_back(row->Percent);
    }
    s.Scored = static_cast<int>(scores.size());
    // Past this point there is a score to divide by and a list that Median can index.
    if (scores.empty())
        return s;
    s.Mean = std::accumulate(scores.begin(), scores.end(), 0.0) / static_cast<double>(scores.size());
    s.Median = Median(scores);
    double squares = 0;
    for (const double x : scores)
        squares += (x - s.Mean) * (x - s.Mean);
    // The scores 50, 60 and 100 have the mean 70 and the squares 400 + 100 + 900 = 1400; divided
    // by 2 that is 700, and the root is about 26.5.
    s.StandardDeviation = scores.size() > 1 ? std::sqrt(squares / static_cast<double>(scores.size() - 1)) : 0;
    return s;
}

std::vector<SummaryFigures> Summaries(const std::vector<const ResultRow*>& rows) {
    std::map<std::pair<QString, QString>, std::vector<const ResultRow*>> byKey;
    for (const ResultRow* row : rows)
        byKey[{FoldedText(row->Group), FoldedText(row->Subject)}].push_back(row);
    std::vector<SummaryFigures> out;
    // Rows differing only in case or blanks share a key, and the first row's spelling is shown. A
    // key exists only once a row was added, so front() is there.
    for (const auto& [key, mine] : byKey) {
        SummaryFigures s = Summarise(mine);
        s.Group = mine.front()->Group;
        s.Subject = mine.front()->Subject;
        out.push_back(std::move(s));
    }
    std::stable_sort(out.begin(), out.end(), [](const SummaryFigures& a, const SummaryFigures& b) {
        // Two spellings of one group must go on to the subject comparison, hence the folded test
        // before GroupBefore.
        if (FoldedText(a.Group) != FoldedText(b.Group))
            return GroupBefore(a.Group, b.Group);
        return a.Subject.localeAwareCompare(b.Subject) < 0;
    });
    return out;
}

void MarkAttempts(std::vector<ResultRow>& rows) {
    std::unordered_map<QString, size_t> best, last;
    for (size_t i = 0; i < rows.size(); ++i) {
        ResultRow& row = rows[i];
        // Cleared first, so that the flags can be worked out anew after rows were added or merged.
        row.BestAttempt = row.LastAttempt = false;
        const QString key =
            FoldedText(row.Group) + QChar(1) + FoldedName(row.Name) + QChar(1) + FoldedText(row.Subject);
        const auto [b, newBest] = best.emplace(key, i);
        if (!newBest) {
            const ResultRow& held = rows[b->second];
            const double mine = row.HasPercent ? row.Percent : -1e9;
            const double theirs = held.HasPercent ? held.Percent : -1e9;
            // Of 70, 85 and 85 in order of time, the third wins. Equal moments go to the row
            // further down, and -1e9 lets a run without a percentage lose to one that has it.
            if (mine > theirs || (mine == theirs && held.When() <= row.When()))
                b->second = i;
        }
        const auto [l, newLast] = last.emplace(key, i);
        if (!newLast && rows[l->second].When() <= row.When())
            l->second = i;
    }
    for (const auto& [key, i] : best)
        rows[i].BestAttempt = true;
    for (const auto& [key, i] : last)
        rows[i].LastAttempt = true;
}

QStringList ItemTitles() {
    QStringList titles{
        QCoreApplication::translate("Results", "Subject"),        QCoreApplication::translate("Results", "Question"),
        QCoreApplication::translate("Results", "Answered"),       QCoreApplication::translate("Results", "Right, %"),
        QCoreApplication::translate("Results", "Discrimination"), QCoreApplication::translate("Results", "Reports")};
    // Titles S1 to S5 stand in the order of ItemFigures::Chosen, whose sixth slot is the don't
    // know column after them.
    for (int a = 1; a <= 5; ++a)
        titles << QCoreApplication::translate("Results", "S%1, %").arg(a);
    titles << QCoreApplication::translate("Results", "Don't know, %") << QCoreApplication::translate("Results", "Note");
    return titles;
}

QStringList SummaryTitles() {
    // The grade columns run from 5 down to 2; the last two are the runs for which GradeKey gives 1
    // and 0.
    return {QCoreApplication::translate("Results", "Group"),
            QCoreApplication::translate("Results", "Subject"),
            QCoreApplication::translate("Results", "Runs"),
            QCoreApplication::translate("Results", "With percent"),
            QCoreApplication::translate("Results", "Mean percent"),
            QCoreApplication::translate("Results", "Median"),
            QCoreApplication::translate("Results", "Standard deviation"),
            QStringLiteral("5"),
            QStringLiteral("4"),
            QStringLiteral("3"),
            QStringLiteral("2"),
            QCoreApplication::translate("Results", "not graded"),
            QCoreApplication::translate("Results", "not finished")};
}

double Rounded(double value, int decimals) {
    // Halves go away from zero: 66.666 to one decimal is 666.66, rounded to 667, then 66.7.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace kavro::results
