/*
 * Builds reports from the sample run of test::ReportRun and compares their text, fonts and
 * progress calls with literal expectations. A test changes its own ReportRun and hands it to
 * Build, which fixes the clock, the locale and the font sizes. Expected texts are UTF-8 with bare
 * "\n" and pass through Crlf, while the report's Windows-1251 bytes pass through Utf8, so the two
 * sides meet in one form. Tests of the question blocks first cut the header off with Questions;
 * the header and unfinished-run tests compare the whole text.
 */
#include "results/Report.h"

#include "support/ReportRun.h"
#include "texts/Cp1251.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace kavro {
namespace {

using test::Second;

// Report text as UTF-8 for readable failures; line ends stay CR LF.
std::string Utf8(const std::string& cp1251) {
    return FromCp1251(cp1251).toStdString();
}
// Puts a CR before each LF. The LF then sits at at + 1, so a step of two resumes just behind it:
// "a\nb" matches at 1, becomes "a\r\nb", and the search goes on at 3. Text that holds CR LF
// already would get a second CR.
std::string Crlf(std::string text) {
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
        text.insert(at, 1, '\r');
    return text;
}

// Distinct sizes so that every run shows which of the fonts it was given.
ReportFonts TestFonts() {
    ReportFonts f = DesignReportFonts();
    f.Plain.Size = 1;
    f.Answer.Size = 2;
    f.InstructionsView.Size = 3;
    f.Heading.Size = 4;
    f.Question.Size = 5;
    return f;
}

class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(saved); }

private:
    // A default-constructed QLocale copies the current default, and members are initialised before
    // the constructor body runs, so this holds the locale from before setDefault.
    QLocale saved;
};

const QDateTime Morning(QDate(2024, 3, 5), QTime(9, 7, 3));

struct Built {
    StyledText text;
    int questionsDone = 0;
};

Built Build(const test::ReportRun& r, const ReportFonts& fonts = TestFonts()) {
    Built b;
    const ScopedLocale russian(QLocale(QLocale::Russian, QLocale::Russia));
    b.text = BuildReport(r.Context(), fonts, Morning, [&b] { ++b.questionsDone; });
    return b;
}

// The part after the settings lines: the question blocks.
std::string Questions(const StyledText& text) {
    // The mark is the end of the last settings line. If it is missing, the result is a placeholder
    // and not an empty string, since empty is what kinds 5 and -1 expect and the failure would
    // pass unseen.
    const std::string plain = text.PlainText();
    const std::string mark = Crlf(" - ") + test::Cp1251Text("Все ответы") + "\r\n";
    const size_t at = plain.find(mark);
    return at == std::string::npos ? "<no settings line>" : Utf8(plain.substr(at + mark.size()));
}

// The answers follow "Ответы:" directly, so an entry on a new line brings its own "\n", while
// "Выбранный :" of kinds 2 and 3 runs on behind the colon. Line ends are bare until the test
// applies Crlf.
std::string Block(int number, const std::string& question, const std::string& answers, bool right,
                  const std::string& time) {
    return "\nВопрос № " + std::to_string(number) + "\nВопрос: " + question + "\nОтветы:" + answers +
           "\n\nОтвет: " + (right ? "верен" : "неверен") + "\nВремя на ответ -  " + time + "\n\n";
}

const std::string Q1 = "Сколько будет 1+1?";
const std::string Q2 = "Сколько будет 2+2?";
const std::string Q3 = "Земля\nкруглая?";

// In the tables below kind 0 lists the answers with marks, 1 gives the correct and the chosen
// text, 2 keeps the questions answered right, 3 those answered wrong or with don't know, and 5 and
// -1 list none.
struct KindCase {
    int32_t kind;
    std::string questions;
};

class ReportKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ReportKinds, ListTheQuestionsOfTheirKindInFileOrder) {
    test::ReportRun r;
    r.settings.ReportKind = GetParam().kind;
    const Built b = Build(r);
    EXPECT_EQ(Questions(b.text), Crlf(GetParam().questions));
    EXPECT_EQ(b.questionsDone, 3) << "one progress step per question, listed or not";

    // Only the wrong verdict is red, and it is red wherever it appears.
    const std::string wrong = test::Cp1251Text("неверен\n");
    // Runs keep a bare "\n" where PlainText gives CR LF, so the verdict is compared without CR.
    // The equality works both ways: a red run with other text fails as much as a wrong verdict in
    // another colour.
    for (const StyledRun& run : b.text.Runs()) {
        EXPECT_EQ(run.Text == wrong, run.Font.Color == VerdictWrongColor) << Utf8(run.Text);
        if (run.Text == wrong) {
            EXPECT_EQ(run.Font.Size, TestFonts().Answer.Size);
        }
    }
}

// Numbered after the real answers, here 3 because question 3 has two. The first bracket stays
// empty, as don't know is not one of the answers that can be right.
const std::string DontKnowLine = "\n3. [ ][*] Не знаю";

// In "[+][*]" the first bracket tells right from wrong and the second marks the chosen answer.
// Names use the index because kind -1 would put a minus sign into a test name, which GoogleTest
// does not accept.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReportKinds,
    ::testing::Values(KindCase{0, Block(1, Q1, "\n1. [+][*] 2\n2. [-][ ] 3", true, "00:12") +
                                      Block(2, Q2, "\n1. [-][*] 3\n2. [+][ ] 4\n3. [-][ ] 5", false, "01:05") +
                                      Block(3, Q3, "\n1. [-][ ] да\n2. [+][ ] нет" + DontKnowLine, false, "00:03")},
                      KindCase{1, Block(1, Q1, "\nПравильный: \n2\nВыбранный :2", true, "00:12") +
                                      Block(2, Q2, "\nПравильный: \n4", false, "01:05") +
                                      Block(3, Q3, "\nПравильный: \nнет" + DontKnowLine, false, "00:03")},
                      KindCase{2, Block(1, Q1, "Выбранный :\n2", true, "00:12")},
                      KindCase{3, Block(2, Q2, "Выбранный :\n3", false, "01:05") +
                                      Block(3, Q3, DontKnowLine, false, "00:03")},
                      KindCase{5, ""}, KindCase{-1, ""}),
    [](const auto& info) { return "Kind" + std::to_string(info.index); });

// Question 2 timed out unanswered: its recorded answer 1 is the time-out's stand-in, counted wrong but
// never shown as chosen; the other questions are reported as before.
class TimedOutReports : public ::testing::TestWithParam<KindCase> {};

TEST_P(TimedOutReports, ShowTheQuestionAsTimedOutWithNoAnswerChosen) {
    test::ReportRun r;
    // Index 1 is question 2. Its recorded answer and its 65 seconds stay in place, so the block
    // still ends in 01:05 and just the star of "[-][*] 3" goes.
    r.run->TimedOut[1] = true;
    r.settings.ReportKind = GetParam().kind;
    EXPECT_EQ(Questions(Build(r).text), Crlf(GetParam().questions));
}

// Strings at namespace scope are initialised in the order of their definitions within a file, so
// these must stay below Q1, Q3 and DontKnowLine, which they read.
const std::string Right1 = Block(1, Q1, "\n1. [+][*] 2\n2. [-][ ] 3", true, "00:12");
const std::string DontKnow3 = Block(3, Q3, "\n1. [-][ ] да\n2. [+][ ] нет" + DontKnowLine, false, "00:03");
const std::string TimedOutLine = "\nВремя ответа истекло";

INSTANTIATE_TEST_SUITE_P(
    Kinds, TimedOutReports,
    ::testing::Values(
        KindCase{0, Right1 + Block(2, Q2, "\n1. [-][ ] 3\n2. [+][ ] 4\n3. [-][ ] 5" + TimedOutLine, false, "01:05") +
                        DontKnow3},
        KindCase{1, Block(1, Q1, "\nПравильный: \n2\nВыбранный :2", true, "00:12") +
                        Block(2, Q2, "\nПравильный: \n4" + TimedOutLine, false, "01:05") +
                        Block(3, Q3, "\nПравильный: \nнет" + DontKnowLine, false, "00:03")},
        KindCase{2, Block(1, Q1, "Выбранный :\n2", true, "00:12")},
        KindCase{3, Block(2, Q2, TimedOutLine, false, "01:05") + Block(3, Q3, DontKnowLine, false, "00:03")}),
    [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

struct HeaderCase {
    const char* name;
    bool author;
    bool dontKnowAllowed;
    double timeBudget;
    std::string expected;
};

class ReportHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ReportHeader, HoldsTitleExamineeCountsAndSettings) {
    test::ReportRun r;
    r.settings.ReportKind = 5; // header only
    r.texts.M_SETEX1RES = test::Cp1251Text("Ничего");
    if (GetParam().author) {
        r.settings.AuthorJob = test::Cp1251Text("доцент");
        r.settings.AuthorName = test::Cp1251Text("Иванов");
    }
    r.settings.DontKnowAllowed = GetParam().dontKnowAllowed;
    r.settings.TimeBudget = GetParam().timeBudget;
    r.settings.TimeLimited = GetParam().timeBudget > 0;
    EXPECT_EQ(Utf8(Build(r).text.PlainText()), Crlf(GetParam().expected));
}

const std::string TitleLines = "Кафедра\nЭкзамен\nФизика\nДата и время экзамена - 05.03.2024 - 09:07:03\n2024\n\n";
// Ends in three blanks without a line break, so whatever comes next is indented: the don't-know
// count if it is allowed, otherwise the percentage.
const std::string ExamineeLines = "\nЭкзаменуемый : Петров\nГруппа : ИС-21\n\n"
                                  "Всего вопросов в экзамене: - 3\nВсего:\n   правильных ответов - 1\n"
                                  "   неправильных ответов - 1\n   ";

// The sample's times of 12, 65 and 3 seconds add up to 80, shown as 01:20, and one right answer of
// three gives 33 percent. The budget of 300 seconds appears as 05:00.
INSTANTIATE_TEST_SUITE_P(
    Variants, ReportHeader,
    ::testing::Values(
        // Without a don't-know count the percentage stays indented; without a budget two empty lines follow.
        HeaderCase{"Plain", false, false, 0,
                   TitleLines + ExamineeLines +
                       "Вы ответили правильно на 33 процентов ответов\n\n\nОбщее время ответов -  01:20\n\n"
                       "Временное ограничение на ответы - Не разрешен\n"
                       "Вывод результатов ответов на экзамен - Ничего\n"},
        HeaderCase{"AuthorDontKnowBudget", true, true, 300 * Second,
                   TitleLines + "Автор:  доцент  Иванов\n" + ExamineeLines +
                       "Ответов \"Незнаю\" - 1\nВы ответили правильно на 33 процентов ответов\n\n"
                       "Общее время экзамена -  05:00\nОбщее время ответов -  01:20\n\n"
                       "Временное ограничение на ответы - Разрешен\n"
                       "Вывод результатов ответов на экзамен - Ничего\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Report, GivesEachPartItsFontAndABreakTheFontInForce) {
    test::ReportRun r;
    r.settings.TitleTopFont.Size = 21;
    r.settings.SubjectFont.Size = 22;
    r.settings.ResultFont.Size = 23;
    r.settings.ReportKind = 0;
    const StyledText text = Build(r).text;
    // Gives the size of the first run that holds the whole phrase, or -1, which is no size used
    // here; a phrase split over two runs is not found.
    const auto fontOf = [&text](const std::string& utf8) {
        const std::string bytes = test::Cp1251Text(utf8);
        for (const StyledRun& run : text.Runs())
            if (run.Text.find(bytes) != std::string::npos)
                return run.Font.Size;
        return -1;
    };
    EXPECT_EQ(fontOf("Кафедра"), 21);
    EXPECT_EQ(fontOf("Физика"), 22);
    EXPECT_EQ(fontOf("Дата и время экзамена"), 2);
    EXPECT_EQ(fontOf(" - 05.03.2024"), 3);
    // The break after the group line continues in ResultFont.
    EXPECT_EQ(fontOf("Группа : ИС-21\n\n"), 23);
    EXPECT_EQ(fontOf("Вопрос № 1"), 4);
    EXPECT_EQ(fontOf(Q2), 5);
    EXPECT_EQ(fontOf("[-][*] 3"), 2);
    const ReportFonts design = DesignReportFonts();
    EXPECT_EQ(design.Heading.Color, 0x008000);
    EXPECT_EQ(design.Question.Color, 0x800000);
    // 11 * 72 / 96 = 8.25 points, kept as the whole number 8.
    EXPECT_EQ(design.Plain.Size, 8); // 11 pixels at 96 dpi
}

TEST(Report, OfAnUnfinishedRunHoldsOnlyTheAnswerTimes) {
    test::ReportRun r;
    r.run->Unfinished = true;
    r.run->AnswerTimes[1] = (3600 + 65) * Second; // hours are not shown
    EXPECT_EQ(Utf8(Build(r).text.PlainText()), Crlf("00:12\n01:05\n00:03\n"));
}

// Damaged question sections and run data: the report stays within the five slots and marks nothing
// it cannot vouch for.
struct GuardCase {
    const char* name;
    const char* section;
    int chosen;
    int orderEntry; // the file slot recorded for display position 1
    std::string answers;
    bool right;
};

class ReportGuards : public ::testing::TestWithParam<GuardCase> {};

TEST_P(ReportGuards, StayWithinTheAnswerSlots) {
    test::ReportRun r;
    r.settings.LastQuestion = 0;
    r.examText.SetText(test::Cp1251Text(std::string("[V0]\nVopros=Q\n") + GetParam().section));
    r.run->ChosenAnswers[0] = static_cast<uint8_t>(GetParam().chosen);
    // The undisturbed order is 0, 1, 2, 3, 4 with slots counted from 0, so orderEntry 0 shows the
    // answers as filed and another value spoils just the first position.
    r.run->AnswerOrder[0] = {GetParam().orderEntry, 1, 2, 3, 4};
    EXPECT_EQ(Questions(Build(r).text), Crlf(Block(1, "Q", GetParam().answers, GetParam().right, "00:12")));
}

// Without AllW two answers are listed; 0 is raised to 1 and 9 cut to 5, so S6 is not shown.
// Without CorNo the first answer counts as right, with 99 none does. A bad order entry still shows
// the file's order, but the chosen answer 1 gets no star and the verdict is wrong.
INSTANTIATE_TEST_SUITE_P(
    Damaged, ReportGuards,
    ::testing::Values(
        GuardCase{"NoKeys", "", 1, 0, "\n1. [+][*] \n2. [-][ ] ", true},
        GuardCase{"AllWZero", "AllW=0\nS1=a\nS2=b\n", 1, 0, "\n1. [+][*] a", true},
        GuardCase{"AllWNine", "AllW=9\nS1=a\nS5=e\nS6=f\n", 1, 0,
                  "\n1. [+][*] a\n2. [-][ ] \n3. [-][ ] \n4. [-][ ] \n5. [-][ ] e", true},
        GuardCase{"ChosenSeven", "AllW=2\nS1=a\nS2=b\n", 7, 0, "\n1. [+][ ] a\n2. [-][ ] b", false},
        GuardCase{"ChosenNothing", "AllW=2\nS1=a\nS2=b\n", 0, 0, "\n1. [+][ ] a\n2. [-][ ] b", false},
        GuardCase{"OrderEntryOutside", "AllW=2\nS1=a\nS2=b\n", 1, 40, "\n1. [+][ ] a\n2. [-][ ] b", false},
        GuardCase{"OrderEntryNegative", "AllW=2\nS1=a\nS2=b\n", 1, -3, "\n1. [+][ ] a\n2. [-][ ] b", false},
        GuardCase{"CorNoJunk", "AllW=2\nCorNo=99\nS1=a\nS2=b\n", 1, 0, "\n1. [-][*] a\n2. [-][ ] b", false},
        GuardCase{"DontKnowWithFewAnswers", "AllW=1\nCorNo=3\nS1=a\n", DontKnowAnswer, 0,
                  "\n1. [-][ ] a\n2. [ ][*] Не знаю", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kavro
