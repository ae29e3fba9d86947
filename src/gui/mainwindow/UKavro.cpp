/*
 * Takes the examination window from its showing to its closing. A showing loads the exam, checks
 * that the services it needs are there, prepares journals and registration lists, and starts a run
 * on the title page. Loading fills Settings and ExamText first; the captions, fonts and question
 * order are then derived from them. A refusal on the way sets CloseWithoutAsking and queues a
 * close, which then passes without a question and without a record. Any other close asks first,
 * records a run broken off on a question page, and then lets go of the container and the share.
 */
#include "gui/mainwindow/UKavro.h"

#include "files/LoadExamSettings.h"
#include "files/LoadInterfaceTexts.h"
#include "gui/QtTranslation.h"
#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/UError.h"
#include "gui/dialogs/UPreview.h"
#include "gui/widgets/DisplayText.h"
#include "gui/widgets/FontConvert.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/RadioGroup.h"
#include "net/NetworkShares.h"
#include "texts/Cp1251.h"
#include "texts/DatePattern.h"
#include "util/ProgramValues.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextEdit>
#include <cmath>

namespace kavro {

TFmKV::TFmKV(ExamServices examServices, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowTitleHint),
      services(std::move(examServices)) {
    setObjectName(QStringLiteral("FmKV"));
    setWindowTitle(QStringLiteral("Kavro"));
    // ConnectControls dereferences the control pointers, which are null until Build has run.
    ui.Build(this);
    ConnectTiming();
    ConnectControls();
    ConnectReport();
    ConnectRegistration();
}

TFmKV::~TFmKV() = default;

// ApplyTaskbarSetting sets reshowing around its own show call; without that test, changing the
// window flag would load the exam again and reset the run.
void TFmKV::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimised window is not a new showing: only real ones reload the exam.
    if (!event->spontaneous() && !reshowing)
        RunGuarded([this] { FormShow(); });
}

// The title page is placed by hand from the window's size, so each resize computes it anew. The
// question pages are divided again from the event filter on their splitters.
void TFmKV::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutTitlePage();
}

void TFmKV::FormShow() {
    ReportVisible = true;
    ClosePreview();
    // Reset before the settings are read, so that a directory resolved at an earlier showing does
    // not carry over.
    Settings.JournalDir = Program().ProgramDir;
    bool loaded = false;
    try {
        loaded = LoadExamSettings();
    } catch (...) {
        ShowCaughtException();
    }
    // A thrown failure and a plain false end here alike. CloseWithoutAsking is already set when
    // LoadExamSettings refused the exam itself, so no second close is queued for it.
    if (!loaded) {
        // An exam that did not load leaves nothing to take: the program ends with the box, and no run is
        // recorded for it.
        if (!CloseWithoutAsking)
            RefuseExam();
        return;
    }
    // An empty std::function throws when called; the test lets the desktop step be switched off by
    // clearing it.
    if (RegisterDesktop)
        RegisterDesktop(Program().StartFilePath, ExamFile);
    // Has to pass before the journals are prepared: services.Journals is dereferenced below
    // without a null test of its own.
    if (!ServicesPresent())
        return;
    if (services.ResultServers)
        services.ResultServers->ConfigureResultServers(Settings);
    ui.GroupBox->setEditable(Settings.FreeEntry);
    ui.NameBox->setEditable(Settings.FreeEntry);
    if (Program().NoJournalSwitch)
        Settings.KeepJournals = false;
    if (Settings.KeepJournals) {
        if (!ResolveJournalDir())
            return;
        services.Journals->PrepareJournals(Settings);
        if (!Program().KeepExaminee) {
            ui.GroupBox->clear();
            ui.NameBox->clear();
            ui.EditPassword->clear();
            LoadRegistrationLists();
        }
    }
    NewRun();
}

// Reads the exam text, then its settings, then draws the question order. True means that a run can
// start; false follows a box or a queued close. Errors thrown while reading go on to FormShow,
// which shows them.
bool TFmKV::LoadExamSettings() {
    CloseWithoutAsking = false;
    ExamText.Clear();
    ExamFileKind = ExamFileKindOf(ExamFile);
    // The member container is made once and kept until FormClose. An exam of another kind, with no
    // container at hand, is read through the scratch one, which is gone when this function
    // returns.
    if (ExamFileKind == ExamKind::Uniform && !ExamContainer)
        ExamContainer = std::make_unique<StreamContainer>();
    StreamContainer scratchContainer;
    ReadExamText(ExamFile, ExamFileKind, ExamText, ExamContainer ? *ExamContainer : scratchContainer);

    SetupContext context;
    context.ProgramDir = Program().ProgramDir;
    context.ExamFile = ExamFile;
    context.Today = Today();
    // The loader needs the language index, TextsInExam and the report kind, so it runs as a
    // callback that is handed the settings. It fills Texts, and ApplyLanguage carries the result
    // to the controls.
    context.LanguageKnown = [this](const ExamSettings& known) {
        const LanguageLoadResult loaded =
            kavro::LoadInterfaceTexts(Texts, known.LanguageIndex, JoinLanguagePath(), Program().ProgramDir,
                                      QDir::currentPath(), known.TextsInExam, ExamText, known.ReportKind);
        ApplyLanguage(loaded);
    };
    context.ConnectShare = [this](const QString& path, const std::string& user, const std::string& password) {
        return Shares().ConnectNetworkShare(path, user, password);
    };

    SetupOutcome outcome = SetupOutcome::NoSetup;
    try {
        outcome = ReadExamSettings(ExamText, Settings, context, SectionLines);
    } catch (...) {
        // The settings read before the failure stay in effect, on screen too.
        ApplyExamToDisplay();
        throw;
    }
    switch (outcome) {
    case SetupOutcome::NoSetup:
        ShowErrorBox(Texts.U_ERROR, "I can not read section of initialization.");
        return false;
    case SetupOutcome::Expired:
        // The close queued by RefuseExam runs only later, so the text is emptied right away.
        ExamText.Clear();
        RefuseExam();
        return false;
    case SetupOutcome::ShareUnreachable:
        ShowErrorBox(Texts.U_ERROR, Texts.U_ERRORNONETDB);
        RefuseExam();
        return false;
    case SetupOutcome::Loaded:
        break;
    }
    ApplyExamToDisplay();
    try {
        BuildQuestionOrder(Run, Settings.LastQuestion, Settings.RandomOrder, *Generator);
    } catch (const KavroError& error) {
        // An exam with more questions than a run can hold (or none) is refused, never half-run.
        ShowErrorBox(Texts.U_ERROR, error.what());
        RefuseExam();
        return false;
    }
    ui.ButNew->hide();
    return true;
}

QString TFmKV::JoinLanguagePath() const {
    // No separator is added, so ProgramDir must end in one: "/opt/kavro/" gives
    // "/opt/kavro/Language.fll", while "/opt/kavro" would give "/opt/kavroLanguage.fll".
    return Program().ProgramDir + QStringLiteral("Language.fll");
}

void TFmKV::RefuseExam() {
    // Stays set until the next LoadExamSettings, so whichever close comes first, the queued one or
    // the user's own, passes FormCloseQuery at once.
    CloseWithoutAsking = true;
    // Closing from inside the show handler would be undone by the showing that follows it.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool TFmKV::ResolveJournalDir() {
    // Remembered before the call because resolving may clear JournalOnShare; a difference between
    // the two values is how a fallback to the program directory is noticed.
    const bool onShare = Settings.JournalOnShare;
    if (const std::optional<QString> dir = kavro::ResolveJournalDir(Settings, Program().ProgramDir, Shares())) {
        Settings.JournalDir = *dir;
        // Fallen back in the middle of the exam: the program directory gets its journals, as at a showing,
        // so that the run at hand is recorded there instead of being dropped for a missing journal.
        if (onShare && !Settings.JournalOnShare)
            services.Journals->PrepareJournals(Settings);
        return true;
    }
    ShowErrorBox(Texts.U_ERROR, Texts.U_ERRORNONETDB);
    RefuseExam();
    return false;
}

void TFmKV::ApplyLanguage(const LanguageLoadResult& loaded) {
    if (!loaded.SourceFound) {
        // The texts stay as they were: the built-in Russian ones until a language section is read.
        if (!languageRead)
            UseQtTranslation(QtLanguage::Russian);
        return;
    }
    languageRead = true;
    UseQtTranslation(loaded.Charset == CyrillicCharset ? QtLanguage::Russian : QtLanguage::English);
    ui.GroupLabel->setText(FromCp1251(loaded.Captions.U_LABGRUPPMEKV));
    ui.NameLabel->setText(FromCp1251(loaded.Captions.U_LABFIOMEKV));
    ui.PasswordLabel->setText(FromCp1251(loaded.Captions.U_LABPASSWORDKV));
    ui.RegistrationNote->setText(FromCp1251(loaded.Captions.U_LABOPISANIEKV));
    ui.ExamineeFrame->setTitle(FromCp1251(loaded.Captions.U_GRPGRUPPFIO));
    ui.RadioButNotKwon->setText(FromCp1251(Texts.RSNOTKNOWW));
    ui.ButYesResult->setText(FromCp1251(Texts.U_REPORTBUTTON1));
    // Kept for NewRun, which picks the locale of the date line by it.
    charset = loaded.Charset;
}

void TFmKV::ApplyExamToDisplay() {
    // The rows hold references into Settings, not copies, so the table must not outlive this call
    // or a change of the settings.
    const struct {
        QLabel* label;
        const std::string& text;
        const FontSpec& font;
    } titles[] = {{ui.TitleTopLabel, Settings.TitleTop, Settings.TitleTopFont},
                  {ui.SubjectLabel, Settings.SubjectTitle, Settings.SubjectFont},
                  {ui.TitleBottomLabel, Settings.TitleBottom, Settings.TitleBottomFont},
                  {ui.AuthorJobLabel, Settings.AuthorJob, Settings.AuthorFont},
                  {ui.AuthorNameLabel, Settings.AuthorName, Settings.AuthorFont}};
    for (const auto& title : titles) {
        title.label->setText(ToDisplayText(title.text));
        ApplyFont(title.label, title.font);
    }
    setWindowTitle(Settings.SubjectTitle.empty() ? QStringLiteral("Kavro") : ToDisplayText(Settings.SubjectTitle));
    ui.TitleImage->SetStretch(Settings.TitleStretch);
    if (!Settings.Instructions.empty())
        ui.Instructions->setPlainText(ToDisplayText(Settings.Instructions));
    ApplyViewFont(ui.Instructions, Settings.InstructionsFont);
    for (QTextEdit* view : ui.QuestionView)
        ApplyViewFont(view, Settings.QuestionFont);
    for (QTextEdit* view : ui.AnswerView)
        ApplyViewFont(view, Settings.AnswerFont);
    for (QTextEdit* view : ui.PictureAnswerView)
        ApplyViewFont(view, Settings.AnswerFont);
    ApplyFont(ui.AnswerList, Settings.AnswerFont);
    ApplyFont(ui.RadioButNotKwon, Settings.AnswerFont);
    ApplyViewFont(ui.SummaryView, Settings.ResultFont);

    // Set before the frame height below, which is computed from it; without a screen 96 is
    // assumed.
    Settings.ScreenDpi = screen() ? static_cast<int32_t>(std::lround(screen()->logicalDotsPerInchX())) : 96;
    // The heights are meant for 96 dpi. At 144 dpi the frame gets 155 * 144 / 96 = 232 pixels, or
    // 337 with the password row. Multiplying first matters in whole numbers: 144 / 96 alone would
    // be 1.
    ui.ExamineeFrame->setFixedHeight(Settings.ScreenDpi * (Settings.UsePasswords ? 225 : 155) / 96);
    ui.PasswordLabel->setVisible(Settings.UsePasswords);
    ui.EditPassword->setVisible(Settings.UsePasswords);
    ui.ButYesResult->setVisible(Settings.ShowDetailButton);
    ApplyTaskbarSetting();
}

void TFmKV::ApplyTaskbarSetting() {
    // Linux has no taskbar to hide: a full-screen window that stays on top keeps it out of reach.
    const bool onTop = Settings.HideTaskbar;
    // With nothing to change the window is left alone, so showing the same exam again causes no
    // hiding and showing.
    if (onTop == windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // Changing a window flag hides the window; show it again once the current showing is over.
    QMetaObject::invokeMethod(
        this,
        [this, onTop] {
            // Qt delivers the show event before the show call returns, so the mark covers just
            // that event. It is cleared afterwards, or the next real showing would not load the
            // exam.
            reshowing = true;
            setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
            onTop ? showFullScreen() : showMaximized();
            reshowing = false;
        },
        Qt::QueuedConnection);
}

// Puts the run and the controls back to their starting state while the loaded settings stay. What
// ShowRunEnd changes on the buttons is undone here.
void TFmKV::NewRun() {
    ui.Notebook->setCurrentIndex(PageTitle);
    ResetRun(Run);
    ui.DateLine->setText(FromCp1251(FormatDatePattern(Texts.U_LABDATEKV, Today(), LocaleForCharset(charset))));
    ui.ButNext->setText(FromCp1251(Texts.U_BUTNEXT));
    ui.ButNext->setEnabled(true);
    ReportShown = false;
    ui.ButYesResult->setText(FromCp1251(Texts.U_REPORTBUTTON1));
    ui.ButYesResult->setEnabled(false);
    ui.ButNew->hide();
    // A timeout still pending from the run before must not fire on the title page.
    timing->StopAnswerTimeout();
    ui.REResult->hide();
    if (!Program().KeepExaminee) {
        // Both calls are needed: setEditText empties what was typed into an editable box, and
        // setCurrentIndex(-1) drops the choice in a list-only box, which has no edit field.
        ui.GroupBox->setEditText(QString());
        ui.GroupBox->setCurrentIndex(-1);
        ui.NameBox->setEditText(QString());
        ui.NameBox->setCurrentIndex(-1);
        ui.EditPassword->clear();
    }
    for (QFrame* shape : ui.Shape)
        shape->hide();
    if (services.ResultServers)
        services.ResultServers->CloseServerConnections();
    ui.ButNext->setFocus();
    // A name of four characters or fewer leaves the title picture as it is.
    if (Settings.TitlePicture.size() > 4)
        LoadPicture(ui.TitleImage, Settings.TitlePicture);
    // New texts and fonts change the label sizes without any resize event, so the page is laid out
    // here too.
    LayoutTitlePage();
}

// Places the labels on a grid of eighths of the width and tenths of the height. In a window of
// 1600 x 1000, u is 200 and v is 100: the subject gets 1200 x 400 at (200, 200), and both author
// lines end at x = 1500, the first at y = 700.
void TFmKV::LayoutTitlePage() {
    const int u = width() / 8;
    const int v = height() / 10;
    const int right = static_cast<int>(std::floor(7.5 * u));
    QWidget* page = ui.Notebook->widget(PageTitle);
    ui.TitleImage->setGeometry(page->rect());
    ui.TitleTopLabel->setGeometry(0, 0, width(), ui.TitleTopLabel->heightForWidth(width()));
    // Text made only of spaces counts as blank, and its label is hidden.
    const auto blank = [](const QLabel* label) { return label->text().trimmed().isEmpty(); };
    ui.TitleBottomLabel->setVisible(!blank(ui.TitleBottomLabel));
    // v is measured on the whole window, status panel included, so the panel's height is taken off
    // to keep the label above it.
    ui.TitleBottomLabel->setGeometry(u, 9 * v - ui.StatusPanel->height(), 6 * u, v);
    ui.SubjectLabel->setGeometry(u, 2 * v, 6 * u, 4 * v);
    ui.AuthorJobLabel->setVisible(!blank(ui.AuthorJobLabel));
    // The size must be fitted to the text first, since the right-aligned position is computed from
    // the width.
    ui.AuthorJobLabel->adjustSize();
    ui.AuthorJobLabel->move(right - ui.AuthorJobLabel->width(), 7 * v);
    ui.AuthorNameLabel->setVisible(!blank(ui.AuthorNameLabel));
    ui.AuthorNameLabel->adjustSize();
    ui.AuthorNameLabel->move(right - ui.AuthorNameLabel->width(), 7 * v + ui.AuthorNameLabel->height() + 6);
}

void TFmKV::closeEvent(QCloseEvent* event) {
    // The window stays open unless closing got through to its end.
    event->ignore();
    RunGuarded([this, event] {
        if (!FormCloseQuery())
            return;
        FormClose();
        event->accept();
    });
}

// True lets the window close. Trouble with the journals costs the record, not the closing.
bool TFmKV::FormCloseQuery() {
    if (CloseWithoutAsking)
        return true;
    if (!ConfirmWarningBox(Texts.U_WARNING, Texts.U_DLGEXITPROGRAMM))
        return false;
    const int page = ui.Notebook->currentIndex();
    // Relies on the three question pages having neighbouring indexes.
    if (page < PageTextAnswers || page > PagePictureQuestion)
        return true;
    // Closed during a question: the run is recorded as abandoned.
    timing->StopAnswerTimeout();
    AbandonRun(Run, TimeOfDay());
    Run.Unfinished = true;
    if (Settings.KeepJournals) {
        // Leaving here also skips the message to the result servers below.
        if (!ResolveJournalDir())
            return true;
        services.Journals->WriteJournals(Context());
    }
    // Includes the null test for services.ResultServers, so the call below needs none.
    if (AnyServerEnabled())
        services.ResultServers->SendUnfinished();
    return true;
}

// Runs only after FormCloseQuery has agreed. The container goes before the share is disconnected,
// and LoadExamSettings makes a new one if the window is shown again.
void TFmKV::FormClose() {
    ClosePreview();
    SectionLines.Clear();
    ExamContainer.reset();
    if (Program().ReleaseExamShare && !Program().ExamShare.isEmpty())
        Shares().DisconnectNetworkShare(Program().ExamShare);
}

Examinee TFmKV::CurrentExaminee() const {
    return {ToCp1251(ui.GroupBox->currentText()), ToCp1251(ui.NameBox->currentText()),
            ToCp1251(ui.EditPassword->text())};
}

RunContext TFmKV::Context() const {
    // Read afresh at each call, so a context carries the entries of that moment. The member,
    // mutable for this const method, keeps them alive beyond the call.
    examinee = CurrentExaminee();
    return {Settings, Run, ExamText, Texts, ExamFile, examinee};
}

bool TFmKV::AnyServerEnabled() const {
    return services.ResultServers && (Settings.ServerEnabled1 || Settings.ServerEnabled2 || Settings.ServerEnabled3);
}

ShareService& TFmKV::Shares() const {
    // One static object answers for a missing service, so callers need no null test and the
    // reference stays valid after the return.
    static NoShares none;
    return services.Shares ? *services.Shares : none;
}

bool TFmKV::ServicesPresent() {
    const bool journals = Settings.KeepJournals && !Program().NoJournalSwitch;
    // Run without them, the runs would go unrecorded and any password would open the exam.
    const std::string* missing = journals && !services.Journals                             ? &Texts.U_NOJOURNALS
                                 : journals && Settings.UsePasswords && !services.Passwords ? &Texts.U_NOPASSWORDCHECK
                                                                                            : nullptr;
    if (!missing)
        return true;
    ShowErrorBox(Texts.U_ERROR, *missing);
    RefuseExam();
    return false;
}

} // namespace kavro
