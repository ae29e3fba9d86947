/*
 * Turns a run's record and the exam's question sections into a styled text report. BuildReport
 * drives it: an unfinished run gives just its answer times, a finished one gets a header, the
 * totals, then a block for each question that the report kind lets through. ListAnswers decides
 * what a block holds and whether the choice was right; AppendQuestion lays that out with the
 * verdict and time. The helpers append to one StyledText in reading order, so the order of the
 * calls is the layout of the report.
 */
#include "results/Report.h"

#include "exam/AnswerOrder.h"
#include "files/TextLines.h"
#include "results/Scoring.h"
#include "texts/Cp1251.h"
#include "texts/FormatNumbers.h"
#include "texts/Trim.h"

#include <QLocale>
#include <QRegularExpression>
#include <string_view>

namespace kavro {
namespace {

constexpr std::string_view CrLf = "\r\n";
constexpr int32_t Green = 0x00008000;
// The bytes run 0x00BBGGRR, so the 0x80 here is half blue, while in Green it sits in the middle
// byte.
constexpr int32_t Navy = 0x00800000;
constexpr uint8_t CyrillicCharset = 204;

// "MM:SS" of a duration, as the duration lines show it.
std::string MinutesSeconds(double days) {
    // With an empty label the first four characters hold no digits of the time and are cut; substr
    // throws if the line is ever shorter than that.
    return DurationLine(std::string(), days).substr(4);
}

// The long time format of a workstation names no time zone; Qt's does, so its zone fields are dropped.
std::string LongTime(const QLocale& locale, const QTime& time) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Takes a whole word of t's along with the blanks around it, so "HH:mm:ss t" becomes
    // "HH:mm:ss"; the word boundaries leave a t inside a longer word alone.
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b\\s*")));
    return ToCp1251(locale.toString(time, format.trimmed()));
}

// The display position chosen for question q as its 0-based file slot; -1 for none (don't know,
// nothing recorded, or an order entry outside the five slots).
int ChosenSlot(const ExamRun& run, int q) {
    const int chosen = run.ChosenAnswers[static_cast<size_t>(q)];
    if (chosen < 1 || chosen > MaxAnswers)
        return -1;
    // Choices count from 1 in the order shown, slots from 0 in file order: with an order starting
    // 3, 0 a choice of 2 gives slot 0, the text stored as S1.
    const int slot = run.AnswerOrder[static_cast<size_t>(q)][static_cast<size_t>(chosen - 1)];
    return slot >= 0 && slot < MaxAnswers ? slot : -1;
}

struct QuestionBlock {
    std::string Answers; // T: empty when the report kind lists nothing of this question
    bool ChosenRight = false;
};

// Walks the answers in file order, not in the order the examinee saw. Kind 0 lists them all, 1 the
// right one, 2 the choice if right, 3 the choice if wrong; another kind leaves the text empty, so
// the question gets no block.
QuestionBlock ListAnswers(const TextLines& section, const ExamRun& run, int q, int32_t reportKind,
                          const InterfaceTexts& texts) {
    const int32_t corNo = ReadInteger(section, "CorNo", 1);
    const int allW = AnswerCount(ReadInteger(section, "AllW", 2), 1);
    // A question whose time ran out unanswered is recorded with a wrong answer the examinee never
    // chose: it is counted wrong, but no answer is shown as chosen.
    const bool timedOut = run.TimedOut[static_cast<size_t>(q)];
    // A timeout takes precedence, so a question never gets both the don't-know line and the
    // timeout line.
    const bool dontKnow = !timedOut && run.ChosenAnswers[static_cast<size_t>(q)] == DontKnowAnswer;
    const int k = timedOut ? -1 : ChosenSlot(run, q);

    QuestionBlock block;
    std::string& t = block.Answers;
    for (int i = 0; i < allW; ++i) {
        const std::string a = DecodeLineBreaks(ReadString(section, "S" + std::to_string(i + 1), ""));
        const bool right = corNo == i + 1;
        const bool chosen = i == k;
        // Set whatever the report kind, because the verdict needs it even where the chosen answer
        // is not listed. With k at -1 no answer matches and it stays false.
        block.ChosenRight = block.ChosenRight || (right && chosen);
        switch (reportKind) {
        case 0:
            // A right answer in second place that was also chosen reads "2. [+][*] " and its text;
            // a wrong one not chosen has "-" and a blank.
            t.append(CrLf).append(std::to_string(i + 1)).append(". [").append(right ? "+" : "-");
            t.append("][").append(chosen ? "*" : " ").append("] ").append(a);
            break;
        case 1:
            if (right) {
                t.append(CrLf).append(texts.U_REP0).append(" ").append(CrLf).append(a);
                if (chosen)
                    t.append(CrLf).append(texts.U_REP1).append(a);
            }
            break;
        case 2:
            if (right && chosen)
                t.append(texts.U_REP1).append(CrLf).append(a);
            break;
        case 3:
            if (!right && chosen)
                t.append(texts.U_REP1).append(CrLf).append(a);
            break;
        default:
            break;
        }
    }
    // Kind 2 shows right choices only, and a question left without an answer has none.
    const bool listsUnanswered = reportKind == 0 || reportKind == 1 || reportKind == 3;
    // Numbered after the last real answer: with four answers this line is number 5.
    if (dontKnow && listsUnanswered)
        t.append(CrLf).append(std::to_string(allW + 1)).append(". [ ][*] ").append(texts.RSNOTKNOWW);
    if (timedOut && listsUnanswered)
        t.append(CrLf).append(texts.U_REPORTTIMEOUT);
    return block;
}

void AppendHeader(StyledText& out, const RunContext& c, const ReportFonts& f, const QDateTime& now) {
    const ExamSettings& s = c.Settings;
    const InterfaceTexts& x = c.Texts;
    const QLocale locale;
    out.AppendRichLine(s.TitleTop, s.TitleTopFont);
    out.AppendRichLine(x.M_RAPORTEXAM, f.InstructionsView);
    out.AppendRichLine(s.SubjectTitle, s.SubjectFont);
    out.AppendRichText(x.M_SETEXDATETIME, f.Answer);
    out.AppendRichLine(" - " + ToCp1251(locale.toString(now.date(), QLocale::ShortFormat)) + " - " +
                           LongTime(locale, now.time()),
                       f.InstructionsView);
    out.AppendRichLine(s.TitleBottom, s.TitleBottomFont);
    out.AppendRichLine("", f.Plain);
    // One filled field is enough for the author line; with both empty it is left out, but the
    // blank lines around it remain.
    if (!s.AuthorJob.empty() || !s.AuthorName.empty())
        out.AppendRichLine(x.M_RAPORTAUTHOR + "  " + s.AuthorJob + "  " + s.AuthorName, s.AuthorFont);
    out.AppendRichLine("", f.Plain);
    out.AppendRichLine(x.RSEXAMINED + " : " + c.Examinee.Name, s.ResultFont);
    out.AppendRichLine(x.RSGRUPP + " : " + c.Examinee.Group, s.ResultFont);
    out.AppendRichBreak();
}

void AppendCounts(StyledText& out, const RunContext& c, const ReportFonts& f, int n) {
    const ExamSettings& s = c.Settings;
    const InterfaceTexts& x = c.Texts;
    const ExamRun& run = c.Run;
    double answerTime = 0;
    for (int q = 0; q < n; ++q)
        answerTime += run.AnswerTimes[static_cast<size_t>(q)];

    std::string t = x.M_RAPORTALLQU + " - " + std::to_string(n) + "\r\n";
    t += x.U_REPORTALL + "\r\n";
    t += "   " + x.U_REPORTQ5 + " - " + std::to_string(run.RightCount) + "\r\n";
    // Wrong answers are what remains: 20 questions with 14 right and 2 don't-knows give 4.
    // Widening n first keeps the subtraction in 64 bits.
    t += "   " + x.U_REPORTQ2 + " - " + std::to_string(int64_t{n} - run.RightCount - run.DontKnowCount) + "\r\n";
    t += "   ";
    if (s.DontKnowAllowed && run.DontKnowCount > 0)
        t += x.M_RAPORTOCN + " - " + std::to_string(run.DontKnowCount) + "\r\n";
    t += FormatNumbers(x.U_RESST, {run.Percent}) + "\r\n\r\n";
    if (s.TimeBudget > 0)
        t += DurationLine(x.U_ALLTIMEEXAM, s.TimeBudget);
    t += "\r\n" + DurationLine(x.U_ALLTIMEQ, answerTime);
    out.AppendRichLine(t, f.InstructionsView);

    out.AppendRichLine("", f.Plain);
    out.AppendRichLine(x.M_RAPORTLIMITTIME + " - " + PickText(s.TimeLimited, x.M_RAPORTYES, x.M_RAPORTNO),
                       f.InstructionsView);
    out.AppendRichLine(x.M_SETEXRAPORT + " - " + x.M_SETEX1RES, f.InstructionsView);
    out.AppendRichText("", f.Plain);
}

void AppendQuestion(StyledText& out, const RunContext& c, const ReportFonts& f, int q, const TextLines& section,
                    const QuestionBlock& block) {
    const InterfaceTexts& x = c.Texts;
    // Byte B9 is the numero sign in Windows-1251. The space after it also ends the hex escape,
    // which would swallow a following hex digit.
    out.AppendRichLine("\r\n" + x.U_LABELQUESTION + " \xB9 " + std::to_string(q + 1), f.Heading);
    out.AppendRichLine(x.M_RAPORTOPISQUE + " " +
                           std::string(TrimBlanks(DecodeLineBreaks(ReadString(section, "Vopros", "")))),
                       f.Question);
    out.AppendRichText("", f.Plain);
    out.AppendRichText(x.U_REPQ, f.Answer);
    out.AppendRichLine(block.Answers, f.Answer);
    out.AppendRichLine("", f.Plain);
    if (block.ChosenRight) {
        out.AppendRichLine(x.U_REPORTQVEST + " " + x.U_REPORTYES, f.Answer);
    } else {
        out.AppendRichText(x.U_REPORTQVEST + " ", f.Answer);
        // A copy, so that only the verdict word turns red and the shared answer font keeps its
        // colour.
        FontSpec red = f.Answer;
        red.Color = VerdictWrongColor;
        out.AppendRichLine(x.U_REPORTNOT, red);
    }
    // The label keeps its "&<hr>" here, unlike the summary's duration lines.
    out.AppendRichLine(x.U_TIMEQ1 + " -  " + MinutesSeconds(c.Run.AnswerTimes[static_cast<size_t>(q)]), f.Answer);
    out.AppendRichLine("", f.Plain);
}

} // namespace

// The five fonts start out equal; only the heading and question fonts are then changed.
ReportFonts DesignReportFonts() {
    const FontSpec plain{"MS Sans Serif", 0, CyrillicCharset, WindowTextColor, 0, 8};
    ReportFonts fonts{plain, plain, plain, plain, plain};
    fonts.Heading.Style = FontSpec::Bold;
    fonts.Heading.Color = Green;
    fonts.Heading.Size = 11;
    fonts.Question.Style = FontSpec::Bold;
    fonts.Question.Color = Navy;
    fonts.Question.Size = 9;
    return fonts;
}

// Returns a reference to one of its arguments, so a temporary passed in must not be used through
// the result beyond the full expression.
const std::string& PickText(bool flag, const std::string& first, const std::string& second) {
    return flag ? first : second;
}

StyledText BuildReport(const RunContext& context, const ReportFonts& fonts, const QDateTime& now,
                       const std::function<void()>& questionDone) {
    StyledText out;
    const int n = QuestionCount(context.Settings.LastQuestion);
    // This branch returns before the question loop, so questionDone is not called for an
    // unfinished run.
    if (context.Run.Unfinished) {
        for (int q = 0; q < n; ++q)
            out.AppendRichLine(MinutesSeconds(context.Run.AnswerTimes[static_cast<size_t>(q)]), fonts.Plain);
        return out;
    }

    AppendHeader(out, context, fonts, now);
    AppendCounts(out, context, fonts, n);
    TextLines section;
    for (int q = 0; q < n; ++q) {
        // Sections count from V0 while the report counts from 1, so question 1 is read from V0.
        FindSection(context.ExamText, section, "V" + std::to_string(q));
        const QuestionBlock block = ListAnswers(section, context.Run, q, context.Settings.ReportKind, context.Texts);
        if (!block.Answers.empty())
            AppendQuestion(out, context, fonts, q, section, block);
        // The default callback is empty, and calling an empty std::function throws.
        if (questionDone)
            questionDone();
    }
    out.AppendRichText("", fonts.Plain);
    return out;
}

} // namespace kavro
