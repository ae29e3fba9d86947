// The next button's state machine and the answer controls of the main window.
#include "gui/mainwindow/UKavro.h"

#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/UError.h"
#include "gui/widgets/DisplayText.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/RadioGroup.h"
#include "results/Scoring.h"
#include "texts/Cp1251.h"
#include "util/ProgramValues.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>

namespace kavro {

namespace {

bool IsEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Focus that the examinee moved there, not focus that Qt passed on when a control was disabled.
bool ByUser(const QFocusEvent* focus) {
    return focus->reason() == Qt::MouseFocusReason || focus->reason() == Qt::TabFocusReason ||
           focus->reason() == Qt::BacktabFocusReason;
}

// Runs `step` on every exit, like a finally clause.
template <typename F> struct OnExit {
    F step;
    ~OnExit() { step(); }
};
template <typename F> OnExit(F) -> OnExit<F>;

} // namespace

void TFmKV::ConnectControls() {
    ConnectGuarded(ui.ButNext, &QPushButton::clicked, this, &TFmKV::ButNextClick);
    ConnectGuarded(ui.ButNew, &QPushButton::clicked, this, &TFmKV::ButNewClick);
    for (int k = 0; k < 5; ++k) {
        ConnectGuarded(ui.TextRadio[k], &QRadioButton::clicked, this, [this, k] { ChooseTextAnswer(k + 1); });
        ui.TextRow[k]->installEventFilter(this);
        ui.AnswerView[k]->installEventFilter(this);
        ui.AnswerView[k]->setFocusPolicy(Qt::ClickFocus);
    }
    for (int k = 0; k < 4; ++k) {
        ConnectGuarded(ui.PictureRadio[k], &QRadioButton::clicked, this, [this, k] { ChoosePictureAnswer(k + 1); });
        ConnectGuarded(ui.AnswerImage[k], &ImageView::Clicked, this, [this, k] { ChoosePictureAnswer(k + 1); });
        ui.PictureRow[k]->installEventFilter(this);
        ui.PictureAnswerView[k]->installEventFilter(this);
        ui.PictureAnswerView[k]->setFocusPolicy(Qt::ClickFocus);
        ConnectGuarded(ui.AnswerMagnifier[k], &QToolButton::clicked, this,
                       [this, k] { PreviewPicture(ui.AnswerImage[k]); });
    }
    ConnectGuarded(ui.QuestionMagnifier, &QToolButton::clicked, this, [this] { PreviewPicture(ui.QuestionImage); });
    ConnectGuarded(ui.AnswerList, &RadioGroup::Clicked, this, &TFmKV::RadioGroup1Click);
    ConnectGuarded(ui.RadioButNotKwon, &QRadioButton::clicked, this, &TFmKV::RadioButNotKwonClick);
    ui.StatusPanel->installEventFilter(this);
    // Enter confirms from the first four answers of each picture-less and picture layout (not the fifth).
    for (int k = 0; k < 4; ++k) {
        ui.TextRadio[k]->installEventFilter(this);
        ui.PictureRadio[k]->installEventFilter(this);
    }
    ui.ButNext->installEventFilter(this);
    // A question page is divided again whenever its space changes (the window, the don't-know panel).
    for (QSplitter* splitter : ui.QuestionSplitter)
        splitter->installEventFilter(this);
}

bool TFmKV::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (HandleKey(watched, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            break;
        if (watched == ui.StatusPanel) {
            RadioButNotKwonClick();
            return true;
        }
        for (int k = 0; k < 5; ++k)
            if (watched == ui.TextRow[k])
                ChooseTextAnswer(k + 1);
        for (int k = 0; k < 4; ++k)
            if (watched == ui.PictureRow[k])
                ChoosePictureAnswer(k + 1);
        break;
    case QEvent::FocusIn:
        if (!ByUser(static_cast<QFocusEvent*>(event)))
            break;
        for (int k = 0; k < 5; ++k)
            if (watched == ui.AnswerView[k])
                ChooseTextAnswer(k + 1);
        for (int k = 0; k < 4; ++k)
            if (watched == ui.PictureAnswerView[k])
                ChoosePictureAnswer(k + 1);
        break;
    case QEvent::Resize:
        if (std::find(ui.QuestionSplitter.begin(), ui.QuestionSplitter.end(), watched) != ui.QuestionSplitter.end())
            LayoutQuestionPage();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TFmKV::HandleKey(QObject* watched, QKeyEvent* key) {
    if (!IsEnter(key))
        return false;
    const auto confirms = [watched](const auto& buttons) {
        return std::find(buttons.begin(), buttons.begin() + 4, watched) != buttons.begin() + 4;
    };
    if (watched != ui.ButNext && !confirms(ui.TextRadio) && !confirms(ui.PictureRadio))
        return false;
    if (watched == ui.ButNext) {
        if (ui.ButNext->isEnabled())
            RunGuarded([this] { ButNextClick(); });
        return true;
    }
    if (!ui.ButNext->isEnabled())
        return false;
    ui.ButNext->setFocus();
    RunGuarded([this] { ButNextClick(); });
    return true;
}

void TFmKV::ChooseTextAnswer(int position) {
    Run.CurrentChosen = position;
    for (int k = 0; k < 5; ++k)
        ui.TextRadio[k]->setChecked(k + 1 == position);
    ui.RadioButNotKwon->setChecked(false);
    ui.ButNext->setEnabled(true);
    ui.ButNext->setFocus();
}

void TFmKV::ChoosePictureAnswer(int position) {
    Run.CurrentChosen = position;
    for (int k = 0; k < 4; ++k)
        ui.PictureRadio[k]->setChecked(k + 1 == position);
    ui.RadioButNotKwon->setChecked(false);
    ui.ButNext->setEnabled(true);
    ui.ButNext->setFocus();
}

void TFmKV::RadioGroup1Click() {
    const int index = ui.AnswerList->ItemIndex();
    if (index < 0)
        return;
    Run.CurrentChosen = index + 1;
    ui.RadioButNotKwon->setChecked(false);
    ui.ButNext->setEnabled(true);
    ui.ButNext->setFocus();
}

void TFmKV::RadioButNotKwonClick() {
    if (!Settings.DontKnowAllowed)
        return;
    const int page = ui.Notebook->currentIndex();
    if (page <= PageTextAnswers)
        for (QRadioButton* button : ui.TextRadio)
            button->setChecked(false);
    else if (page == PagePictureAnswers)
        for (QRadioButton* button : ui.PictureRadio)
            button->setChecked(false);
    else if (page == PagePictureQuestion)
        ui.AnswerList->SetItemIndex(-1);
    ui.RadioButNotKwon->setChecked(true);
    ui.ButNext->setEnabled(true);
    ui.ButNext->setFocus();
    Run.CurrentChosen = DontKnowAnswer;
}

void TFmKV::ButNextClick() {
    // The flow runs pending events at some steps; a press (or time-out) arriving then is dropped, so
    // no step runs twice: a run cannot start twice, a question cannot be skipped.
    if (inNextClick)
        return;
    inNextClick = true;
    OnExit done{[this] { inNextClick = false; }};
    timing->StopAnswerTimeout();
    switch (ui.Notebook->currentIndex()) {
    case PageTitle:
        ui.Notebook->setCurrentIndex(PageInstructions);
        break;
    case PageInstructions:
        if (Settings.KeepJournals) {
            ui.Notebook->setCurrentIndex(PageRegistration);
            if (!Program().KeepExaminee && ui.GroupBox->count() > 0)
                ui.GroupBox->showPopup();
        } else {
            StartRun(false);
        }
        break;
    case PageRegistration:
        if (RegistrationAccepted())
            StartRun(true);
        break;
    case PageResult:
        if (Program().ReleaseExamShare && !Program().ExamShare.isEmpty())
            Shares().DisconnectNetworkShare(Program().ExamShare);
        inNextClick = false;
        close();
        break;
    default:
        AdvanceQuestion();
        break;
    }
}

bool TFmKV::RegistrationAccepted() {
    if (ui.GroupBox->currentText().isEmpty()) {
        ShowErrorBox(Texts.U_ERROR, Texts.U_LABNOTGRUPPKV);
        return false;
    }
    if (ui.NameBox->currentText().isEmpty()) {
        ShowErrorBox(Texts.U_ERROR, Texts.NoExamineeText);
        return false;
    }
    if (!Settings.UsePasswords)
        return true;
    if (ui.EditPassword->text().isEmpty()) {
        ShowErrorBox(Texts.U_ERROR, Texts.U_NOPASSW);
        return false;
    }
    if (!ResolveJournalDir())
        return false;
    const PasswordCheckOutcome outcome = services.Passwords->CheckExamineePassword(Context());
    if (outcome.ClearPassword)
        ui.EditPassword->clear();
    return outcome.Accepted;
}

void TFmKV::StartRun(bool registered) {
    Run.Position = 0;
    if (registered) {
        if (AnyServerEnabled())
            services.ResultServers->AnnounceRunStart(Settings, CurrentExaminee());
        ClearAnswerTimes(Run);
    }
    ShowQuestion(Run.QuestionOrder[0]);
    if (!registered)
        timing->StartQuestionTiming();
    if (Settings.DontKnowAllowed)
        ShowDontKnowButton(true);
    if (registered)
        timing->StartQuestionTiming();
    MarkQuestionShown(Run, TimeOfDay());
    if (registered && Settings.KeepJournals)
        services.Journals->RecordProgress(Context());
}

void TFmKV::ShowDontKnowButton(bool shown) {
    if (shown) {
        Run.SavedStatusCaption = ToCp1251(ui.StatusCaption->text());
        ui.StatusCaption->clear();
        ui.RadioButNotKwon->show();
    } else {
        ui.RadioButNotKwon->hide();
        ui.StatusCaption->setText(FromCp1251(Run.SavedStatusCaption));
    }
}

void TFmKV::AdvanceQuestion() {
    const int q = CurrentQuestion(Run);
    if (q < 0)
        return;
    RecordAnswer(Run, TimeOfDay());
    timing->StartQuestionTiming();
    if (AnyServerEnabled())
        services.ResultServers->ReportAnswer(q, Run.Position, AnswerMark(Run, q));
    if (Run.Position < Settings.LastQuestion) {
        // A question that cannot be shown leaves the examinee on this one, answer still chosen.
        const int chosen = Run.CurrentChosen;
        ++Run.Position;
        Run.CurrentChosen = 0;
        try {
            ShowQuestion(Run.QuestionOrder[Run.Position]);
        } catch (...) {
            --Run.Position;
            Run.CurrentChosen = chosen;
            throw;
        }
        MarkQuestionShown(Run, TimeOfDay());
        timing->StartQuestionTiming();
        if (Settings.KeepJournals)
            services.Journals->RecordProgress(Context());
        return;
    }
    FinishRun();
}

void TFmKV::FinishRun() {
    ui.Notebook->setCurrentIndex(PageResult);
    ui.ProgressBar->setRange(0, Settings.LastQuestion + 10);
    ui.ProgressBar->setValue(0);
    ui.ProgressBar->show();
    ui.SummaryView->setPlainText(FromCp1251(Texts.U_PLZWAIT));
    QCoreApplication::processEvents();
    OnExit hideProgress{[this] { ui.ProgressBar->hide(); }};

    timing->StopAnswerTimeout();
    if (Settings.DontKnowAllowed)
        ShowDontKnowButton(false);
    const ScoreSummary summary = ScoreRun(Run, Settings, Texts);
    if (summary.Scored) {
        ui.SummaryView->clear();
        for (const std::string& line : summary.Lines) {
            ui.SummaryView->append(ToDisplayText(line));
            ui.ProgressBar->setValue(ui.ProgressBar->value() + 1);
        }
        QCoreApplication::processEvents();
    }
    ui.ProgressBar->setValue(ui.ProgressBar->value() + 1);
    Run.Unfinished = false;
    if (Settings.KeepJournals) {
        if (!ResolveJournalDir())
            return;
        services.Journals->WriteJournals(Context());
    }
    ui.ButNext->setText(FromCp1251(Texts.U_BUTEXIT));
    ui.ButNext->setEnabled(true);
    ui.ButNew->show();
    if (AnyServerEnabled())
        services.ResultServers->SendGrade(Run.Grade);
    ui.ButYesResult->setEnabled(true);
}

} // namespace kavro
