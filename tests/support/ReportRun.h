/*
 * Builds exam text, settings and run results that agree with each other, so report code can run
 * without an exam being taken. The results are set by hand, not computed: a test that changes an
 * answer must also change the counts and percentage that depend on it.
 */
#pragma once
// A finished three-question run for report tests: question 1 answered right through a shuffled
// order, question 2 wrong, question 3 don't-know.

#include "exam/ExamServices.h"
#include "support/ExamFiles.h"
#include "texts/InterfaceTexts.h"

#include <memory>

namespace kavro::test {

// Answer times are fractions of a day, so 12 * Second is 12/86400.
inline constexpr double Second = 1.0 / 86400;

struct ReportRun {
    ExamSettings settings;
    std::unique_ptr<ExamRun> run = std::make_unique<ExamRun>();
    TextLines examText;
    InterfaceTexts texts = DefaultInterfaceTexts();
    QString examFile;
    Examinee examinee{Cp1251Text("ИС-21"), Cp1251Text("Петров"), ""};

    ReportRun() {
        examText.SetText(Cp1251Text("[Setup]\n"
                                    "[V0]\nVopros=Сколько будет 1+1?\nAllW=2\nCorNo=1\nS1=2\nS2=3\n"
                                    "[V1]\nVopros=  Сколько будет 2+2?  \nAllW=3\nCorNo=2\nS1=3\nS2=4\nS3=5\n"
                                    "[V2]\nVopros=Земля&<hr>круглая?\nAllW=2\nCorNo=2\nS1=да\nS2=нет\n"));
        // Questions count from 0, so 2 means three questions, V0 to V2.
        settings.LastQuestion = 2;
        settings.TitleTop = Cp1251Text("Кафедра");
        settings.SubjectTitle = Cp1251Text("Физика");
        settings.TitleBottom = "2024";
        ExamRun& r = *run;
        r.Unfinished = false;
        r.AnswerOrder[0] = {1, 0, 2, 3, 4}; // shown swapped: the right slot 0 at position 2
        r.CorrectAnswers[0] = 2;
        r.ChosenAnswers[0] = 2;
        // Unshuffled: CorNo=2 stays at position 2, and the choice of 1 is wrong.
        r.AnswerOrder[1] = {0, 1, 2, 3, 4};
        r.CorrectAnswers[1] = 2;
        r.ChosenAnswers[1] = 1;
        r.AnswerOrder[2] = {0, 1, 2, 3, 4};
        r.CorrectAnswers[2] = 2;
        r.ChosenAnswers[2] = DontKnowAnswer;
        r.AnswerTimes[0] = 12 * Second;
        r.AnswerTimes[1] = 65 * Second;
        r.AnswerTimes[2] = 3 * Second;
        r.RightCount = 1;
        r.DontKnowCount = 1;
        // One right answer of three, as a whole percentage.
        r.Percent = 33;
    }

    // Built anew on each call, so fields changed beforehand are taken into account.
    RunContext Context() const { return RunContext{settings, *run, examText, texts, examFile, examinee}; }
};

} // namespace kavro::test
