// The next button's state machine and the answer controls of the main window.
#include "gui/mainwindow/ExamWindow.h"

#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/MessageBoxes.h"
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

void ExamWindow::ConnectControls() {
    ConnectGuarded(ui.NextButton, &QPushButton::clicked, this, &ExamWindow::OnNext);
    ConnectGuarded(ui.NewRunButton, &QPushButton::clicked, this, &ExamWindow::OnNewRun);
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
    ConnectGuarded(ui.AnswerList, &RadioGroup::Clicked, this, &ExamWindow::OnAnswerListChosen);
    ConnectGuarded(ui.DontKnowChoice, &QRadioButton::clicked, this, &ExamWindow::OnDontKnow);
    ui.StatusPanel->installEventFilter(this);
    // Enter confirms from the first four answers of each picture-less and picture layout (not the fifth).
    for (int k = 0; k < 4; ++k) {
        ui.TextRadio[k]->installEventFilter(this);
        ui.PictureRadio[k]->installEventFilter(this);
    }
    ui.NextButton->installEventFilter(this);
    // A question page is divided again whenever its space changes (the window, the don't-know panel).
    for (QSplitter* splitter : ui.QuestionSplitter)
        splitter->installEventFilter(this);
}

bool ExamWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (HandleKey(watched, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            break;
        if (watched == ui.StatusPanel) {
            OnDontKnow();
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

bool ExamWindow::HandleKey(QObject* watched, QKeyEvent* key) {
    if (!IsEnter(key))
        return false;
    const auto confirms = [watched](const auto& buttons) {
        return std::find(buttons.begin(), buttons.begin() + 4, watched) != buttons.begin() + 4;
    };
    if (watched != ui.NextButton && !confirms(ui.TextRadio) && !confirms(ui.PictureRadio))
        return false;
    if (watched == ui.NextButton) {
        if (ui.NextButton->isEnabled())
            RunGuarded([this] { OnNext(); });
        return true;
    }
    if (!ui.NextButton->isEnabled())
        return false;
    ui.NextButton->setFocus();
    RunGuarded([this] { OnNext(); });
    return true;
}

void ExamWindow::ChooseTextAnswer(int position) {
    session.ChooseAnswer(position);
}

void ExamWindow::ChoosePictureAnswer(int position) {
    session.ChooseAnswer(position);
}

void ExamWindow::OnAnswerListChosen() {
    const int index = ui.AnswerList->ItemIndex();
    if (index >= 0)
        session.ChooseAnswer(index + 1);
}

void ExamWindow::OnDontKnow() {
    session.DontKnow();
}

void ExamWindow::OnNext() {
    // Whatever the step did, the progress of the result page is shown only while the run was scored.
    OnExit hideProgress{[this] { ui.ProgressBar->hide(); }};
    session.Next(CurrentExaminee());
}

void ExamWindow::ShowChoice(int position) {
    // Only the shown layout's controls change: the other pages keep what they show.
    if (shownLayout == PageTextAnswers)
        for (int k = 0; k < 5; ++k)
            ui.TextRadio[k]->setChecked(k + 1 == position);
    else if (shownLayout == PagePictureAnswers)
        for (int k = 0; k < 4; ++k)
            ui.PictureRadio[k]->setChecked(k + 1 == position);
    else if (shownLayout == PagePictureQuestion && position == DontKnowAnswer)
        ui.AnswerList->SetItemIndex(-1);
    ui.DontKnowChoice->setChecked(position == DontKnowAnswer);
    ui.NextButton->setEnabled(true);
    ui.NextButton->setFocus();
}

void ExamWindow::ShowStage(ExamStage stage, bool offerGroups) {
    shownLayout = 0;
    switch (stage) {
    case ExamStage::Title:
        ui.Pages->setCurrentIndex(PageTitle);
        break;
    case ExamStage::Instructions:
        ui.Pages->setCurrentIndex(PageInstructions);
        break;
    case ExamStage::Registration:
        ui.Pages->setCurrentIndex(PageRegistration);
        if (offerGroups && ui.GroupField->count() > 0)
            ui.GroupField->showPopup();
        break;
    case ExamStage::Question:
    case ExamStage::Result:
        // Shown by ShowQuestion and ShowScoring, with their records.
        break;
    }
}

void ExamWindow::ShowDontKnow(bool shown) {
    if (shown) {
        Run.SavedStatusCaption = ToCp1251(ui.StatusCaption->text());
        ui.StatusCaption->clear();
        ui.DontKnowChoice->show();
    } else {
        ui.DontKnowChoice->hide();
        ui.StatusCaption->setText(FromCp1251(Run.SavedStatusCaption));
    }
}

void ExamWindow::ShowScoring(int steps) {
    shownLayout = 0;
    ui.Pages->setCurrentIndex(PageResult);
    ui.ProgressBar->setRange(0, steps);
    ui.ProgressBar->setValue(0);
    ui.ProgressBar->show();
    ui.SummaryView->setPlainText(FromCp1251(Texts.U_PLZWAIT));
    QCoreApplication::processEvents();
}

void ExamWindow::ShowSummary(const std::vector<std::string>& lines, bool scored) {
    if (scored) {
        ui.SummaryView->clear();
        for (const std::string& line : lines) {
            ui.SummaryView->append(ToDisplayText(line));
            ui.ProgressBar->setValue(ui.ProgressBar->value() + 1);
        }
        QCoreApplication::processEvents();
    }
    ui.ProgressBar->setValue(ui.ProgressBar->value() + 1);
}

void ExamWindow::ShowRunEnd() {
    ui.NextButton->setText(FromCp1251(Texts.U_BUTEXIT));
    ui.NextButton->setEnabled(true);
    ui.NewRunButton->show();
    ui.ReportButton->setEnabled(true);
}

void ExamWindow::Tell(NoticeKind kind, const std::string& caption, const std::string& text) {
    if (kind == NoticeKind::Error)
        ShowErrorBox(caption, text);
    else
        ShowWarningBox(caption, text);
}

bool ExamWindow::ConfirmQuit(const std::string& caption, const std::string& text) {
    return ConfirmWarningBox(caption, text);
}

void ExamWindow::ClearPassword() {
    ui.PasswordField->clear();
}

void ExamWindow::CloseWindow(bool later) {
    if (!later) {
        close();
        return;
    }
    // Closing from inside a showing would be undone by the showing that follows it. A subject refused after
    // a run takes the close back (the manager is offered again), so the close looks whether it still stands.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (CloseWithoutAsking)
                close();
        },
        Qt::QueuedConnection);
}

} // namespace kavro
