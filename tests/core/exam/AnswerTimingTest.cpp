/*
 * Drives AnswerTiming by hand: most tests call Tick or Timeout, or emit a timer's Fired signal
 * themselves, and only the last one waits for real time. The fixture shares one run, one settings
 * object and one set of texts with the timing object, and tests change them in place between
 * calls. What comes back is gathered from two signals, label updates into a list and time-outs
 * into a counter. A test sets the settings first, then shows a question, which sets the limit and
 * arms the timers, and then ticks.
 */
#include "exam/AnswerTiming.h"

#include "texts/Cp1251.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <vector>

namespace kavro {
namespace {

std::string Cp(const char16_t* text) {
    return ToCp1251(QString::fromUtf16(text));
}

class Timing : public ::testing::Test {
protected:
    Timing() : run(std::make_unique<ExamRun>()) {
        texts.U_TANSV0 = Cp(u"Текущее время ответа %d сек.");
        texts.U_TANSV1 = Cp(u"Осталось %d сек.");
        // The callback reads answerChosen when it is called, so a test can flip the flag long
        // after the timing object was built.
        timing = std::make_unique<AnswerTiming>(*run, settings, texts, [this] { return answerChosen; });
        QObject::connect(timing.get(), &AnswerTiming::TimeLabelUpdate,
                         [this](const TickOutcome& outcome) { labels.push_back(outcome); });
        QObject::connect(timing.get(), &AnswerTiming::QuestionTimedOut, [this] {
            ++timedOut;
            // The mark is copied while the signal is still being handled, because Timeout has
            // cleared it again by the time it returns.
            markedDuringStep = run->CurrentTimedOut;
        });
    }

    // As the question page does: set the limit, then arm the timers.
    void ShowQuestion(int atSeconds) {
        timing->SetQuestionTimeLimit(atSeconds);
        timing->StartQuestionTiming();
    }

    // Takes the newest label after each tick and writes "(unchanged)" for a tick that left the
    // text alone, so the result has one entry per tick. The local list hides the fixture's member
    // of the same name.
    std::vector<std::string> Ticks(int count) {
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) {
            timing->Tick();
            texts.push_back(labels.back().TextChanged ? labels.back().Text : "(unchanged)");
        }
        return texts;
    }

    bool TimeoutArmed() { return timing->Timers().Enabled(AnswerTimeout); }
    bool TickArmed() { return timing->Timers().Enabled(TickTimer); }

    std::unique_ptr<ExamRun> run;
    ExamSettings settings;
    InterfaceTexts texts;
    bool answerChosen = false;
    int timedOut = 0;
    bool markedDuringStep = false;
    std::vector<TickOutcome> labels;
    // Declared last so that it is destroyed first, while the run, the settings and the label list
    // its handlers write to still exist.
    std::unique_ptr<AnswerTiming> timing;
};

TEST_F(Timing, ElapsedDisplayCountsFromZeroForEachQuestion) {
    ShowQuestion(0);
    EXPECT_EQ(Ticks(3),
              (std::vector<std::string>{Cp(u"Текущее время ответа 0 сек."), Cp(u"Текущее время ответа 1 сек."),
                                        Cp(u"Текущее время ответа 2 сек.")}));
    EXPECT_TRUE(labels.back().LabelsVisible);
    // Showing another question starts the count again: the next tick gives 0, not 3.
    ShowQuestion(0);
    EXPECT_EQ(Ticks(1), std::vector<std::string>{Cp(u"Текущее время ответа 0 сек.")});
}

TEST_F(Timing, RemainingDisplayCountsDownAndStopsAtZero) {
    settings.TimeLimited = true;
    settings.AnswerTimeDisplay = 1;
    ShowQuestion(30);
    // Tick i shows 30 - i, so index 30 is the first to reach 0. The extra tick at index 31 proves
    // that the display stays there and does not go on to -1.
    const auto shown = Ticks(32);
    EXPECT_EQ(shown[0], Cp(u"Осталось 30 сек."));
    EXPECT_EQ(shown[1], Cp(u"Осталось 29 сек."));
    EXPECT_EQ(shown[30], Cp(u"Осталось 0 сек."));
    EXPECT_EQ(shown[31], Cp(u"Осталось 0 сек."));
}

TEST_F(Timing, RemainingDisplayWithoutAnEnforcedLimitShowsElapsedTime) {
    settings.AnswerTimeDisplay = 1;
    settings.TimeLimited = true;
    // A limit of 2 seconds is too short to arm the time-out, so there is no remaining time to
    // count down and the elapsed text appears although display kind 1 is set.
    ShowQuestion(2);
    EXPECT_EQ(Ticks(1), std::vector<std::string>{Cp(u"Текущее время ответа 0 сек.")});

    // Without limits the display switches to elapsed time until the exam is loaded again.
    settings.TimeLimited = false;
    ShowQuestion(30);
    // The switch is written into the shared settings themselves, so it also holds for the
    // questions after this one.
    EXPECT_EQ(settings.AnswerTimeDisplay, 0);
    EXPECT_EQ(Ticks(1), std::vector<std::string>{Cp(u"Текущее время ответа 0 сек.")});
}

TEST_F(Timing, AQuestionsLabelsShowItsStartBeforeTheFirstTick) {
    // The tick timer runs on from the last question: the new one's labels must not wait for it.
    for (const int display : {0, 1}) {
        settings.TimeLimited = true;
        settings.AnswerTimeDisplay = display;
        ShowQuestion(30);
        // Five ticks move the label away from its start, to 4 seconds elapsed or 26 remaining, so
        // a text left over from the old question could not pass for the new one's.
        Ticks(5);
        // Emptied so that the count of one below covers only what showing the next question emits.
        labels.clear();
        ShowQuestion(20);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_TRUE(labels[0].LabelsVisible);
        EXPECT_EQ(labels[0].Text, display == 0 ? Cp(u"Текущее время ответа 0 сек.") : Cp(u"Осталось 20 сек."));
        EXPECT_EQ(Ticks(1)[0], labels[0].Text) << "the first tick shows the start again, then counts";
    }
}

TEST_F(Timing, OtherDisplayKindsLeaveTheTextAlone) {
    settings.TimeLimited = true;
    settings.AnswerTimeDisplay = 2;
    // This governs visibility alone: each tick still sends an update, with its text unchanged and
    // the labels hidden.
    settings.ShowAnswerTime = false;
    ShowQuestion(10);
    EXPECT_EQ(Ticks(2), (std::vector<std::string>{"(unchanged)", "(unchanged)"}));
    EXPECT_FALSE(labels.back().LabelsVisible);
}

TEST_F(Timing, FormatTextIsNeverUsedAsAPrintfFormat) {
    // The first %d becomes the number and %% a single percent sign, while %s, %n and the second %d
    // come out as written.
    texts.U_TANSV0 = "%s%n %d%% %d";
    ShowQuestion(0);
    EXPECT_EQ(Ticks(1), std::vector<std::string>{"%s%n 0% %d"});
}

TEST_F(Timing, StartQuestionTimingArmsTheTimers) {
    struct Case {
        bool timeLimited;
        int at;
        bool showTime;
        bool timeout, tick;
    };
    // The time-out needs limits switched on and at least 3 seconds: 10 and 3 arm it, while 2, 0
    // and -4 do not. The tick timer follows showTime alone. The two cases without a time display
    // come after cases that armed the tick timer, so they also check that it is switched off.
    const Case cases[] = {
        {true, 10, true, true, true},   {true, 3, true, true, true},      {true, 2, true, false, true},
        {true, 0, true, false, true},   {true, -4, true, false, true},    {false, 10, true, false, true},
        {true, 30, false, true, false}, {false, 30, false, false, false},
    };
    for (const auto& c : cases) {
        settings.TimeLimited = c.timeLimited;
        settings.ShowAnswerTime = c.showTime;
        // A value no case expects, so that finding 0 afterwards proves the count was reset.
        run->TickSeconds = 17;
        ShowQuestion(c.at);
        EXPECT_EQ(TimeoutArmed(), c.timeout) << c.timeLimited << " AT " << c.at;
        EXPECT_EQ(TickArmed(), c.tick) << c.timeLimited << " AT " << c.at;
        if (c.showTime) {
            EXPECT_EQ(run->TickSeconds, 0);
            // The displayed limit does not depend on the time-out being armed: 2 is kept as 2, and
            // 10 is kept with limits off, but -4 becomes 0.
            EXPECT_EQ(run->TickLimitSeconds, c.at > 0 ? c.at : 0);
        }
        // Also keeps an armed time-out from carrying over into the next case.
        timing->StopAnswerTimeout();
        EXPECT_FALSE(TimeoutArmed());
    }
}

TEST_F(Timing, TimeLimitIsSetOnlyWithLimitsOnAndCannotOverflow) {
    // With limits off, the default the fixture starts from, the run still records 10000 ms, but
    // the timer keeps its interval of 1000.
    ShowQuestion(10);
    EXPECT_EQ(run->CurrentTimeLimitMs, 10000);
    EXPECT_EQ(timing->Timers().Interval(AnswerTimeout), 1000);
    settings.TimeLimited = true;
    ShowQuestion(10);
    EXPECT_EQ(timing->Timers().Interval(AnswerTimeout), 10000);

    // Milliseconds must fit a signed 32-bit integer, at most 2147483647. 2147483 seconds give
    // 2147483000, which fits; one second more would not, so anything larger stays at that last
    // whole second. Zero and negative limits give 0.
    const std::pair<int64_t, int32_t> limits[] = {
        {0, 0}, {-5, 0}, {1, 1000}, {2147483, 2147483000}, {2147484, 2147483000}, {int64_t{1} << 40, 2147483000}};
    for (const auto& [at, ms] : limits)
        EXPECT_EQ(TimeLimitMs(at), ms) << at;
}

// Only a stand-in answer is marked as timed out, and only while the step the time-out runs: a step that
// is refused leaves no mark for the answer the examinee gives afterwards.
TEST_F(Timing, TimeoutRecordsTheChoiceSoFarOrAWrongAnswer) {
    struct Case {
        bool chosen;
        int currentChosen, currentCorrect, recorded;
    };
    // Without a choice the recorded answer is a wrong one: answer 1, or answer 2 when 1 is the
    // correct one. A choice already made is kept whether it is right, wrong or "don't know".
    const Case cases[] = {
        {false, 0, 3, 1}, {false, 0, 1, 2}, {false, 4, 1, 2}, // a stale choice of an earlier run is replaced
        {true, 3, 3, 3},  {true, 3, 1, 3},  {true, DontKnowAnswer, 1, DontKnowAnswer},
    };
    settings.TimeLimited = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << " " << c.currentChosen << " " << c.currentCorrect);
        answerChosen = c.chosen;
        run->CurrentChosen = c.currentChosen;
        run->CurrentCorrect = c.currentCorrect;
        // The fixture lives through all the cases, so the counter is compared with its value
        // before this one.
        const int before = timedOut;
        timing->Timeout();
        EXPECT_EQ(run->CurrentChosen, c.recorded);
        EXPECT_EQ(timedOut, before + 1);
        EXPECT_EQ(markedDuringStep, !c.chosen);
        EXPECT_FALSE(run->CurrentTimedOut);
    }
}

TEST_F(Timing, TimeoutDoesNothingWithoutLimits) {
    run->CurrentChosen = 0;
    timing->Timeout();
    EXPECT_EQ(timedOut, 0);
    EXPECT_EQ(run->CurrentChosen, 0);
}

TEST_F(Timing, TimerFiringsReachTheirHandlers) {
    settings.TimeLimited = true;
    // Emitting the signal stands in for a real timer. Each timer must reach its own handler only:
    // the time-out produces no label, and the tick produces no second time-out.
    emit timing->Timers().Fired(AnswerTimeout);
    EXPECT_EQ(timedOut, 1);
    EXPECT_TRUE(labels.empty());
    emit timing->Timers().Fired(TickTimer);
    EXPECT_EQ(labels.size(), 1u);
    EXPECT_EQ(timedOut, 1);
}

// The next-button press stops the time-out, re-arms it with the old limit, then shows the next
// question, whose limit must count from the press, not from when it was set.
TEST_F(Timing, NextQuestionsLimitCountsFromThePreviousAnswer) {
    settings.TimeLimited = true;
    ShowQuestion(4);
    timing->StopAnswerTimeout();
    // This is the moment of the press, from which the next question's 5 seconds must count.
    timing->StartQuestionTiming();
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    // Lets 300 ms pass between the press and the next question while events keep running.
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    ShowQuestion(5);
    ASSERT_TRUE(TimeoutArmed());
    EXPECT_LE(timing->Timers().RemainingTime(AnswerTimeout), 5000 - 300);
    // The lower bound uses the time really spent, so a slow machine does not fail the test, and
    // leaves 200 ms for the rest.
    EXPECT_GT(timing->Timers().RemainingTime(AnswerTimeout), 5000 - clock.elapsed() - 200);
}

} // namespace
} // namespace kavro
