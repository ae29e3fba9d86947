#include "gui/mainwindow/ExamWindow.h"

#include "files/LoadExamSettings.h"
#include "files/LoadInterfaceTexts.h"
#include "gui/QtTranslation.h"
#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/dialogs/PicturePreview.h"
#include "gui/widgets/DisplayText.h"
#include "gui/widgets/FontConvert.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/RadioGroup.h"
#include "gui/widgets/TitleText.h"
#include "net/NetworkShares.h"
#include "texts/Cp1251.h"
#include "texts/DatePattern.h"
#include "util/ProgramValues.h"
#include "util/TimingTrace.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <system_error>
#include <utility>

namespace kavro {

ExamWindow::ExamWindow(ExamServices examServices, QWidget* parent, PageBuilding building)
    : QWidget(parent, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowTitleHint),
      session(std::move(examServices), *this), ExamFile(session.ExamFile), Settings(session.Settings),
      ExamText(session.ExamText), ExamContainer(session.ExamContainer), ExamFileKind(session.ExamFileKind),
      Texts(session.Texts), Run(session.Run), SectionLines(session.SectionLines),
      CloseWithoutAsking(session.CloseWithoutAsking), Time(session.Time), Generator(session.Generator) {
    setObjectName(QStringLiteral("examWindow"));
    setWindowTitle(QStringLiteral("Kavro"));
    ui.Build(this);
    session.LanguageLoaded = [this](const LanguageLoadResult& loaded) { ApplyLanguage(loaded); };
    session.SettingsRead = [this] { ApplyExamToDisplay(); };
    ChooseReportFile = [this] { return AskReportFile(); };
    ConnectTiming();
    ConnectControls();
    if (building == PageBuilding::AtOnce)
        BuildPages();
    else
        ui.Pages->widget(PageTitle)->installEventFilter(this);
}

void ExamWindow::BuildPages() {
    if (ui.PagesBuilt())
        return;
    ui.BuildPages();
    ConnectPageControls();
    ConnectReport();
    ConnectRegistration();
    for (const std::function<void()>& work : std::exchange(pagesWork, {}))
        work();
    for (std::function<void()>& work : std::exchange(afterTitleWork, {}))
        QTimer::singleShot(0, this, std::move(work));
}

void ExamWindow::AfterTitleShown(std::function<void()> work) {
    if (ui.PagesBuilt())
        QTimer::singleShot(0, this, std::move(work));
    else
        afterTitleWork.push_back(std::move(work));
}

void ExamWindow::OnPages(std::function<void()> work) {
    if (ui.PagesBuilt())
        work();
    else
        pagesWork.push_back(std::move(work));
}

ExamWindow::~ExamWindow() = default;

void ExamWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutTitlePage();
}

bool ExamWindow::LoadExam() {
    const bool loaded = OpenExam();
    // An exam that did not load leaves nothing to take: the program ends with the box, and no run is
    // recorded for it.
    if (!loaded && !CloseWithoutAsking) {
        CloseWithoutAsking = true;
        CloseWindow(true);
    }
    return loaded;
}

bool ExamWindow::OpenExam() {
    bool loaded = false;
    // The first exam's title picture is decoded on a worker thread while the loading goes on, and shown
    // when the loading ends (or when the title page is painted before); its texts are measured and drawn
    // meanwhile too.
    titleAhead = !ui.PagesBuilt();
    RunGuarded([this, &loaded] {
        ReportVisible = true;
        ClosePreview();
        try {
            TimingTrace trace("exam-open");
            loaded = LoadExamFile();
        } catch (...) {
            ShowCaughtException();
        }
        if (!loaded)
            return;
        NewRun();
        // What may wait for journals that others hold comes after the title page: the waits let it be
        // painted, and the examinee sees the exam instead of an empty window. A window that is not on the
        // screen yet recovers once its title page is.
        if (ui.PagesBuilt()) {
            TimingTrace trace("runs-recovered");
            session.RecoverRuns();
        } else
            AfterTitleShown([this] { RecoverRunsWhenIdle(); });
        if (!CloseWithoutAsking && Settings.KeepJournals && !Program().KeepExaminee)
            OnPages([this] {
                ui.GroupField->clear();
                ui.NameField->clear();
                ui.PasswordField->clear();
                LoadRegistrationLists();
            });
    });
    const bool ahead = std::exchange(titleAhead, false);
    if (ahead && loaded) {
        // The title page's size as it will be shown: the window's layout places the pages now instead of at
        // the showing, which loads the window's own font; then the picture is stretched to the page on a
        // worker, before the page waits for its texts' measures to place them.
        const std::future<void> storeReady = PrepareBackingStore();
        // The store's memory is Qt's to hand out only while it is being painted: the painting begun in
        // PrepareBackingStore ends once the fill is over, whatever the layout below does.
        const auto storeFilled = qScopeGuard([this, &storeReady] {
            if (storeReady.valid()) {
                storeReady.wait();
                backingStore()->endPaint();
            }
        });
        layout()->activate();
        ui.Pages->layout()->activate();
        ui.TitleImage->setGeometry(ui.Pages->widget(PageTitle)->rect());
        ShowTitlePictureAhead();
        ui.TitleImage->ScaleAhead(titleWork);
        LayoutTitlePage();
    }
    ShowTitlePictureAhead();
    return loaded;
}

std::future<void> ExamWindow::PrepareBackingStore() {
    // A new backing store is as large as the screen, and the first painting would begin by touching each of
    // its pages for the first time, which takes as long as the painting: they are touched while the fonts load.
    // A window on the screen already may have painted into its store.
    QBackingStore* store = backingStore();
    if (!store || isVisible() || size().isEmpty())
        return {};
    store->resize(size());
    // The paint device exists only between beginPaint() and endPaint() (Wayland's shared memory has no
    // buffer before); a store that is not an image is left to the painting, as a plain window's is.
    store->beginPaint(QRegion(rect()));
    auto* image = dynamic_cast<QImage*>(store->paintDevice());
    if (image) {
        try {
            return std::async(std::launch::async,
                              [image, colour = palette().color(QPalette::Window)] { image->fill(colour); });
        } catch (const std::system_error&) {
            // no thread to spare: the painting touches them
        }
    }
    store->endPaint();
    return {};
}

void ExamWindow::RecoverRunsWhenIdle() {
    // An act that waits runs events, this among them: the recovery follows the act instead of being lost.
    if (session.Busy()) {
        QTimer::singleShot(RecoveryRetryMs, this, [this] { RecoverRunsWhenIdle(); });
        return;
    }
    RunGuarded([this] {
        TimingTrace trace("runs-recovered");
        session.RecoverRuns();
    });
}

bool ExamWindow::LoadExamFile() {
    if (session.Load(Program()) != ExamLoad::Loaded)
        return false;
    ui.NewRunButton->hide();
    // The desktop's lists are locked and synced to disk, which the title page need not wait for.
    AfterTitleShown([this, startFile = Program().StartFilePath, examFile = ExamFile] {
        if (RegisterDesktop)
            RegisterDesktop(startFile, examFile);
    });
    OnPages([this, freeEntry = Settings.FreeEntry] { SetRegistrationMode(freeEntry); });
    if (session.PrepareRuns() != ExamLoad::Loaded)
        return false;
    // The registration lists are those of this exam's journal directory.
    RegistrationSource.reset();
    return true;
}

void ExamWindow::ApplyLanguage(const LanguageLoadResult& loaded) {
    if (!loaded.SourceFound) {
        // The texts stay as they were: the built-in Russian ones until a language section is read.
        if (!languageRead)
            UseQtTranslation(QtLanguage::Russian);
        return;
    }
    languageRead = true;
    UseQtTranslation(loaded.Charset == CyrillicCharset ? QtLanguage::Russian : QtLanguage::English);
    OnPages([this, captions = loaded.Captions, report = Texts.U_REPORTBUTTON1] {
        ui.GroupLabel->setText(FromCp1251(captions.U_LABGRUPPMEKV));
        ui.NameLabel->setText(FromCp1251(captions.U_LABFIOMEKV));
        ui.PasswordLabel->setText(FromCp1251(captions.U_LABPASSWORDKV));
        ui.RegistrationNote->setText(FromCp1251(captions.U_LABOPISANIEKV));
        ui.ExamineeFrame->setTitle(FromCp1251(captions.U_GRPGRUPPFIO));
        ui.ReportButton->setText(FromCp1251(report));
    });
    ui.DontKnowChoice->setText(FromCp1251(Texts.RSNOTKNOWW));
    charset = loaded.Charset;
}

void ExamWindow::ShowTitlePage(const TitlePage& page) {
    const std::pair<TitleText*, const PageText&> titles[] = {{ui.TitleTopText, page.Top},
                                                             {ui.SubjectText, page.Subject},
                                                             {ui.TitleBottomText, page.Bottom},
                                                             {ui.AuthorJobText, page.AuthorJob},
                                                             {ui.AuthorNameText, page.AuthorName}};
    for (const auto& [text, title] : titles) {
        text->setText(ToDisplayTitle(title.Text));
        ApplyFont(text, title.Font);
    }
    const QString caption = ToCaptionTitle(page.Subject.Text);
    setWindowTitle(caption.trimmed().isEmpty() ? QStringLiteral("Kavro") : caption);
    ui.TitleImage->SetStretch(page.StretchPicture);
    // The picture is this exam's or none: never one an earlier exam left.
    ui.TitleImage->ClearPicture();
    titlePictureAhead.reset();
    if (page.Picture.Found && titleAhead) {
        pictures.Start(page.Picture, StretchTarget());
        titlePictureAhead = page.Picture;
    } else if (page.Picture.Found) {
        ui.TitleImage->Show(DecodeForView(page.Picture.Bytes, page.Picture.Name));
    }
    LayoutTitlePage();
}

void ExamWindow::ShowTitlePictureAhead() {
    if (titlePictureAhead)
        ui.TitleImage->Show(pictures.Take(*std::exchange(titlePictureAhead, std::nullopt)));
}

void ExamWindow::ShowInstructionsPage(const InstructionsPage& page) {
    OnPages([this, page] {
        ui.Instructions->setPlainText(ToDisplayText(page.Instructions.Text));
        ApplyViewFont(ui.Instructions, page.Instructions.Font);
    });
}

void ExamWindow::ApplyExamToDisplay() {
    const LoadedExam exam = session.Exam();
    ShowTitlePage(BuildTitlePage(exam));
    ShowInstructionsPage(BuildInstructionsPage(exam));
    ApplyFont(ui.DontKnowChoice, Settings.AnswerFont);
    Settings.ScreenDpi = screen() ? static_cast<int32_t>(std::lround(screen()->logicalDotsPerInchX())) : 96;
    OnPages([this, question = Settings.QuestionFont, answer = Settings.AnswerFont, result = Settings.ResultFont,
             frameHeight = Settings.ScreenDpi * (Settings.UsePasswords ? 225 : 155) / 96,
             passwords = Settings.UsePasswords, detail = Settings.ShowDetailButton] {
        for (QTextEdit* view : ui.QuestionView)
            ApplyViewFont(view, question);
        for (QTextEdit* view : ui.AnswerView)
            ApplyViewFont(view, answer);
        for (QTextEdit* view : ui.PictureAnswerView)
            ApplyViewFont(view, answer);
        ApplyFont(ui.AnswerList, answer);
        ApplyViewFont(ui.SummaryView, result);
        ui.ExamineeFrame->setFixedHeight(frameHeight);
        ui.PasswordLabel->setVisible(passwords);
        ui.PasswordField->setVisible(passwords);
        ui.ReportButton->setVisible(detail);
    });
    ApplyTaskbarSetting();
}

void ExamWindow::ApplyTaskbarSetting() {
    // Linux has no taskbar to hide: a full-screen window that stays on top keeps it out of reach.
    const bool onTop = Settings.HideTaskbar;
    if (onTop == windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // Changing a window flag hides the window; show it again once the current loading is over.
    QMetaObject::invokeMethod(
        this,
        [this, onTop] {
            setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
            onTop ? showFullScreen() : showMaximized();
        },
        Qt::QueuedConnection);
}

void ExamWindow::NewRun() {
    ui.Pages->setCurrentIndex(PageTitle);
    shownLayout = 0;
    ui.NextButton->setText(FromCp1251(Texts.U_BUTNEXT));
    ui.NextButton->setEnabled(true);
    ReportShown = false;
    ui.NewRunButton->hide();
    OnPages([this, date = FormatDatePattern(Texts.U_LABDATEKV, Time->Today(), LocaleForCharset(charset)),
             report = Texts.U_REPORTBUTTON1, keepExaminee = Program().KeepExaminee] {
        ui.DateLine->setText(FromCp1251(date));
        ui.ReportButton->setText(FromCp1251(report));
        ui.ReportButton->setEnabled(false);
        ui.ReportView->hide();
        if (!keepExaminee) {
            ui.GroupField->setEditText(QString());
            ui.GroupField->setCurrentIndex(-1);
            ui.NameField->setEditText(QString());
            ui.NameField->setCurrentIndex(-1);
            ui.PasswordField->clear();
        }
    });
    for (QFrame* shape : ui.ServerLight)
        shape->hide();
    session.NewRun();
    ui.NextButton->setFocus();
    LayoutTitlePage();
}

void ExamWindow::LayoutTitlePage() {
    const int u = width() / 8;
    const int v = height() / 10;
    // A blank text is hidden and never measured: measuring loads its font.
    const auto blank = [](const TitleText* text) { return text->text().trimmed().isEmpty(); };
    if (titleAhead) {
        // While the first exam loads, its texts are measured and drawn on workers, in the boxes the page
        // gives them; the page is placed by those measures once the exam is loaded, so the texts it is
        // placed by come first.
        std::vector<std::pair<TitleText*, QSize>> boxes;
        for (const auto& box : {std::pair(ui.TitleTopText, QSize(width(), 0)), std::pair(ui.AuthorJobText, QSize()),
                                std::pair(ui.AuthorNameText, QSize()), std::pair(ui.SubjectText, QSize(6 * u, 4 * v)),
                                std::pair(ui.TitleBottomText, QSize(6 * u, v))})
            if (!blank(box.first))
                boxes.push_back(box);
        TitleText::DrawAhead(titleWork, boxes);
        return;
    }
    const int right = static_cast<int>(std::floor(7.5 * u));
    QWidget* page = ui.Pages->widget(PageTitle);
    ui.TitleImage->setGeometry(page->rect());
    // Each is placed before it is shown: a text shown with no size yet is given its own, which measures it.
    ui.TitleTopText->setGeometry(0, 0, width(), blank(ui.TitleTopText) ? 0 : ui.TitleTopText->heightForWidth(width()));
    ui.TitleBottomText->setGeometry(u, 9 * v - ui.StatusPanel->height(), 6 * u, v);
    ui.SubjectText->setGeometry(u, 2 * v, 6 * u, 4 * v);
    for (TitleText* text : {ui.TitleTopText, ui.TitleBottomText, ui.SubjectText})
        text->setVisible(!blank(text));
    ui.AuthorJobText->setVisible(!blank(ui.AuthorJobText));
    if (!blank(ui.AuthorJobText)) {
        ui.AuthorJobText->adjustSize();
        ui.AuthorJobText->move(right - ui.AuthorJobText->width(), 7 * v);
    }
    ui.AuthorNameText->setVisible(!blank(ui.AuthorNameText));
    if (!blank(ui.AuthorNameText)) {
        ui.AuthorNameText->adjustSize();
        ui.AuthorNameText->move(right - ui.AuthorNameText->width(), 7 * v + ui.AuthorNameText->height() + 6);
    }
}

void ExamWindow::closeEvent(QCloseEvent* event) {
    // The window stays open unless closing got through to its end.
    event->ignore();
    RunGuarded([this, event] {
        BuildPages();
        if (!session.Close(CurrentExaminee(), true))
            return;
        ClosePreview();
        session.Closed();
        event->accept();
    });
}

Examinee ExamWindow::CurrentExaminee() const {
    return {ToCp1251(ui.GroupField->currentText()), ToCp1251(ui.NameField->currentText()),
            ToCp1251(ui.PasswordField->text())};
}

RunContext ExamWindow::Context() const {
    return session.Context(CurrentExaminee());
}

} // namespace kavro
