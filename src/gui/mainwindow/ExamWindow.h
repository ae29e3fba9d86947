#pragma once
// ExamWindow, the main examination window: it shows what its ExamSession tells it to and forwards the
// examinee's input to it; the session decides the flow. Its implementation is split by concern:
// ExamWindow.cpp (loading, new run, title page, closing), ExamWindowFlow.cpp (the next button and the answer
// controls), ExamWindowQuestion.cpp (question pages and pictures),
// ExamWindowTiming.cpp (the answer timers), ExamWindowReport.cpp (the detailed report and its saving),
// ExamWindowRegistration.cpp (the registration page's lists), ExamWindowPreview.cpp (pages without a run).

#include "exam/AnswerTiming.h"
#include "exam/ExamRun.h"
#include "exam/ExamServices.h"
#include "exam/Registration.h"
#include "files/ExamFiles.h"
#include "files/ExamSettings.h"
#include "files/LoadInterfaceTexts.h"
#include "files/StreamContainer.h"
#include "files/TextLines.h"
#include "gui/mainwindow/ExamWindowUi.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/PicturePreparer.h"
#include "results/StyledText.h"
#include "session/ExamSession.h"
#include "texts/InterfaceTexts.h"
#include "util/DesktopIntegration.h"
#include "util/Random.h"

#include <QCoreApplication>
#include <QDate>
#include <QThreadPool>
#include <QWidget>

class QComboBox;
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace kavro {

class RegistrationKeys;

/// The key that opens the preview of the shown question's picture (of the chosen answer's, on the
/// picture-answer page); the magnifier buttons are for the mouse and stay out of the Tab order.
inline constexpr Qt::Key MagnifierKey = Qt::Key_F3;

/// The key code of Enter (carriage return) as the registration fields' key handler receives it.
inline constexpr int EnterKey = 13;

/// When the window builds the pages other than the title page.
enum class PageBuilding {
    AtOnce,
    /// Right after the title page is first painted, or before when input or a caller needs them: the start
    /// of the program then waits only for what the title page shows.
    AfterTitlePainted
};

class ExamWindow : public QWidget, private SessionDisplay {
    Q_OBJECT
    // First of the members: the names below refer into it.
    ExamSession session;

public:
    /// The workstation's services; an exam that needs one that is missing (journals, the password register)
    /// is refused with its box. Without result servers none is told of the runs; without shares none is
    /// reachable.
    explicit ExamWindow(ExamServices services = {}, QWidget* parent = nullptr,
                        PageBuilding building = PageBuilding::AtOnce);
    ~ExamWindow() override;

    ExamSession& Session() { return session; }

    // The session's exam and run, under the names the window's users know.
    QString& ExamFile;
    ExamSettings& Settings;
    TextLines& ExamText;
    std::unique_ptr<StreamContainer>& ExamContainer;
    ExamKind& ExamFileKind;
    InterfaceTexts& Texts;
    ExamRun& Run;
    TextLines& SectionLines;
    bool& CloseWithoutAsking;
    bool ReportShown = false;
    bool ReportVisible = true;

    /// Every control of the window: pages not built yet are built first.
    ExamWindowUi& Ui() {
        BuildPages();
        return ui;
    }
    /// The page stack, the title page and the bottom panel, without building the other pages.
    ExamWindowUi& TitleUi() { return ui; }
    /// Builds the pages other than the title page, once, and shows on them what the window was told meanwhile.
    void BuildPages();
    /// Runs `work` from the event loop once the title page is on the screen (for a window that builds its
    /// pages at once, once the current act is over).
    void AfterTitleShown(std::function<void()> work);
    AnswerTiming& Timing() { return session.Timing(); }

    // Injected for tests: the clock and the run's random numbers.
    const Clock*& Time;
    Random*& Generator;
    /// Asks for the file to save the report in; empty when cancelled. Tests replace it.
    std::function<QString()> ChooseReportFile;
    /// The file-type step of each showing: file types and recent documents on the desktop.
    std::function<void(const QString& startFile, const QString& examFile)> RegisterDesktop =
        [](const QString& startFile, const QString& examFile) {
            RegisterDesktopIntegration(QCoreApplication::applicationFilePath(), startFile, examFile);
        };
    /// How long the registration lists wait for a journal another workstation holds.
    RetryPolicy RegistrationRetry = RegistrationRetries;

    /// Loads ExamFile and starts a run on its title page; an exam that does not load closes the window with
    /// its box (then false). Called by the program's entry and by a new run with another exam.
    bool LoadExam();

    // The flow.
    void OnNext();
    /// The new-run button (ExamWindowNewRun.cpp): the same subject again, or one from the subject manager.
    void OnNewRun();
    void NewRun();
    void LayoutTitlePage();
    // The pages shown from their records (built by the session, or for any loaded exam).
    void ShowTitlePage(const TitlePage& page);
    void ShowInstructionsPage(const InstructionsPage& page);
    void ShowQuestion(const QuestionPage& page) override;
    void PreparePictures(const QuestionPictures& next) override;
    /// Divides the shown question page between the question and its answers (again after a resize).
    void LayoutQuestionPage();
    void OnDontKnow();
    /// Display positions 1..5 of the text-answer page, 1..4 of the picture-answer page.
    void ChooseTextAnswer(int position);
    void ChoosePictureAnswer(int position);
    void OnAnswerListChosen();
    void PreviewPicture(ImageView* view);
    /// The arrow keys: the choice moves `step` answers on among those shown (the first arrow down chooses
    /// the first).
    void MoveChoice(int step);
    /// MagnifierKey: the question's picture, or the chosen (else the first) answer's picture.
    void PreviewShownPicture();

    Examinee CurrentExaminee() const;

    // ExamWindowPreview.cpp: the pages of an exam shown without a run, for the editor's preview. The
    // window then only shows pages: it is never registered with the desktop, prepares no journals and
    // records nothing.
    /// Loads ExamFile for showing its pages; false when it did not load (refused or expired). Exceptions
    /// of a damaged file pass through.
    bool LoadExamForPreview();
    /// Shows the title page (ExamStage::Title), the instructions or question `n` as a run shows it when it
    /// reaches that page, the question at position `n` of a run in the file's order.
    void ShowPreviewPage(ExamStage stage, int n = 0);

    // ExamWindowReport.cpp
    /// First press: builds the report into ReportView; later presses save it as RTF.
    void OnReportButton();
    /// The detailed report of the current run (times only for an unfinished run); `questionDone` is
    /// called once per question.
    StyledText BuildReportText(const std::function<void()>& questionDone = {}) const;
    // The registration page (ExamWindowRegistration.cpp).
    /// Read once in the window's life; null until read.
    std::unique_ptr<RegistrationLines> RegistrationSource;
    void LoadRegistrationLists();
    void FillNamesForGroup(const std::string& group);
    void OnGroupChosen();
    void OnNameChosen();
    /// A key (EnterKey is the one used) in the group, name or password field; true when the key was used.
    /// Enter moves to the next field, and from the last one runs the next step.
    bool OnEnterInRegistrationField(QWidget* field, int key);
    /// Enter in the list of `box` pointing at `item` (null when at none): the item is chosen, and on.
    void OnEnterInList(QComboBox* box, const QString& item);
    /// Puts the focus in `box` and drops its list down; typing still goes into the box.
    void OfferRegistrationList(QComboBox* box);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the session shows (SessionDisplay).
    void ShowStage(ExamStage stage, bool offerGroups) override;
    void ShowScoring(int steps) override;
    void ShowSummary(const std::vector<std::string>& lines, bool scored) override;
    void ShowRunEnd() override;
    void ShowDontKnow(bool shown) override;
    void ShowChoice(int position) override;
    void Tell(NoticeKind kind, const std::string& caption, const std::string& text) override;
    bool ConfirmQuit(const std::string& caption, const std::string& text) override;
    void ClearPassword() override;
    void CloseWindow(bool later) override;

    // ExamWindow.cpp
    /// LoadExam without closing: false, with its box shown, when the exam does not load.
    bool OpenExam();
    bool LoadExamFile();
    void ApplyLanguage(const LanguageLoadResult& loaded);
    /// The title picture decoded while the exam loaded, in its view.
    void ShowTitlePictureAhead();
    /// Makes the window's backing store at its size and touches its memory on a thread of its own, for a
    /// window about to be shown; nothing (an invalid future) when it has none yet, is shown already or is no
    /// image. A valid future leaves the store being painted: the caller ends that once the future is ready.
    std::future<void> PrepareBackingStore();
    /// The session's recovery of unrecorded runs, once no act is under way.
    void RecoverRunsWhenIdle();
    static constexpr int RecoveryRetryMs = 50;
    void ApplyExamToDisplay();
    void ApplyTaskbarSetting();
    RunContext Context() const;
    ShareService& Shares() const { return session.Shares(); }
    bool ResolveJournalDir() { return session.ResolveJournalDir(); }

    // ExamWindowFlow.cpp
    void ConnectControls();
    void ConnectPageControls();
    /// Runs `work` on the pages other than the title page: now when they are built, else when they are.
    void OnPages(std::function<void()> work);
    bool HandleKey(QObject* watched, QKeyEvent* key);
    bool IsAnswerControl(QObject* watched) const;
    /// The radio button of a display position on the shown page; null when there is none.
    QWidget* AnswerControl(int position) const;
    /// The display positions shown on the question page.
    std::vector<int> ShownAnswers() const;
    void MarkChosenRow(int position);
    /// The keys of `page` on the line at the bottom.
    void ShowKeysHint(int page);

    // ExamWindowReport.cpp
    void ConnectReport();
    QString AskReportFile();
    // ExamWindowRegistration.cpp
    void ConnectRegistration();
    void SetRegistrationMode(bool freeEntry);

    // ExamWindowTiming.cpp
    void ConnectTiming();
    void OnTimeLabel(const TickOutcome& outcome);
    void OnQuestionTimedOut();

    /// The view that shows picture `k` of a page of `layout`.
    ImageView* PictureView(QuestionLayout layout, int k) const;

    ExamWindowUi ui;
    PicturePreparer pictures;    ///< the next question's, decoded while the examinee reads this one
    StyledText shownReport;      ///< what ReportView shows, saved by the report button
    uint8_t charset = 0;         ///< character set of the loaded language
    bool languageRead = false;   ///< a language section was read at some load
    int rowDivisor = 1;          ///< AllW of the shown question: the answer area holds that many rows
    int shownLayout = 0;         ///< the page of the question shown (PageTextAnswers..); 0 on other pages
    RegistrationList groupItems; ///< GroupField's items, for case-blind duplicate checks in constant time
    RegistrationList nameItems;  ///< NameField's items
    bool closing = false;
    RegistrationKeys* registrationKeys = nullptr;      ///< Enter in the registration fields and their lists
    std::vector<std::function<void()>> pagesWork;      ///< for the pages not built yet, in the order it came
    std::vector<std::function<void()>> afterTitleWork; ///< waits for the title page to be painted
    /// The title page is prepared on worker threads while the first exam loads: its picture decoded and
    /// stretched, its texts measured and drawn.
    bool titleAhead = false;
    std::optional<ExamPicture> titlePictureAhead; ///< being decoded for the title page
    QThreadPool titleWork;                        ///< lays out the title texts and stretches its picture
};

} // namespace kavro
