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

// Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter; both have to
// count.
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
    // The step must not throw: destructors are noexcept by default, so an exception leaving this
    // one would end the program.
    ~OnExit() { step(); }
};
// Lets OnExit be written with a bare lambda, whose type cannot be spelled out; F is deduced from
// the initializer.
template <typename F> OnExit(F) -> OnExit<F>;

} // namespace

void TFmKV::ConnectControls() {
    ConnectGuarded(ui.ButNext, &QPushButton::clicked, this, &TFmKV::ButNextClick);
    ConnectGuarded(ui.ButNew, &QPushButton::clicked, this, &TFmKV::ButNewClick);
    // Arrays count from 0 and display positions from 1, hence k + 1 in the handlers.
    for (int k = 0; k < 5; ++k) {
        ConnectGuarded(ui.TextRadio[k], &QRadioButton::clicked, this, [this, k] { ChooseTextAnswer(k + 1); });
        ui.TextRow[k]->installEventFilter(this);
        ui.AnswerView[k]->installEventFilter(this);
        // Tab skips the view, while a click gives it focus with a mouse reason. The filter takes
        // that FocusIn as choosing the answer, because the mouse press itself goes to the view's
        // viewport.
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

// Returning true keeps the event from its control. That happens for an Enter that was used and for
// a left press on the status panel; presses and focus that choose an answer go on to the control
// as usual.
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
            // A press anywhere on the panel counts like a click on the don't-know button.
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
        // The event is not consumed, so the splitter still handles its own resize.
        if (std::find(ui.QuestionSplitter.begin(), ui.QuestionSplitter.end(), watched) != ui.QuestionSplitter.end())
            LayoutQuestionPage();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// True means the key was used up. Enter on the next button or on one of the first four answers
// steps the exam; other keys and other controls are left to Qt.
bool TFmKV::HandleKey(QObject* watched, QKeyEvent* key) {
    if (!IsEnter(key))
        return false;
    const auto confirms = [watched](const auto& buttons) {
        // Searches the first four buttons only, and a result of begin + 4 means not found. In
        // TextRadio this leaves out the fifth; in PictureRadio begin + 4 is the end of the array.
        return std::find(buttons.begin(), buttons.begin() + 4, watched) != buttons.begin() + 4;
    };
    if (watched != ui.ButNext && !confirms(ui.TextRadio) && !confirms(ui.PictureRadio))
        return false;
    if (watched == ui.ButNext) {
        if (ui.ButNext->isEnabled())
            RunGuarded([this] { ButNextClick(); });
        // Used up even while the button is disabled, unlike Enter on an answer, which is then
        // passed on.
        return true;
    }
    if (!ui.ButNext->isEnabled())
        return false;
    ui.ButNext->setFocus();
    RunGuarded([this] { ButNextClick(); });
    return true;
}

// Positions count from 1. The text and picture pages make the same call, so the session is not
// told by it which page the choice came from.
void TFmKV::ChooseTextAnswer(int position) {
    session.ChooseAnswer(position);
}

void TFmKV::ChoosePictureAnswer(int position) {
    session.ChooseAnswer(position);
}

void TFmKV::RadioGroup1Click() {
    const int index = ui.AnswerList->ItemIndex();
    // A negative index means that no item is selected, and nothing is passed on. Index 0 becomes
    // answer 1.
    if (index >= 0)
        session.ChooseAnswer(index + 1);
}

void TFmKV::RadioButNotKwonClick() {
    session.DontKnow();
}

void TFmKV::ButNextClick() {
    // Whatever the step did, the progress of the result page is shown only while the run was scored.
    OnExit hideProgress{[this] { ui.ProgressBar->hide(); }};
    // The registration fields are read at each press, whatever page is shown, so the session gets
    // the entries as they stand now.
    session.Next(CurrentExaminee());
}

// Brings the controls in line with the chosen position: on the text page, position 3 checks
// TextRadio[2] and unchecks the other four.
void TFmKV::ShowChoice(int position) {
    // Only the shown layout's controls change: the other pages keep what they show.
    if (shownLayout == PageTextAnswers)
        for (int k = 0; k < 5; ++k)
            ui.TextRadio[k]->setChecked(k + 1 == position);
    else if (shownLayout == PagePictureAnswers)
        for (int k = 0; k < 4; ++k)
            ui.PictureRadio[k]->setChecked(k + 1 == position);
    else if (shownLayout == PagePictureQuestion && position == DontKnowAnswer)
        ui.AnswerList->SetItemIndex(-1);
    ui.RadioButNotKwon->setChecked(position == DontKnowAnswer);
    // Enabled before the focus call, because a disabled button cannot take the focus.
    ui.ButNext->setEnabled(true);
    ui.ButNext->setFocus();
}

void TFmKV::ShowStage(ExamStage stage, bool offerGroups) {
    // 0 stands for no question layout: until one is shown, ShowChoice changes only the don't-know
    // button and the next button.
    shownLayout = 0;
    switch (stage) {
    case ExamStage::Title:
        ui.Notebook->setCurrentIndex(PageTitle);
        break;
    case ExamStage::Instructions:
        ui.Notebook->setCurrentIndex(PageInstructions);
        break;
    case ExamStage::Registration:
        ui.Notebook->setCurrentIndex(PageRegistration);
        // The popup is opened only when there are groups to pick from.
        if (offerGroups && ui.GroupBox->count() > 0)
            ui.GroupBox->showPopup();
        break;
    case ExamStage::Question:
    case ExamStage::Result:
        // Shown by ShowQuestion and ShowScoring, with their records.
        break;
    }
}

// The don't-know button and the status caption take turns in the panel. Showing and hiding must
// alternate: a second showing in a row would save the emptied caption over the real one.
void TFmKV::ShowDontKnow(bool shown) {
    if (shown) {
        Run.SavedStatusCaption = ToCp1251(ui.StatusCaption->text());
        ui.StatusCaption->clear();
        ui.RadioButNotKwon->show();
    } else {
        ui.RadioButNotKwon->hide();
        ui.StatusCaption->setText(FromCp1251(Run.SavedStatusCaption));
    }
}

void TFmKV::ShowScoring(int steps) {
    shownLayout = 0;
    ui.Notebook->setCurrentIndex(PageResult);
    ui.ProgressBar->setRange(0, steps);
    ui.ProgressBar->setValue(0);
    ui.ProgressBar->show();
    ui.SummaryView->setPlainText(FromCp1251(Texts.U_PLZWAIT));
    // Draws the waiting text and the empty bar before the scoring goes on. Other pending events
    // may run here too, so the page is complete before this call.
    QCoreApplication::processEvents();
}

// Moves the bar one step per line and one more at the end: 6 lines make 7 steps, an unscored run
// makes 1. QProgressBar ignores values above its maximum, so the steps given to ShowScoring have
// to cover these.
void TFmKV::ShowSummary(const std::vector<std::string>& lines, bool scored) {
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

// NewRun reverses each of these changes; a control added here needs its reset there.
void TFmKV::ShowRunEnd() {
    ui.ButNext->setText(FromCp1251(Texts.U_BUTEXIT));
    ui.ButNext->setEnabled(true);
    ui.ButNew->show();
    ui.ButYesResult->setEnabled(true);
}

void TFmKV::Tell(NoticeKind kind, const std::string& caption, const std::string& text) {
    // Every kind other than Error gets the warning box.
    if (kind == NoticeKind::Error)
        ShowErrorBox(caption, text);
    else
        ShowWarningBox(caption, text);
}

bool TFmKV::ConfirmQuit(const std::string& caption, const std::string& text) {
    return ConfirmWarningBox(caption, text);
}

void TFmKV::ClearPassword() {
    ui.EditPassword->clear();
}

// close() runs closeEvent, and with it the close query, before it returns. CloseWithoutAsking is
// not set here, so the examinee is still asked unless it was set before.
void TFmKV::CloseWindow(bool later) {
    if (!later) {
        close();
        return;
    }
    // Closing from inside a showing would be undone by the showing that follows it.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

} // namespace kavro
