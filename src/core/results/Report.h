#pragma once
// The detailed result report of a run: header, counts, the exam's settings and one block per
// question with its answers, the verdict and the answer time, as styled text.

#include "exam/ExamServices.h"
#include "files/FontSpec.h"
#include "results/StyledText.h"

#include <QDateTime>
#include <functional>
#include <string>

namespace kavro {

/// The fonts of the window's design that the report uses; the exam's own fonts (title texts, author,
/// ResultFont) come from the settings of the run.
struct ReportFonts {
    FontSpec Plain;            ///< the report view's font
    FontSpec Answer;           ///< Plain with the colour and size of the instructions view's font
    FontSpec InstructionsView; ///< the instructions view's own font
    FontSpec Heading;          ///< the question-counter header of the question pages
    FontSpec Question;         ///< the question-text view of the picture-answer page
};

/// The fonts as the window is designed: MS Sans Serif 11 px (8 pt at 96 dpi) in window text for the
/// plain, answer and instructions fonts, 15 px (11 pt) bold green headings, 12 px (9 pt) bold navy questions.
ReportFonts DesignReportFonts();

/// Colour of the "wrong" verdict (0x00BBGGRR).
inline constexpr int32_t VerdictWrongColor = 0x000000FF;

/// Builds the report of the run in context: the full report of a finished run, or one line of answer
/// time per question for an unfinished one. `now` gives the date and time in the header (short date
/// and long time of the default QLocale). `questionDone` is called once per question, shown or not.
StyledText BuildReport(const RunContext& context, const ReportFonts& fonts, const QDateTime& now,
                       const std::function<void()>& questionDone = {});

/// `first` when `flag` is on, else `second`.
const std::string& PickText(bool flag, const std::string& first, const std::string& second);

} // namespace kavro
