#include "session/ExamSession.h"

#include "files/LoadExamSettings.h"
#include "net/NetworkShares.h"
#include "results/Scoring.h"
#include "texts/Cp1251.h"
#include "texts/FormatNumbers.h"
#include "util/KavroError.h"
#include "util/ProgramValues.h"
#include "util/TimingTrace.h"

#include <QDir>
#include <utility>

namespace kavro {

namespace {

// Marks an act under way for its whole length, whichever way it ends.
class ActGuard {
public:
    // In the body the parameter hides the member, but both refer to the same bool, so it is the
    // session's own flag that is set.
    explicit ActGuard(bool& busy) : busy(busy) { busy = true; }
    ~ActGuard() { busy = false; }
    ActGuard(const ActGuard&) = delete;
    ActGuard& operator=(const ActGuard&) = delete;

private:
    bool& busy;
};

} // namespace

ExamSession::ExamSession(ExamServices examServices, SessionDisplay& sessionDisplay)
    : services(std::move(examServices)), display(sessionDisplay) {
    // The callback reads the run when it is called, so it answers for the question then shown; 0
    // means nothing is chosen yet. It holds this, so the session has to stay at its address.
    timing = std::make_unique<AnswerTiming>(Run, Settings, Texts, [this] { return Run.CurrentChosen != 0; });
}

ExamSession::~ExamSession() = default;

// Callers need no null check: without a share service they get a NoShares object, static so that
// the returned reference stays valid.
ShareService& ExamSession::Shares() const {
    static NoShares none;
    return services.Shares ? *services.Shares : none;
}

bool ExamSession::AnyServerEnabled() const {
    return services.ResultServers && (Settings.ServerEnabled1 || Settings.ServerEnabled2 || Settings.ServerEnabled3);
}

// Close answers false while an act is under way, so the window is asked to close later. The flag
// is set first, so that Close then lets it go without a question or a record.
void ExamSession::Refuse() {
    CloseWithoutAsking = true;
    display.CloseWindow(true);
}

ExamLoad ExamSession::Load(const ProgramValues& values) {
    program = &values;
    CloseWithoutAsking = false;
    toldKeptForShare = false;
    Settings = ExamSettings();
    Settings.JournalDir = values.ProgramDir;
    ExamText.Clear();
    ExamFileKind = ExamFileKindOf(ExamFile);
    // The container of an earlier exam never answers for this one's pictures.
    if (ExamFileKind == ExamKind::Uniform)
        ExamContainer = std::make_unique<StreamContainer>();
    else
        ExamContainer.reset();
    StreamContainer scratchContainer;
    ReadExamText(ExamFile, ExamFileKind, ExamText, ExamContainer ? *ExamContainer : scratchContainer);

    SetupContext context;
    context.ProgramDir = values.ProgramDir;
    context.ExamFile = ExamFile;
    context.Today = Time->Today();
    context.LanguageKnown = [this, &values](const ExamSettings& known) {
        const LanguageLoadResult loaded = kavro::LoadInterfaceTexts(
            Texts, known.LanguageIndex, values.ProgramDir + QStringLiteral("Language.fll"), values.ProgramDir,
            QDir::currentPath(), known.TextsInExam, ExamText, known.ReportKind);
        if (LanguageLoaded)
            LanguageLoaded(loaded);
    };
    context.ConnectShare = [this](const QString& path, const std::string& user, const std::string& password) {
        return Shares().ConnectNetworkShare(path, user, password);
    };

    SetupOutcome outcome = SetupOutcome::NoSetup;
    try {
        outcome = ReadExamSettings(ExamText, Settings, context, SectionLines);
    } catch (...) {
        // The settings read before the failure stay in effect, on screen too.
        if (SettingsRead)
            SettingsRead();
        throw;
    }
    switch (outcome) {
    case SetupOutcome::NoSetup:
        display.Tell(NoticeKind::Error, Texts.U_ERROR, "I can not read section of initialization.");
        return ExamLoad::Refused;
    case SetupOutcome::Expired:
        ExamText.Clear();
        return ExamLoad::Refused;
    case SetupOutcome::ShareUnreachable:
        display.Tell(NoticeKind::Error, Texts.U_ERROR, Texts.U_ERRORNONETDB);
        return ExamLoad::Refused;
    case SetupOutcome::Loaded:
        break;
    }
    if (SettingsRead)
        SettingsRead();
    try {
        BuildQuestionOrder(Run, Settings.LastQuestion, Settings.RandomOrder, *Generator);
    } catch (const KavroError& error) {
        // An exam with more questions than a run can hold (or none) is refused, never half-run.
        display.Tell(NoticeKind::Error, Texts.U_ERROR, error.what());
        return ExamLoad::Refused;
    }
    return ExamLoad::Loaded;
}

ExamLoad ExamSession::PrepareRuns() {
    if (!ServicesPresent())
        return ExamLoad::Refused;
    if (services.ResultServers)
        services.ResultServers->ConfigureResultServers(Settings);
    // From here on Settings.KeepJournals alone decides, and the later acts do not look at the
    // switch again. ServicesPresent runs before this line and therefore tests the switch itself.
    if (program->NoJournalSwitch)
        Settings.KeepJournals = false;
    if (Settings.KeepJournals) {
        if (!ResolveJournalDir())
            return ExamLoad::Refused;
        services.Journals->PrepareJournals(Settings);
    }
    return ExamLoad::Loaded;
}

bool ExamSession::ServicesPresent() {
    // A password check is required only together with journals, because without them Next skips
    // the registration page where the password is asked for.
    const bool journals = Settings.KeepJournals && !program->NoJournalSwitch;
    // Run without them, the runs would go unrecorded and any password would open the exam.
    const std::string* missing = journals && !services.Journals                             ? &Texts.U_NOJOURNALS
                                 : journals && Settings.UsePasswords && !services.Passwords ? &Texts.U_NOPASSWORDCHECK
                                                                                            : nullptr;
    if (!missing)
        return true;
    display.Tell(NoticeKind::Error, Texts.U_ERROR, *missing);
    return false;
}

bool ExamSession::ResolveJournalDir() {
    if (JournalDirReachable())
        return true;
    StopForUnreachableShare();
    return false;
}

void ExamSession::StopForUnreachableShare() {
    display.Tell(NoticeKind::Error, Texts.U_ERROR, Texts.U_ERRORNONETDB);
    Refuse();
}

bool ExamSession::JournalDirReachable() {
    const bool onShare = Settings.JournalOnShare;
    if (const std::optional<QString> dir = kavro::ResolveJournalDir(Settings, program->ProgramDir, Shares())) {
        Settings.JournalDir = *dir;
        // Fallen back in the middle of the exam: the program directory gets its journals, as at a loading,
        // so that the run at hand is recorded there instead of being dropped for a missing journal.
        if (onShare && !Settings.JournalOnShare)
            services.Journals->PrepareJournals(Settings);
        return true;
    }
    return false;
}

void ExamSession::RecoverRuns() {
    if (busy || !Settings.KeepJournals || !services.Journals)
        return;
    ActGuard act(busy);
    // The directory is settled anew before the journals are used, since the share may have gone
    // since the exam was loaded.
    if (!ResolveJournalDir())
        return;
    TellJournalNotices(services.Journals->RecoverRuns(Settings));
}

void ExamSession::TellJournalNotices(const JournalNotices& notices) {
    if (notices.ReportNotWritten)
        display.Tell(NoticeKind::Warning, Texts.U_WARNING, Texts.U_REPORTNOTSAVED);
    if (notices.ResultKept && notices.KeptOnlyFor.isEmpty())
        display.Tell(NoticeKind::Warning, Texts.U_WARNING, Texts.U_RESULTKEPT);
    else if (notices.ResultKept)
        display.Tell(NoticeKind::Warning, Texts.U_WARNING,
                     FormatTexts(Texts.U_RESULTKEPTFORACCOUNT, {ToCp1251(notices.KeptOnlyFor)}));
    if (notices.KeptForShare && !std::exchange(toldKeptForShare, true))
        display.Tell(NoticeKind::Warning, Texts.U_WARNING, Texts.U_RESULTFORSHARE);
    if (!notices.SetAsideRecords.empty()) {
        std::string names;
        for (const QString& name : notices.SetAsideRecords)
            names += (names.empty() ? "" : ", ") + ToCp1251(name);
        display.Tell(NoticeKind::Warning, Texts.U_WARNING, FormatTexts(Texts.U_RECORDSASIDE, {names}));
    }
}

void ExamSession::NewRun() {
    stage = ExamStage::Title;
    ResetRun(Run);
    // A time limit left from an earlier run must not fire on the title page, where TimeOut would
    // act as Next and turn the page.
    timing->StopAnswerTimeout();
    if (services.ResultServers)
        services.ResultServers->CloseServerConnections();
}

RunContext ExamSession::Context(const Examinee& who) const {
    // Copied into the session because the returned context refers to it. The next call overwrites
    // the copy, so a context is for immediate use and not for keeping.
    examinee = who;
    return {Settings, Run, ExamText, Texts, ExamFile, examinee, Time};
}

void ExamSession::Next(const Examinee& who) {
    if (busy)
        return;
    ActGuard act(busy);
    // Stopped before anything else, so that the limit of the question being left cannot run out
    // during this act.
    timing->StopAnswerTimeout();
    switch (stage) {
    case ExamStage::Title:
        stage = ExamStage::Instructions;
        display.ShowStage(stage, false);
        break;
    case ExamStage::Instructions:
        if (Settings.KeepJournals) {
            stage = ExamStage::Registration;
            display.ShowStage(stage, !program->KeepExaminee);
        } else {
            StartRun(false, who);
        }
        break;
    case ExamStage::Registration:
        // A refused registration leaves the stage as it is, so the examinee can correct the fields
        // and press next again.
        if (RegistrationAccepted(who))
            StartRun(true, who);
        break;
    case ExamStage::Question:
        AdvanceQuestion(who);
        break;
    case ExamStage::Result:
        // Closing is an act of its own: it asks, and records nothing after a finished run. The exam's share
        // goes when the window has closed: an examinee who stays may still start a new run of it.
        busy = false;
        // The flag is cleared by hand above because the window may call Close from inside this
        // call, and Close would answer false while busy. The guard clears it once more at the end,
        // which changes nothing.
        display.CloseWindow(false);
        break;
    }
}

// The question moves on with whatever choice stands at that moment, including none.
void ExamSession::TimeOut(const Examinee& who) {
    Next(who);
}

void ExamSession::ChooseAnswer(int position) {
    if (busy || stage != ExamStage::Question)
        return;
    // Only marks the choice, which can still be changed until Next records it.
    Run.CurrentChosen = position;
    display.ShowChoice(position);
}

void ExamSession::DontKnow() {
    if (busy || stage != ExamStage::Question || !Settings.DontKnowAllowed)
        return;
    Run.CurrentChosen = DontKnowAnswer;
    display.ShowChoice(DontKnowAnswer);
}

// The empty fields are reported first, in the order group, name, password, so that a share is not
// contacted for a form that is incomplete.
bool ExamSession::RegistrationAccepted(const Examinee& who) {
    if (who.Group.empty()) {
        display.Tell(NoticeKind::Error, Texts.U_ERROR, Texts.U_LABNOTGRUPPKV);
        return false;
    }
    if (who.Name.empty()) {
        display.Tell(NoticeKind::Error, Texts.U_ERROR, Texts.NoExamineeText);
        return false;
    }
    if (!Settings.UsePasswords)
        return true;
    if (who.Password.empty()) {
        display.Tell(NoticeKind::Error, Texts.U_ERROR, Texts.U_NOPASSW);
        return false;
    }
    // The rule of ServicesPresent is held here too: with nothing to check the password, the
    // examinee is turned away.
    if (!services.Passwords) {
        display.Tell(NoticeKind::Error, Texts.U_ERROR, Texts.U_NOPASSWORDCHECK);
        return false;
    }
    if (!ResolveJournalDir())
        return false;
    const PasswordCheckOutcome outcome = services.Passwords->CheckExamineePassword(Context(who));
    if (outcome.ClearPassword)
        display.ClearPassword();
    return outcome.Accepted;
}

LoadedExam ExamSession::Exam() const {
    return {Settings, ExamText, Texts, ExamFileKind, ExamContainer.get(), ExamFile};
}

QuestionPage ExamSession::PageOfQuestion(int n) {
    return BuildQuestionPage(Exam(), Run, n, Run.Position, *Generator);
}

void ExamSession::ShowQuestionAt(int n) {
    // Everything is read, ordered and looked up before anything changes: a failure on the way leaves the
    // run and the page as they were.
    QuestionPage page = PageOfQuestion(n);
    // The section is moved out of the page, so the display finds it in SectionLines and not in the
    // page it is handed below.
    SectionLines = std::move(page.Section);
    timing->SetQuestionTimeLimit(page.TimeLimitSeconds);
    Run.AnswerOrder[static_cast<size_t>(n)] = page.AnswerOrder;
    Run.CurrentCorrect = page.CorrectPosition;
    stage = ExamStage::Question;
    display.ShowQuestion(page);
}

void ExamSession::PrepareNextQuestion() {
    // Positions run from 0 to LastQuestion. With LastQuestion 9, position 8 prepares the question
    // at 9, and position 9 has no next one to look up.
    if (Run.Position < 0 || Run.Position >= Settings.LastQuestion)
        return;
    try {
        display.PreparePictures(PicturesOfQuestion(Exam(), Run.QuestionOrder[Run.Position + 1]));
    } catch (const std::exception&) {
        // Nothing is prepared: the page change itself reads the question and reports what is wrong.
    }
}

void ExamSession::StartRun(bool registered, const Examinee& who) {
    Run.Position = 0;
    if (registered) {
        if (AnyServerEnabled())
            services.ResultServers->AnnounceRunStart(Settings, who);
        ClearAnswerTimes(Run);
    }
    Run.CurrentChosen = 0;
    // The stage becomes Question only in here, after the page has been read, so a failure leaves
    // the examinee on the page before, where next can be pressed again.
    ShowQuestionAt(Run.QuestionOrder[0]);
    // The timing starts only after ShowQuestionAt, which sets the time limit of this question.
    if (!registered)
        timing->StartQuestionTiming();
    if (Settings.DontKnowAllowed)
        display.ShowDontKnow(true);
    if (registered)
        timing->StartQuestionTiming();
    MarkQuestionShown(Run, Time->TimeOfDay());
    // Decoded while the record is written and the examinee reads.
    PrepareNextQuestion();
    if (registered && Settings.KeepJournals)
        services.Journals->RecordProgress(Context(who));
}

void ExamSession::AdvanceQuestion(const Examinee& who) {
    const int q = CurrentQuestion(Run);
    if (q < 0)
        return;
    TimingTrace trace("answer", "position=" + std::to_string(Run.Position));
    if (Run.Position < Settings.LastQuestion) {
        // The step is made on a copy of the run and taken once the next page is on the screen: a page that
        // cannot be built or shown leaves the run as it was before the press (this question still open,
        // its answer chosen, nothing recorded or sent), and the next press records it once.
        ExamRun next = Run;
        RecordAnswer(next, Time->TimeOfDay());
        const char mark = AnswerMark(next, q);
        const int answered = next.Position;
        ++next.Position;
        next.CurrentChosen = 0;
        // The next limit counts from this answer (the page gives its own below, kept from this start); on a
        // failure the open question's timing starts again, as after any press.
        timing->StartQuestionTiming();
        const int n = next.QuestionOrder[next.Position];
        QuestionPage page = BuildQuestionPage(Exam(), next, n, next.Position, *Generator);
        next.AnswerOrder[static_cast<size_t>(n)] = page.AnswerOrder;
        next.CurrentCorrect = page.CorrectPosition;
        display.ShowQuestion(page);
        Run = std::move(next);
        SectionLines = std::move(page.Section);
        timing->SetQuestionTimeLimit(page.TimeLimitSeconds);
        if (AnyServerEnabled())
            services.ResultServers->ReportAnswer(q, answered, mark);
        MarkQuestionShown(Run, Time->TimeOfDay());
        timing->StartQuestionTiming();
        PrepareNextQuestion();
        if (Settings.KeepJournals)
            services.Journals->RecordProgress(Context(who));
        return;
    }
    RecordAnswer(Run, Time->TimeOfDay());
    timing->StartQuestionTiming();
    if (AnyServerEnabled())
        services.ResultServers->ReportAnswer(q, Run.Position, AnswerMark(Run, q));
    trace.Finish();
    FinishRun(who);
}

void ExamSession::FinishRun(const Examinee& who) {
    TimingTrace trace("run-end");
    stage = ExamStage::Result;
    display.ShowScoring(Settings.LastQuestion + 10);
    timing->StopAnswerTimeout();
    if (Settings.DontKnowAllowed)
        display.ShowDontKnow(false);
    const ScoreSummary summary = ScoreRun(Run, Settings, Texts);
    display.ShowSummary(summary.Scored ? summary.Lines : std::vector<std::string>{}, summary.Scored);
    Run.Unfinished = false;
    JournalNotices notices;
    if (Settings.KeepJournals) {
        services.Journals->RecordResult(Context(who));
        if (!WriteEndedRun(who, notices)) {
            // The result is known and kept on this workstation: the supervisor learns it before the program
            // stops for the share, and its next start writes the line and tells the result servers.
            display.Tell(NoticeKind::Warning, Texts.U_WARNING, Texts.U_RESULTKEPT);
            StopForUnreachableShare();
            return;
        }
    }
    display.ShowRunEnd();
    if (AnyServerEnabled())
        services.ResultServers->SendGrade(Run.Grade);
    TellJournalNotices(notices);
}

bool ExamSession::WriteEndedRun(const Examinee& who, JournalNotices& notices) {
    const bool onShare = Settings.JournalOnShare;
    std::optional<QString> dir = JournalDirForRunEnd(Settings, program->ProgramDir, Shares());
    if (dir) {
        Settings.JournalDir = *dir;
        if (onShare && !Settings.JournalOnShare)
            services.Journals->PrepareJournals(Settings);
        notices = services.Journals->WriteJournals(Context(who));
        if (!notices.JournalDirSilent)
            return true;
        // The share took nothing and does not answer: it is given up now, as it would have been before.
        dir = FallBack(Settings, program->ProgramDir);
        if (dir) {
            Settings.JournalDir = *dir;
            services.Journals->PrepareJournals(Settings);
            notices = services.Journals->WriteJournals(Context(who));
            return true;
        }
    }
    return false;
}

bool ExamSession::Close(const Examinee& who, bool ask) {
    // The window stays open while an act waits: closing now would record in the middle of it.
    if (busy)
        return false;
    if (CloseWithoutAsking)
        return true;
    if (ask && !display.ConfirmQuit(Texts.U_WARNING, Texts.U_DLGEXITPROGRAMM))
        return false;
    if (stage != ExamStage::Question)
        return true;
    ActGuard act(busy);
    // Closed during a question: the run is recorded as abandoned.
    timing->StopAnswerTimeout();
    AbandonRun(Run, Time->TimeOfDay());
    Run.Unfinished = true;
    JournalNotices notices;
    if (Settings.KeepJournals && !WriteEndedRun(who, notices)) {
        StopForUnreachableShare();
        return true;
    }
    if (AnyServerEnabled())
        services.ResultServers->SendUnfinished();
    TellJournalNotices(notices);
    return true;
}

void ExamSession::Closed() {
    SectionLines.Clear();
    ExamContainer.reset();
    // The program values are null when no exam was ever loaded; the share is let go only when they
    // ask for it and name one.
    if (program && program->ReleaseExamShare && !program->ExamShare.isEmpty())
        Shares().DisconnectNetworkShare(program->ExamShare);
}

} // namespace kavro
