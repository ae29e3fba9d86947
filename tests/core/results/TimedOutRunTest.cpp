// A run whose first question times out unanswered, driven as the question pages drive it: the
// time-out's step records the answer. The time-out counts as the wrong answer it records, in the
// score and the journal alike, while the report and the report file show that nothing was chosen.
#include "exam/AnswerTiming.h"
#include "files/Codec.h"
#include "files/Keys.h"
#include "results/Journals.h"
#include "results/Report.h"
#include "results/Scoring.h"
#include "support/ExamFiles.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/Random.h"
#include "util/WholeFileWrites.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace kavro {
namespace {

using test::Cp1251Text;

std::string Utf8(const std::string& cp1251) {
    return FromCp1251(cp1251).toStdString();
}

constexpr double Second = 1.0 / 86400;
const QDateTime Morning(QDate(2024, 3, 5), QTime(9, 7, 3));

class TimedOutRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        examText.SetText(Cp1251Text("[Setup]\n"
                                    "[V0]\nVopros=Сколько будет 2+2?\nAllW=3\nCorNo=2\nS1=3\nS2=4\nS3=5\n"
                                    "[V1]\nVopros=Земля круглая?\nAllW=2\nCorNo=1\nS1=да\nS2=нет\n"));
        settings.LastQuestion = 1;
        settings.TimeLimited = true;
        settings.KeepJournals = true;
        settings.WriteReportFile = true;
        settings.JournalDir = dir.path();
        settings.SubjectTitle = Cp1251Text("Физика");
        WriteWholeFile(dir.filePath(QStringLiteral("JTema.fqj")), "");
        WriteWholeFile(dir.filePath(QStringLiteral("Journal.fqj")), "");
    }

    // Both questions asked in file order with their answers unshuffled: question 0 with the right answer
    // at position 2, question 1 at position 1, which the examinee chooses. With `timeOut` the first question
    // times out with nothing chosen and the second times out after its choice; otherwise the examinee
    // chooses 1 for the first (the time-out's stand-in) and confirms both.
    std::unique_ptr<ExamRun> Run(bool timeOut) {
        auto run = std::make_unique<ExamRun>();
        BuildQuestionOrder(*run, settings.LastQuestion, false, random);
        ResetRun(*run);
        AnswerTiming timing(*run, settings, texts, [&run] { return run->CurrentChosen != 0; });
        double clock = 0.5;
        // What the next button does with a question page.
        const auto next = [&] {
            clock += 20 * Second;
            RecordAnswer(*run, clock);
            ++run->Position;
            run->CurrentChosen = 0;
        };
        QObject::connect(&timing, &AnswerTiming::QuestionTimedOut, next);
        const int correct[] = {2, 1};
        for (int position = 0; position <= settings.LastQuestion; ++position) {
            run->Position = position;
            run->AnswerOrder[static_cast<size_t>(position)] = {0, 1, 2, 3, 4};
            run->CurrentCorrect = correct[position];
            MarkQuestionShown(*run, clock);
            if (position == 1)
                run->CurrentChosen = 1;
            if (timeOut) {
                timing.Timeout();
            } else {
                if (position == 0)
                    run->CurrentChosen = 1;
                next();
            }
        }
        ScoreRun(*run, settings, texts);
        run->Unfinished = false;
        return run;
    }

    std::string ReportText(const ExamRun& run) const {
        return BuildReport(RunContext{settings, run, examText, texts, examFile, examinee}, DesignReportFonts(), Morning)
            .PlainText();
    }

    QTemporaryDir dir;
    ExamSettings settings;
    TextLines examText;
    InterfaceTexts texts = DefaultInterfaceTexts();
    QString examFile = QStringLiteral("/exams/physics.fkv");
    Examinee examinee{Cp1251Text("ИС-21"), Cp1251Text("Петров"), ""};
    Random random{7};
};

TEST_F(TimedOutRun, CountsAsTheWrongAnswerItRecordsButReportsNoChoice) {
    const std::unique_ptr<ExamRun> timedOut = Run(true);
    const std::unique_ptr<ExamRun> answered = Run(false);
    ASSERT_EQ(timedOut->Position, 2);
    EXPECT_TRUE(timedOut->TimedOut[0]);
    EXPECT_FALSE(timedOut->TimedOut[1]) << "an answer chosen before the time-out is the examinee's own";
    EXPECT_FALSE(answered->TimedOut[0]);

    // Score, journal marks and the marks sent to the result servers are those of the stand-in answer.
    EXPECT_EQ(timedOut->ChosenAnswers, answered->ChosenAnswers);
    EXPECT_EQ(timedOut->RightCount, 1);
    EXPECT_EQ(timedOut->Percent, answered->Percent);
    EXPECT_EQ(timedOut->Grade, answered->Grade);
    EXPECT_EQ(AnswerMarks(*timedOut, settings.LastQuestion), "01");
    EXPECT_EQ(AnswerMark(*timedOut, 0), AnswerMark(*answered, 0));

    const std::string report = Utf8(ReportText(*timedOut));
    const std::string first = "Ответы:\r\n1. [-][ ] 3\r\n2. [+][ ] 4\r\n3. [-][ ] 5\r\nВремя ответа истекло\r\n\r\n"
                              "Ответ: неверен\r\n";
    EXPECT_NE(report.find(first), std::string::npos) << report;
    EXPECT_NE(report.find("Ответы:\r\n1. [+][*] да\r\n2. [-][ ] нет\r\n\r\nОтвет: верен\r\n"), std::string::npos)
        << report;
    const std::string plain = Utf8(ReportText(*answered));
    EXPECT_NE(plain.find("1. [-][*] 3\r\n2. [+][ ] 4\r\n3. [-][ ] 5\r\n\r\nОтвет: неверен"), std::string::npos);
    EXPECT_EQ(plain.find("Время ответа истекло"), std::string::npos);

    // The report file holds the same report, and the result line the unchanged marks and result.
    JournalState state;
    JournalWriteOptions options;
    options.Today = Morning.date();
    options.Random = &random;
    options.ReportText = [this](const RunContext& context) { return ReportText(context.Run); };
    WriteJournals(RunContext{settings, *timedOut, examText, texts, examFile, examinee}, state, options);
    ASSERT_FALSE(state.ReportFilePath.isEmpty());
    EXPECT_EQ(Utf8(LoadUnscrambledText(state.ReportFilePath, ReportFileKey(), "")), report);
    EXPECT_EQ(Utf8(ReadWholeFile(dir.filePath(QStringLiteral("Journal.fqj")))),
              "05/03/24@ИС-21@Петров@1@01@" + std::to_string(answered->Percent) + "@" +
                  std::to_string(answered->Grade) + "@1_050324 Петров 1.fqr\r\n");
}

} // namespace
} // namespace kavro
