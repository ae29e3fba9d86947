#pragma once
// TFmKV, the main examination window: it owns the exam (settings, text, container, interface texts)
// and the run, shows the pages of a run and calls the core for everything else. Its implementation
// is split by concern: UKavro.cpp (showing, new run, title page, closing), UKavroFlow.cpp (the next
// button and the answer controls), UKavroQuestion.cpp (question pages and pictures),
// UKavroTiming.cpp (the answer timers), UKavroReport.cpp (the detailed report and its saving),
// UKavroRegistration.cpp (the registration page's lists).

#include "exam/AnswerTiming.h"
#include "exam/ExamRun.h"
#include "exam/ExamServices.h"
#include "exam/Registration.h"
#include "files/ExamFiles.h"
#include "files/ExamSettings.h"
#include "files/LoadInterfaceTexts.h"
#include "files/StreamContainer.h"
#include "files/TextLines.h"
#include "gui/mainwindow/MainWindowUi.h"
#include "gui/widgets/ImageView.h"
#include "results/StyledText.h"
#include "texts/InterfaceTexts.h"
#include "util/DesktopIntegration.h"
#include "util/Random.h"

#include <QCoreApplication>
#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace kavro {

/// The key code of Enter (carriage return) as the registration fields' key handler receives it.
inline constexpr int EnterKey = 13;

class TFmKV : public QWidget {
    Q_OBJECT
public:
    /// The workstation's services; an exam that needs one that is missing (journals, the password register)
    /// is refused with its box. Without result servers none is told of the runs; without shares none is
    /// reachable.
    explicit TFmKV(ExamServices services = {}, QWidget* parent = nullptr);
    ~TFmKV() override;

    // What the window owns.
    QString ExamFile;
    ExamSettings Settings;
    TextLines ExamText;
    std::unique_ptr<StreamContainer> ExamContainer;
    ExamKind ExamFileKind = ExamKind::None;
    InterfaceTexts Texts;
    ExamRun Run;
    TextLines SectionLines;
    bool CloseWithoutAsking = false;
    bool ReportShown = false;
    bool ReportVisible = true;

    MainWindowUi& Ui() { return ui; }
    AnswerTiming& Timing() { return *timing; }

    // Injected for tests: today's date and the time of day (in days).
    std::function<QDate()> Today = [] { return QDate::currentDate(); };
    std::function<double()> TimeOfDay = [] { return TimeOfDayNow(); };
    Random* Generator = &ProgramRandom();
    /// Asks for the file to save the report in; empty when cancelled. Tests replace it.
    std::function<QString()> ChooseReportFile;
    /// The file-type step of each showing: file types and recent documents on the desktop.
    std::function<void(const QString& startFile, const QString& examFile)> RegisterDesktop =
        [](const QString& startFile, const QString& examFile) {
            RegisterDesktopIntegration(QCoreApplication::applicationFilePath(), startFile, examFile);
        };
    /// How long the registration lists wait for a journal another workstation holds.
    RetryPolicy RegistrationRetry = RegistrationRetries;

    // The flow.
    void ButNextClick();
    /// The new-run button (UKavroNewExam.cpp): the same subject again, or one from the subject manager.
    void ButNewClick();
    void NewRun();
    void LayoutTitlePage();
    void ShowQuestion(int n);
    /// Divides the shown question page between the question and its answers (again after a resize).
    void LayoutQuestionPage();
    bool LoadPicture(ImageView* view, const std::string& name);
    /// The picture a name stands for: nothing when there is none to show (the view keeps what it
    /// has), a null image when the picture is damaged or over PictureSizeLimit.
    std::optional<ViewPicture> PictureFor(const std::string& name) const;
    void RadioButNotKwonClick();
    /// Display positions 1..5 of the text-answer page, 1..4 of the picture-answer page.
    void ChooseTextAnswer(int position);
    void ChoosePictureAnswer(int position);
    void RadioGroup1Click();
    void PreviewPicture(ImageView* view);

    Examinee CurrentExaminee() const;

    // UKavroReport.cpp
    /// First press: builds the report into REResult; later presses save it as RTF.
    void ButYesResultClick();
    /// The detailed report of the current run (times only for an unfinished run); `questionDone` is
    /// called once per question.
    StyledText BuildReportText(const std::function<void()>& questionDone = {}) const;
    // The registration page (UKavroRegistration.cpp).
    /// Read once in the window's life; null until read.
    std::unique_ptr<RegistrationLines> RegistrationSource;
    void LoadRegistrationLists();
    void FillNamesForGroup(const std::string& group);
    void ComboBox1Click();
    void ComboBox2Click();
    /// A key (EnterKey is the one used) in the group, name or password field; true when the key was used.
    bool ComboBox1KeyPress(QWidget* field, int key);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // UKavro.cpp
    void FormShow();
    bool LoadExamSettings();
    QString JoinLanguagePath() const;
    void RefuseExam();
    /// Settings.JournalDir for the use at hand; false when the share is gone and the exam forbids the local
    /// fallback: the error box has been shown and the window closes without journals or messages.
    bool ResolveJournalDir();
    void ApplyLanguage(const LanguageLoadResult& loaded);
    void ApplyExamToDisplay();
    void ApplyTaskbarSetting();
    bool FormCloseQuery();
    void FormClose();
    RunContext Context() const;
    bool AnyServerEnabled() const;

    // UKavroFlow.cpp
    void ConnectControls();
    void StartRun(bool registered);
    bool RegistrationAccepted();
    void AdvanceQuestion();
    void FinishRun();
    void ShowDontKnowButton(bool shown);
    bool HandleKey(QObject* watched, QKeyEvent* key);

    // UKavroReport.cpp
    void ConnectReport();
    QString AskReportFile();
    // UKavroRegistration.cpp
    void ConnectRegistration();

    // UKavroTiming.cpp
    void ConnectTiming();
    void OnTimeLabel(const TickOutcome& outcome);
    void OnQuestionTimedOut();

    MainWindowUi ui;
    ExamServices services;
    ShareService& Shares() const;
    /// The services the loaded exam needs are there; else the box is shown and false answered.
    bool ServicesPresent();
    std::unique_ptr<AnswerTiming> timing;
    StyledText shownReport;      ///< what REResult shows, saved by the report button
    mutable Examinee examinee;   ///< the registration fields as last read for a RunContext
    uint8_t charset = 0;         ///< character set of the loaded language
    bool languageRead = false;   ///< a language section was read at some load
    int rowDivisor = 1;          ///< AllW of the shown question: the answer area holds that many rows
    bool reshowing = false;      ///< a flag change shows the window again: that is no new showing
    bool inNextClick = false;    ///< a press arriving while the flow runs events must not step twice
    RegistrationList groupItems; ///< GroupBox's items, for case-blind duplicate checks in constant time
    RegistrationList nameItems;  ///< NameBox's items
    bool closing = false;
};

} // namespace kavro
