// Whole runs driven through the exam session alone, checked by what it showed and what it asked the
// services to do.
#include "session/ExamSession.h"

#include "support/ExamFiles.h"
#include "support/FixedClock.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/ProgramValues.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace kavro {
namespace {

using test::Cp1251Text;

// Lets expectations be written as plain literals in this source, while the exam and the session
// hold their texts in CP1251.
std::string Utf8(const std::string& cp1251) {
    return FromCp1251(cp1251).toStdString();
}

// Writes down what the session shows and asks; `quit` answers the closing question.
struct RecordingDisplay : SessionDisplay {
    // One list for every kind of call, so a test can check the order between them, such as
    // "scoring" before "summary". Pages and prepared pictures are kept apart and compared in
    // detail on their own.
    std::vector<std::string> shown;
    std::vector<QuestionPage> pages;
    bool quit = true;
    std::function<void()> onClose;

    void ShowStage(ExamStage stage, bool offerGroups) override {
        shown.push_back("stage " + std::to_string(static_cast<int>(stage)) + (offerGroups ? " groups" : ""));
    }
    int failAtPosition = -1; ///< the page of this position cannot be shown, once
    void ShowQuestion(const QuestionPage& page) override {
        // The exchange resets the trigger on every call, matching or not, so it must be set just
        // before the press that is to fail. The throw comes before anything is written down: a
        // failed page leaves no trace in `shown` or `pages`, and a second try at the same position
        // succeeds.
        if (page.Position == std::exchange(failAtPosition, -1))
            throw KavroError("the display failed");
        shown.push_back("question " + std::to_string(page.Number) + " layout " +
                        std::to_string(static_cast<int>(page.Layout)));
        pages.push_back(page);
    }
    std::vector<QuestionPictures> prepared;
    void PreparePictures(const QuestionPictures& next) override { prepared.push_back(next); }
    void ShowScoring(int) override { shown.push_back("scoring"); }
    void ShowSummary(const std::vector<std::string>& lines, bool scored) override {
        // Only the last line is kept, so a scored summary must have at least one line. Without a
        // score the lines are never touched and may be empty.
        shown.push_back(scored ? "summary " + Utf8(lines.back()) : "summary none");
    }
    void ShowRunEnd() override { shown.push_back("end"); }
    void ShowDontKnow(bool on) override { shown.push_back(on ? "dontknow on" : "dontknow off"); }
    void ShowChoice(int position) override { shown.push_back("choice " + std::to_string(position)); }
    void Tell(NoticeKind, const std::string&, const std::string& text) override {
        // The kind and the title of the box are dropped; tests tell boxes apart by their text
        // alone.
        shown.push_back("box " + Utf8(text));
    }
    bool ConfirmQuit(const std::string&, const std::string&) override {
        shown.push_back("asked quit");
        return quit;
    }
    void ClearPassword() override { shown.push_back("clear password"); }
    void CloseWindow(bool later) override {
        shown.push_back(later ? "close later" : "close");
        if (onClose)
            onClose();
    }
};

// Writes down every call of every service; `during` runs inside journal writes (a wait of the core).
struct RecordingServices : JournalService, PasswordService, ResultServerService {
    // Calls of all three services share one list, which is how the tests check their order against
    // each other, for instance that the result is recorded before the grade is sent.
    std::vector<std::string> calls;
    std::function<void()> during;
    bool accept = true;

    // Notes the call first and then runs the hook, so whatever the hook sets off lands later in
    // the list. Only the journal calls for recovery, progress, result and writing come through
    // here. The others append directly and never run the hook, so a hook cannot act during a
    // password check or an answer report.
    void Call(const std::string& call) {
        calls.push_back(call);
        if (during)
            during();
    }
    JournalNotices written;   ///< what each WriteJournals answers
    JournalNotices recovered; ///< what RecoverRuns answers

    void PrepareJournals(const ExamSettings&) override { calls.push_back("prepare"); }
    JournalNotices RecoverRuns(const ExamSettings&) override {
        Call("recover");
        return recovered;
    }
    JournalNotices WriteJournals(const RunContext& c) override {
        // The first word comes from the run's Unfinished flag, which lets a test tell a run closed
        // midway from a completed one by the call text.
        Call(std::string(c.Run.Unfinished ? "abandoned " : "finished ") + Utf8(c.Examinee.Name));
        return written;
    }
    void RecordProgress(const RunContext& c) override {
        clocks.push_back(c.Time);
        Call("progress " + std::to_string(c.Run.Position));
    }
    void RecordResult(const RunContext& c) override { Call("result " + std::to_string(c.Run.Grade)); }
    std::vector<const Clock*> clocks; ///< the clock each record was handed
    PasswordCheckOutcome CheckExamineePassword(const RunContext& c) override {
        calls.push_back("password " + c.Examinee.Password);
        // The second flag is always the opposite of the first: with `accept` false the session
        // stays on the registration page and clears the password.
        return {accept, !accept};
    }
    void ConfigureResultServers(const ExamSettings&) override { calls.push_back("configure"); }
    void AnnounceRunStart(const ExamSettings&, const Examinee& e) override { calls.push_back("start " + Utf8(e.Name)); }
    void ReportAnswer(int question, int position, char mark) override {
        // The mark is appended as a character: '1' for a right answer, '0' for a wrong one, '2'
        // for "don't know". "answer 2 2 0" is question 2, asked at position 2, answered wrong.
        calls.push_back("answer " + std::to_string(question) + " " + std::to_string(position) + " " + mark);
    }
    void SendGrade(int grade) override { calls.push_back("grade " + std::to_string(grade)); }
    void SendUnfinished() override { calls.push_back("unfinished"); }
    void CloseServerConnections() override { calls.push_back("close servers"); }
};

// Goes into the [Setup] section of every exam that Open writes. The grade names here are what the
// summary line is checked against.
const char* const Grades = "Oc=Оценка:\nO5=отлично\nO4=хорошо\nO3=удовл\nO2=неуд\nAnRand=0\n";
// Begins with a line that still belongs to [Setup], because Open puts this text right after the
// setup lines; only then come the question sections. A replacement must start the same way. AllZ
// is the index of the last question, so 2 means three questions. Their right answers are 2, 1 and
// 3: choosing 1 everywhere gets only the second question right.
const char* const ThreeLayouts = "AllZ=2\n"
                                 "[V0]\nVopros=Текст?\nAllW=3\nCorNo=2\nB3=1\nS1=один\nS2=два\nS3=три\n"
                                 "[V1]\nForm=2\nAllW=2\nCorNo=1\nS1=a\nS2=b\nP1=red.bmp\n"
                                 "[V2]\nForm=3\nAllW=3\nCorNo=3\nB3=1\nS1=x\nS2=y\nS3=z\n";

// Holds one session together with the recorders it talks to. A test opens an exam, presses Next as
// the examinee would, and then compares the recorded lists. The clock moves only when a test moves
// it, so answer times can be checked exactly.
class ExamSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        program.ProgramDir = dir.path() + QLatin1Char('/');
    }

    // A session on the exam of `setup` + `questions`, loaded and on its title page.
    ExamSession& Open(const std::string& setup, const std::string& questions = ThreeLayouts, ExamServices given = {},
                      bool useGiven = false) {
        test::WriteUniformExam(dir.filePath(QStringLiteral("exam.ukv")),
                               "[Setup]\n" + std::string(Grades) + setup + "\n" + questions, {{"red.bmp", "BM"}});
        // Replaces the session of an earlier Open in the same test, so a reference returned by
        // that call must not be used any more. The recorders stay the same objects.
        session = std::make_unique<ExamSession>(useGiven ? given : ServicesOf(services), display);
        session->ExamFile = dir.filePath(QStringLiteral("exam.ukv"));
        session->Generator = &random;
        session->Time = &clock;
        // PrepareRuns is tried only after a successful load, and a run begins only when both
        // succeed. The outcome is kept in `loaded` rather than asserted here, since a fatal gtest
        // assertion cannot be used in a function that returns a value; each test checks it as it
        // needs.
        loaded = session->Load(program) == ExamLoad::Loaded && session->PrepareRuns() == ExamLoad::Loaded;
        if (loaded)
            session->NewRun();
        // What loading and the first title page caused is dropped, so expected lists start with
        // the test's own first press. Nothing else is reset: `pages`, `prepared`, `clocks`, the
        // hook and the prepared answers of the services carry over to the next Open.
        display.shown.clear();
        services->calls.clear();
        return *session;
    }
    // Next with a chosen answer on every question until the result.
    void AnswerAll(int position) {
        // Does nothing when no question is open. The loop ends only because each press moves the
        // run on, so it must not be used where presses are ignored, such as inside the `during`
        // hook.
        while (session->Stage() == ExamStage::Question) {
            session->ChooseAnswer(position);
            session->Next(who);
        }
    }

    QTemporaryDir dir;
    ProgramValues program;
    // A fixed seed keeps every shuffle the same from one test run to the next.
    Random random{7};
    test::FixedClock clock;
    RecordingDisplay display;
    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
    // Declared after the display, the services, the clock and the generator, so it is destroyed
    // before them; the session holds pointers to the clock and the generator.
    std::unique_ptr<ExamSession> session;
    bool loaded = false;
    Examinee who{Cp1251Text("10А"), Cp1251Text("Иванов"), "pw"};
};

TEST_F(ExamSessionTest, ARunWithoutJournalsGoesThroughEveryLayoutToItsGrade) {
    ExamSession& s = Open("SaveJuornal=0\n");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(s.Stage(), ExamStage::Title);
    s.ChooseAnswer(1); // no question shown: nothing to choose
    s.DontKnow();
    s.Next(who);
    EXPECT_EQ(s.Stage(), ExamStage::Instructions);
    s.Next(who);
    ASSERT_EQ(s.Stage(), ExamStage::Question);
    s.Next(who); // nothing chosen: the session still records what the examinee confirmed, as the window allows
    s.ChooseAnswer(1);
    s.Next(who);
    s.ChooseAnswer(3);
    s.Next(who);
    ASSERT_EQ(s.Stage(), ExamStage::Result);
    // No "choice" stands between questions 0 and 1, because the first was confirmed with nothing
    // chosen, and the acts on the title page left no entry either. There is no stage 2, as this
    // exam registers nobody. Answers 1 and 3 match the right answers of questions 1 and 2, so two
    // of three are right, which gives the grade "хорошо".
    const std::vector<std::string> expected{"stage 1",  "question 0 layout 1",    "question 1 layout 2",
                                            "choice 1", "question 2 layout 3",    "choice 3",
                                            "scoring",  "summary Оценка: хорошо", "end"};
    EXPECT_EQ(display.shown, expected);
    EXPECT_EQ(s.Run.ChosenAnswers[1], 1);
    EXPECT_EQ(s.Run.ChosenAnswers[2], 3);
    EXPECT_TRUE(services->calls.empty()) << "no journals, no servers in this exam";

    // The pages are plain records of the exam: texts in shown order, pictures as bytes.
    ASSERT_EQ(display.pages.size(), 3u);
    EXPECT_EQ(Utf8(display.pages[0].Question), "  Текст?");
    EXPECT_EQ(Utf8(display.pages[0].Answers[2]), "три");
    EXPECT_EQ(Utf8(display.pages[0].Caption), "  Вопрос 1 из 3");
    EXPECT_TRUE(display.pages[1].Pictures[0].Found);
    EXPECT_EQ(display.pages[1].Pictures[0].Bytes, "BM");
    // The second question has two answers (AllW=2), so the third slot of its page stays hidden.
    EXPECT_FALSE(display.pages[1].Visible[2]);

    s.Next(who);
    EXPECT_EQ(display.shown.back(), "close") << "next on the result page closes the window";
}

TEST_F(ExamSessionTest, ARegisteredRunAsksTheServicesAtEachStep) {
    ExamSession& s = Open("SaveJuornal=1\nSpisok=0\nInfIP1=1\nYesPassword=1\n");
    ASSERT_TRUE(loaded);
    s.Next(who);
    s.Next(who);
    ASSERT_EQ(s.Stage(), ExamStage::Registration);
    EXPECT_EQ(display.shown.back(), "stage 2 groups");
    // Three incomplete entries: no group, no name, no password. Each is stopped with its own box
    // before the password service is asked, so the calls hold just two password checks, the
    // refused one and the accepted one.
    s.Next({"", who.Name, "pw"});
    s.Next({who.Group, "", "pw"});
    s.Next({who.Group, who.Name, ""});
    services->accept = false;
    s.Next(who);
    EXPECT_EQ(s.Stage(), ExamStage::Registration);
    EXPECT_EQ(display.shown.back(), "clear password");
    services->accept = true;
    s.Next(who);
    ASSERT_EQ(s.Stage(), ExamStage::Question);
    AnswerAll(1);
    // Choosing 1 everywhere against the right answers 2, 1, 3 gives the marks 0, 1, 0 and the
    // grade 2. The order matters: progress is recorded for each question as it is reached, after
    // the answer before it was reported. At the end the result is recorded first, then the
    // journals are written, and only then is the grade sent.
    const std::vector<std::string> expected{"password pw",  "password pw", "start Иванов",    "progress 0",
                                            "answer 0 0 0", "progress 1",  "answer 1 1 1",    "progress 2",
                                            "answer 2 2 0", "result 2",    "finished Иванов", "grade 2"};
    EXPECT_EQ(services->calls, expected);
    // Skips the entries for stages 1 and 2; the three boxes follow them directly.
    const std::vector<std::string> boxes(display.shown.begin() + 2, display.shown.begin() + 5);
    EXPECT_EQ(boxes, (std::vector<std::string>{"box Не введены данные по группе.",
                                               "box Не введены данные по экзаменуемому.", "box Не введен пароль!"}));
}

TEST_F(ExamSessionTest, EachQuestionShownAsksForTheNextOnesPicturesAndRecordsWithTheSessionsClock) {
    ExamSession& s = Open("SaveJuornal=1\nSpisok=0\n");
    ASSERT_TRUE(loaded);
    s.Next(who);
    s.Next(who);
    s.Next(who);
    ASSERT_EQ(s.Stage(), ExamStage::Question);
    // Shown: the text question; prepared: the picture answers of the next one, found pictures only.
    ASSERT_EQ(display.prepared.size(), 1u);
    EXPECT_EQ(display.prepared[0].Layout, QuestionLayout::PictureAnswers);
    // The next question has two answers but names a picture only for the first (P1), so there is
    // one entry rather than two.
    ASSERT_EQ(display.prepared[0].Pictures.size(), 1u);
    EXPECT_EQ(display.prepared[0].Pictures[0].Bytes, "BM");
    AnswerAll(1);
    ASSERT_EQ(display.prepared.size(), 2u) << "nothing is prepared after the last question";
    EXPECT_EQ(display.prepared[1].Layout, QuestionLayout::PictureQuestion);
    // The third question has no pictures, yet the display is still asked, with its layout and an
    // empty list.
    EXPECT_TRUE(display.prepared[1].Pictures.empty());
    // One progress record for each of positions 0, 1 and 2. The comparison is by address: the
    // records must carry the very clock the test gave the session.
    EXPECT_EQ(services->clocks, std::vector<const Clock*>(3, &clock));
}

TEST_F(ExamSessionTest, ClosingRecordsAnAbandonedRunOnlyDuringAQuestion) {
    // Each row gives the stage at which the window is closed, the answer to the closing question
    // and the calls expected from that moment on. Only an open question with a confirmed quit
    // leaves any.
    const struct {
        ExamStage stage;
        bool quit;
        std::vector<std::string> calls;
    } cases[] = {
        {ExamStage::Title, true, {}},
        {ExamStage::Instructions, true, {}},
        {ExamStage::Registration, true, {}},
        {ExamStage::Question, false, {}},
        {ExamStage::Question, true, {"abandoned Иванов", "unfinished"}},
        {ExamStage::Result, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        ExamSession& s = Open("SaveJuornal=1\nSpisok=0\nInfIP1=1\n");
        // Walks forward one page at a time. From a question, AnswerAll goes straight to the
        // result, so the Question rows stop at the first question, with nothing answered yet.
        while (s.Stage() != c.stage)
            s.Stage() == ExamStage::Question ? AnswerAll(1) : s.Next(who);
        services->calls.clear();
        display.quit = c.quit;
        // Clock times are in days, so ten seconds are 10/86400. The check below turns the recorded
        // time back into seconds.
        clock.Time += 10.0 / 86400;
        EXPECT_EQ(s.Close(who, true), c.quit);
        // The question is asked at every stage, also where nothing would be recorded, and nothing
        // is shown after it.
        EXPECT_EQ(display.shown.back(), "asked quit");
        EXPECT_EQ(services->calls, c.calls);
        if (c.stage == ExamStage::Question && c.quit) {
            EXPECT_TRUE(s.Run.Unfinished);
            EXPECT_NEAR(s.Run.AnswerTimes[0] * 86400, 10.0, 1e-6) << "the open question keeps its time";
        }
    }
}

TEST_F(ExamSessionTest, WhatTheJournalsCouldNotKeepIsToldToTheSupervisor) {
    ExamSession& s = Open("SaveJuornal=1\nSpisok=0\n");
    ASSERT_TRUE(loaded);
    services->recovered.SetAsideRecords = {QStringLiteral("a.run"), QStringLiteral("b.run")};
    services->during = [&] { s.Next(who); }; // the examinee presses next while the runs are recovered
    s.RecoverRuns();
    // Without this the hook would press Next again inside every journal call of the run below.
    services->during = nullptr;
    EXPECT_EQ(services->calls, std::vector<std::string>{"recover"});
    EXPECT_EQ(s.Stage(), ExamStage::Title) << "acts wait for the recovery";
    EXPECT_EQ(display.shown, std::vector<std::string>{"box Не удалось прочитать записи незавершённых экзаменов: a.run, "
                                                      "b.run. Они перенесены в папку inprogress/damaged журналов."});

    display.shown.clear();
    // These answers apply to every later WriteJournals. With both set, the box about the report
    // comes before the one about the result, and both come after "end".
    services->written.ResultKept = true;
    services->written.ReportNotWritten = true;
    s.Next(who);
    s.Next(who);
    s.Next(who);
    AnswerAll(1);
    ASSERT_GE(display.shown.size(), 3u);
    const std::vector<std::string> last(display.shown.end() - 3, display.shown.end());
    EXPECT_EQ(last, (std::vector<std::string>{
                        "end",
                        "box Файл отчёта не удалось записать. Результат записан в журнал без отчёта. Сообщите "
                        "об этом преподавателю.",
                        "box Результат экзамена не удалось записать в журнал. Он сохранён на этой рабочей станции и "
                        "будет записан при следующем запуске программы или после следующего экзамена. Сообщите об "
                        "этом преподавателю."}))
        << "told once the result page is complete";

    // Kept where only this account's next start finds it: the box says where.
    display.shown.clear();
    // ResultKept stays true from above; naming a folder in KeptOnlyFor is what changes the text of
    // the box. The same session then goes through a second run.
    services->written.ReportNotWritten = false;
    services->written.KeptOnlyFor = QStringLiteral("/home/examinee/.local/share/Kavro/inprogress");
    s.NewRun();
    s.Next(who);
    s.Next(who);
    s.Next(who);
    AnswerAll(1);
    ASSERT_FALSE(display.shown.empty());
    EXPECT_EQ(display.shown.back(), "box Результат экзамена не удалось записать в журнал. Он сохранён в папке "
                                    "/home/examinee/.local/share/Kavro/inprogress этой учётной записи и будет "
                                    "записан только при следующем запуске программы под этой же учётной записью. "
                                    "Сообщите об этом преподавателю: файл записи можно перенести в папку inprogress "
                                    "каталога программы.");

    // From here on `s` refers to a destroyed session. The services would still answer with the two
    // damaged records, but they are not even asked.
    ExamSession& plain = Open("SaveJuornal=0\n");
    plain.RecoverRuns();
    EXPECT_TRUE(services->calls.empty()) << "no journals, nothing to recover";
}

TEST_F(ExamSessionTest, AFinishedRunIsKeptBeforeAJournalShareThatIsGoneStopsTheProgram) {
    // Journals in a directory of their own that disappears while the last question is open, with no
    // fallback allowed: the program stops, but only after the result was kept.
    const QString share = dir.filePath(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(share));
    QFile journal(share + QStringLiteral("/Journal.fqj"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    ExamSession& s =
        Open("SaveJuornal=1\nSpisok=0\nInfIP1=1\nDbNet=1\nDbNetLocal=0\nPathDbNet=" + share.toStdString() + "\n");
    ASSERT_TRUE(loaded);
    s.Next(who);
    s.Next(who);
    s.Next(who);
    ASSERT_EQ(s.Stage(), ExamStage::Question);
    s.ChooseAnswer(1);
    s.Next(who);
    s.ChooseAnswer(1);
    s.Next(who);
    // Removed only now, after two answers were recorded with the share in place, so the loss first
    // shows when the last answer finishes the run.
    ASSERT_TRUE(QDir(share).removeRecursively());
    services->calls.clear();
    display.shown.clear();
    s.ChooseAnswer(1);
    s.Next(who);
    EXPECT_EQ(services->calls, (std::vector<std::string>{"answer 2 2 0", "result 2"}))
        << "kept, no journal written, nothing sent";
    ASSERT_GE(display.shown.size(), 3u);
    const std::vector<std::string> last(display.shown.end() - 3, display.shown.end());
    // A search from position 0 backwards can match only at the start, so this checks the beginning
    // of the box and leaves the rest of its wording open.
    EXPECT_EQ(last[0].rfind("box Результат экзамена не удалось записать в журнал.", 0), 0u) << last[0];
    EXPECT_EQ(last[1], "box Сетевой ресурс недоступен. Нет доступа к сети. Программа будет закрыта.");
    EXPECT_EQ(last[2], "close later");
    EXPECT_TRUE(s.CloseWithoutAsking);
}

TEST_F(ExamSessionTest, APageThatCannotBeShownLeavesTheRunAsBeforeThePress) {
    // Two questions with different right answers: a press whose next page fails must not record the
    // open question, move on, or tell anyone; the next press records it once, against its own answer.
    ExamSession& s = Open("SaveJuornal=1\nSpisok=0\nInfIP1=1\n", "AllZ=1\n[V0]\nVopros=a\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                                                                 "[V1]\nVopros=b\nAllW=2\nCorNo=2\nS1=x\nS2=y\n");
    ASSERT_TRUE(loaded);
    s.Next(who);
    s.Next(who);
    s.Next(who);
    ASSERT_EQ(s.Stage(), ExamStage::Question);
    // Taken from the run instead of assumed, so the checks hold whichever question is asked first.
    const int first = s.Run.QuestionOrder[0];
    // Copied before the choice, so its CurrentChosen is still empty; the check after the failure
    // therefore compares the chosen answer with CurrentCorrect.
    const ExamRun before = s.Run;
    // Chooses the right answer on purpose. The two questions differ in it (1 and 2), so if the
    // failed page had already replaced CurrentCorrect, the next press would report this answer as
    // wrong.
    s.ChooseAnswer(s.Run.CurrentCorrect);
    services->calls.clear();
    display.failAtPosition = 1;
    clock.Time += 7.0 / 86400;
    // The error reaches the caller, and the session must be ready for another press afterwards:
    // the next one goes through normally.
    EXPECT_THROW(s.Next(who), KavroError);
    EXPECT_EQ(s.Run.Position, 0);
    EXPECT_EQ(s.Run.CurrentChosen, before.CurrentCorrect) << "the answer stays chosen";
    EXPECT_EQ(s.Run.CurrentCorrect, before.CurrentCorrect);
    EXPECT_EQ(s.Run.ChosenAnswers, before.ChosenAnswers);
    EXPECT_EQ(s.Run.AnswerTimes, before.AnswerTimes);
    EXPECT_TRUE(services->calls.empty()) << "nothing recorded or sent";

    clock.Time += 3.0 / 86400;
    s.Next(who);
    ASSERT_EQ(s.Run.Position, 1);
    EXPECT_EQ(services->calls.front(), "answer " + std::to_string(first) + " 0 1") << "once, and right";
    // 7 seconds before the failed press and 3 after it: the failure neither restarts nor stops the
    // question's time.
    EXPECT_NEAR(s.Run.AnswerTimes[static_cast<size_t>(first)] * 86400, 10.0, 1e-6) << "its real time";
    AnswerAll(1);
    // The space after the number keeps a question such as 1 from also matching 10.
    EXPECT_EQ(
        std::count_if(services->calls.begin(), services->calls.end(),
                      [&](const std::string& c) { return c.rfind("answer " + std::to_string(first) + " ", 0) == 0; }),
        1);
}

TEST_F(ExamSessionTest, DontKnowCountsOnlyWhereTheExamAllowsIt) {
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        ExamSession& s = Open(std::string("SaveJuornal=1\nSpisok=0\nInfIP1=1\nBolNotKnow=") + (allowed ? "1" : "0"));
        s.Next(who);
        s.Next(who);
        s.Next(who);
        // Compares two truth values: the button must be switched on as the last step of showing
        // the question when the exam allows it, and must not be when it does not.
        EXPECT_EQ(display.shown.back() == "dontknow on", allowed);
        s.ChooseAnswer(2);
        s.DontKnow(); // the last choice counts
        EXPECT_EQ(s.Run.CurrentChosen, allowed ? DontKnowAnswer : 2);
        s.Next(who);
        ASSERT_GE(services->calls.size(), 2u);
        // The last call is the progress record of the next question, so the answer stands just
        // before it. The right answer is 2: where "don't know" is refused the earlier choice
        // counts and is marked 1, otherwise the mark is 2.
        EXPECT_EQ(services->calls[services->calls.size() - 2], allowed ? "answer 0 0 2" : "answer 0 0 1");
    }
}

TEST_F(ExamSessionTest, ATimeOutPassesTheQuestionWithTheChosenOrAWrongAnswer) {
    ExamSession& s = Open("SaveJuornal=0\nYTime=1\n", "AllZ=1\n[V0]\nAT=5\nAllW=3\nB3=1\nCorNo=1\n[V1]\nAT=5\n");
    // Stands in for the window, which passes the time-out on to the session. The test then calls
    // Timeout itself, so no real time has to run out.
    QObject::connect(&s.Timing(), &AnswerTiming::QuestionTimedOut, [&] { s.TimeOut(who); });
    s.Next(who);
    s.Next(who);
    ASSERT_EQ(s.Stage(), ExamStage::Question);
    EXPECT_TRUE(s.Timing().Timers().Enabled(AnswerTimeout));
    s.Timing().Timeout(); // nothing chosen: recorded wrong (2, since 1 is right)
    EXPECT_EQ(s.Run.ChosenAnswers[0], 2);
    EXPECT_EQ(s.Run.Position, 1);
    // Here the choice made before the time-out is kept as it is, and passing the last question
    // ends the run.
    s.ChooseAnswer(2);
    s.Timing().Timeout();
    EXPECT_EQ(s.Run.ChosenAnswers[1], 2);
    EXPECT_EQ(s.Stage(), ExamStage::Result);
    EXPECT_FALSE(s.Timing().Timers().Enabled(AnswerTimeout));
}

TEST_F(ExamSessionTest, NothingStartsWhileTheSessionWaits) {
    // "Don't know" is allowed here, so that ignoring it below is due to the wait and not to the
    // exam's settings.
    ExamSession& s = Open("SaveJuornal=1\nSpisok=0\nInfIP1=1\nBolNotKnow=1\n");
    s.Next(who);
    s.Next(who);
    s.Next(who);
    s.ChooseAnswer(1);
    // Inside the journal write of the next press, the examinee presses, chooses, closes and times out.
    std::vector<bool> closed;
    int entered = 0;
    // First runs in the progress record of the next question, when the run already stands at
    // position 1. The counter limits the acts to that first call. The lambda refers to locals of
    // the test, so it is taken off again below.
    services->during = [&] {
        if (entered++ > 0)
            return;
        EXPECT_TRUE(s.Busy());
        s.Next(who);
        s.ChooseAnswer(3);
        s.DontKnow();
        s.TimeOut(who);
        closed.push_back(s.Close(who, true));
    };
    s.Next(who);
    services->during = {};
    EXPECT_FALSE(s.Busy());
    EXPECT_EQ(closed, std::vector<bool>{false}) << "the window stays open while the core waits";
    EXPECT_EQ(s.Run.Position, 1) << "one press, one step";
    // Neither the choice of 3 nor "don't know" reached the newly shown question.
    EXPECT_EQ(s.Run.CurrentChosen, 0);
    EXPECT_EQ(s.Run.ChosenAnswers[0], 1);
    EXPECT_EQ(std::count(display.shown.begin(), display.shown.end(), "asked quit"), 0);
}

TEST_F(ExamSessionTest, ANewRunStartsOnTheTitleAndOffersTheGroupsOnlyToANewExaminee) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // Must be set before Open, because the session is given the program values when it loads.
        program.KeepExaminee = keep;
        ExamSession& s = Open("SaveJuornal=1\nSpisok=0\nInfIP1=1\n");
        s.Next(who);
        s.Next(who);
        s.Next(who);
        AnswerAll(2);
        ASSERT_EQ(s.Stage(), ExamStage::Result);
        services->calls.clear();
        display.shown.clear();
        s.NewRun();
        EXPECT_EQ(s.Stage(), ExamStage::Title);
        EXPECT_EQ(s.Run.ChosenAnswers[0], 0);
        EXPECT_EQ(services->calls, std::vector<std::string>{"close servers"});
        s.Next(who);
        s.Next(who);
        EXPECT_EQ(display.shown.back(), keep ? "stage 2" : "stage 2 groups");
        s.Next(who);
        EXPECT_EQ(services->calls.back(), "progress 0");
    }
}

TEST_F(ExamSessionTest, AnExamThatNeedsAMissingServiceIsRefused) {
    ExamServices noPasswords = ServicesOf(services);
    // Only the password service is taken away; the exam below asks for passwords, so it cannot be
    // run without it.
    noPasswords.Passwords.reset();
    Open("SaveJuornal=1\nSpisok=0\nYesPassword=1\n", ThreeLayouts, noPasswords, true);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(display.shown, std::vector<std::string>{}) << "cleared after the load";
    // Open has already cleared the refusal box, so the same exam file is loaded again in a session
    // built by hand. It gets no clock or generator, as no run is ever started in it. Loading
    // succeeds, and it is PrepareRuns that refuses.
    ExamSession again(noPasswords, display);
    again.ExamFile = dir.filePath(QStringLiteral("exam.ukv"));
    ASSERT_EQ(again.Load(program), ExamLoad::Loaded);
    EXPECT_EQ(again.PrepareRuns(), ExamLoad::Refused);
    EXPECT_EQ(display.shown.back(), "box " + Utf8(again.Texts.U_NOPASSWORDCHECK));
}

TEST_F(ExamSessionTest, AnyPageIsBuiltWithoutARun) {
    ExamSession& s = Open("SaveJuornal=0\nCEdit=Тема\nHelpExam=Правила\nPathGraph=red.bmp\n");
    const TitlePage title = BuildTitlePage(s.Exam());
    EXPECT_EQ(Utf8(title.Subject.Text), "Тема");
    EXPECT_TRUE(title.Picture.Found);
    EXPECT_EQ(title.Picture.Bytes, "BM");
    EXPECT_EQ(Utf8(BuildInstructionsPage(s.Exam()).Instructions.Text), "Правила");
    const QuestionPage page = PreviewQuestionPage(s.Exam(), 2, random);
    EXPECT_EQ(page.Layout, QuestionLayout::PictureQuestion);
    EXPECT_EQ(Utf8(page.Answers[2]), "z");
    // The preview shows the third question (index 2), yet its caption counts from the first: the
    // number does not follow the index asked for.
    EXPECT_EQ(Utf8(page.Caption), "  Вопрос 1 из 3");
    EXPECT_EQ(s.Stage(), ExamStage::Title);
    EXPECT_EQ(s.Run.Position, -1) << "no run was started";
}

} // namespace
} // namespace kavro
