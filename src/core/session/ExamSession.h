#pragma once
// The examination as the examinee goes through it: the loaded exam, the run and the stage it is at. The
// session takes the examinee's acts (next, an answer, don't know, a time-out, closing, a new run), decides
// what each does, asks the services for what is to be recorded or sent, and tells a SessionDisplay what
// to show. It never touches a widget, so a whole run can be driven without a display.
//
// While the session waits inside an act (a journal another workstation holds, a server's answer) the
// display may run events; an act that arrives then is refused (Busy()), so no step runs twice or in the
// middle of another.

#include "exam/AnswerTiming.h"
#include "exam/ExamRun.h"
#include "exam/ExamServices.h"
#include "files/ExamFiles.h"
#include "files/ExamSettings.h"
#include "files/LoadInterfaceTexts.h"
#include "files/StreamContainer.h"
#include "files/TextLines.h"
#include "passwords/PasswordCheck.h"
#include "session/QuestionPage.h"
#include "texts/InterfaceTexts.h"
#include "util/Clock.h"
#include "util/Random.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavro {

struct ProgramValues;

/// The stages of a run, in their order.
enum class ExamStage { Title, Instructions, Registration, Question, Result };

/// What the session asks of the window. Texts are Windows-1251.
class SessionDisplay {
public:
    virtual ~SessionDisplay() = default;
    /// The title, instructions or registration page (with the registration page, whether to open the
    /// group list for the examinee).
    virtual void ShowStage(ExamStage stage, bool offerGroups) = 0;
    /// A question page, whole: nothing of it may be shown before everything was read.
    virtual void ShowQuestion(const QuestionPage& page) = 0;
    /// The pictures of the question at the next position, while the examinee reads this one: a display
    /// may decode them now, so that the page change does not wait for them.
    virtual void PreparePictures(const QuestionPictures& next) { (void)next; }
    /// The result page while the run is scored and recorded, with a progress of `steps` steps.
    virtual void ShowScoring(int steps) = 0;
    /// The summary lines of a graded run (`scored`; else the waiting text stays), then one step of progress.
    virtual void ShowSummary(const std::vector<std::string>& lines, bool scored) = 0;
    /// The run is recorded: the result page's buttons (exit, new run, the detailed report) may be used.
    virtual void ShowRunEnd() = 0;
    /// Don't-know is shown (or hidden again) on the question pages.
    virtual void ShowDontKnow(bool shown) = 0;
    /// An answer (display position, or DontKnowAnswer) was chosen on the shown question.
    virtual void ShowChoice(int position) = 0;
    virtual void Tell(NoticeKind kind, const std::string& caption, const std::string& text) = 0;
    /// The examinee confirms that he wants to quit.
    virtual bool ConfirmQuit(const std::string& caption, const std::string& text) = 0;
    /// The registration page's password field is emptied.
    virtual void ClearPassword() = 0;
    /// The window is to close: at once (it then asks and calls Close), or `later`, once the act at hand
    /// is over, without asking (an exam that is refused).
    virtual void CloseWindow(bool later) = 0;
};

/// How loading an exam ended.
enum class ExamLoad {
    Loaded,
    Refused, ///< the exam is not run (its box was shown, or it expired): the window closes
};

class ExamSession {
public:
    ExamSession(ExamServices services, SessionDisplay& display);
    ~ExamSession();
    ExamSession(const ExamSession&) = delete;
    ExamSession& operator=(const ExamSession&) = delete;

    // The loaded exam.
    QString ExamFile;
    ExamSettings Settings;
    TextLines ExamText;
    std::unique_ptr<StreamContainer> ExamContainer;
    ExamKind ExamFileKind = ExamKind::None;
    InterfaceTexts Texts;
    ExamRun Run;
    TextLines SectionLines; ///< the section of the question shown
    /// The window closes without asking and records nothing: the exam was refused.
    bool CloseWithoutAsking = false;

    /// The clock of the run, handed to the services with each record (tests set their own), and the run's
    /// random numbers.
    const Clock* Time = &SystemClock();
    Random* Generator = &ProgramRandom();
    /// Runs right after the exam's language is known (the window applies its captions).
    std::function<void(const LanguageLoadResult&)> LanguageLoaded;
    /// Runs after the settings were read, even when reading them stopped with an exception.
    std::function<void()> SettingsRead;

    ExamStage Stage() const { return stage; }
    /// True while an act is under way: every act that arrives meanwhile is refused.
    bool Busy() const { return busy; }
    AnswerTiming& Timing() { return *timing; }
    ShareService& Shares() const;
    bool AnyServerEnabled() const;

    /// Loads ExamFile anew (settings, texts, pictures, question order): nothing of an exam loaded before
    /// stays. Exceptions of a damaged file pass through, with the settings read so far.
    ExamLoad Load(const ProgramValues& program);
    /// Checks that the workstation has the services the loaded exam needs, configures the result servers
    /// and prepares the journals.
    ExamLoad PrepareRuns();
    /// A new run of the loaded exam on its title page.
    void NewRun();
    /// Once the title page is shown: runs that this workstation left unrecorded are written now (an act:
    /// its waits let the page be painted, and the examinee's acts wait for it).
    void RecoverRuns();

    // The examinee's acts. `examinee` is what the registration page holds.
    void Next(const Examinee& examinee);
    void ChooseAnswer(int position);
    void DontKnow();
    void TimeOut(const Examinee& examinee);
    /// Closing the window: false when the examinee keeps it open. During a question the run is recorded as
    /// abandoned. With `ask` false the examinee is not asked.
    bool Close(const Examinee& examinee, bool ask);
    /// The window has closed: the exam's container and share are let go.
    void Closed();

    /// Settings.JournalDir for the use at hand; false when the share is gone and the exam forbids the
    /// local fallback (the box has been shown and the window is closing).
    bool ResolveJournalDir();
    /// As ResolveJournalDir, but leaves the stop to the caller.
    bool JournalDirReachable();
    void StopForUnreachableShare();
    /// The journals of the run that has ended, finished or abandoned, in the journal directory or, when a
    /// share that the exam lets go of does not answer them, in the program directory. False when the
    /// program must stop for the share (the run is kept on this workstation).
    bool WriteEndedRun(const Examinee& who, JournalNotices& notices);
    /// The loaded exam as pages are built from it.
    LoadedExam Exam() const;
    /// The page of question `n` at the run's current position, as the run would show it (the run itself
    /// is not changed).
    QuestionPage PageOfQuestion(int n);
    /// The journal and report context of the run for `examinee`.
    RunContext Context(const Examinee& examinee) const;

private:
    bool ServicesPresent();
    bool RegistrationAccepted(const Examinee& examinee);
    void StartRun(bool registered, const Examinee& examinee);
    void ShowQuestionAt(int n);
    void PrepareNextQuestion();
    void AdvanceQuestion(const Examinee& examinee);
    void FinishRun(const Examinee& examinee);
    void Refuse();
    void TellJournalNotices(const JournalNotices& notices);

    ExamServices services;
    SessionDisplay& display;
    std::unique_ptr<AnswerTiming> timing;
    ExamStage stage = ExamStage::Title;
    bool busy = false;
    bool toldKeptForShare = false; ///< the supervisor knows that this exam's results wait for its share
    const ProgramValues* program = nullptr;
    mutable Examinee examinee; ///< the examinee of the last Context, which refers to it
};

} // namespace kavro
