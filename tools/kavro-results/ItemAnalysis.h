#pragma once
// What teachers read of a test after the lab: per question the runs that answered it, its facility,
// its discrimination and the share of each answer chosen; per group and subject the usual summary.

#include "ResultRows.h"

#include <QString>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kavro::results {

/// One question of one subject.
struct ItemFigures {
    int Question = 0; ///< from 1
    int Reached = 0;  ///< runs that answered it (right, wrong or don't know)
    int Right = 0;
    /// The share right in the top 27 % of finished runs by percentage minus that in the bottom 27 %;
    /// none with fewer than two finished runs.
    std::optional<double> Discrimination;
    int Reports = 0;             ///< reports that show which answer the run chose
    std::array<int, 6> Chosen{}; ///< of those: S1 to S5, then don't know

    double Facility() const { return Reached > 0 ? double(Right) / Reached : 0; }
};

/// Below this a question tells the strong from the weak too little; below 0 the weak do better.
inline constexpr double LowDiscrimination = 0.2;

enum class ItemNote { None, Low, Negative };
ItemNote NoteOf(const ItemFigures& item);
/// "low discrimination", "negative discrimination", or empty.
QString NoteText(ItemNote note);

/// The chosen answers of a run by question number (RunReport::Chosen), empty when unknown.
using ChoicesOf = std::function<std::vector<int>(const ResultRow&)>;

/// The questions of `subject` over `rows` (folded titles compared).
std::vector<ItemFigures> AnalyseItems(const std::vector<const ResultRow*>& rows, const QString& subject,
                                      const ChoicesOf& choices);

/// The chosen answers from the run's report file, read from its journal directory.
std::vector<int> ReportChoices(const ResultSet& set, const ResultRow& row);

/// One group's runs of one subject.
struct SummaryFigures {
    QString Group;
    QString Subject;
    int Runs = 0;
    int Scored = 0; ///< runs with a percentage; the figures below are theirs
    double Mean = 0;
    double Median = 0;
    double StandardDeviation = 0; ///< of a sample (n - 1); 0 for a single run
    std::map<int, int> Grades;    ///< per GradeKey
};
/// The figures of all `rows` together (Group and Subject left empty).
SummaryFigures Summarise(const std::vector<const ResultRow*>& rows);
/// Per group (school order) and subject (alphabetical).
std::vector<SummaryFigures> Summaries(const std::vector<const ResultRow*>& rows);

/// Marks each row that is its examinee's best (highest percentage, the later of equals; a run without
/// one only when none has) or last attempt at its subject.
void MarkAttempts(std::vector<ResultRow>& rows);

/// The column titles of the item figures and of the summary, in the language of the program.
QStringList ItemTitles();
QStringList SummaryTitles();
/// A value rounded to `decimals`, as the exports write it.
double Rounded(double value, int decimals);

} // namespace kavro::results
