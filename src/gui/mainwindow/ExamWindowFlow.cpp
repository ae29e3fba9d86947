// The next button's state machine and the answer controls of the main window.
#include "gui/mainwindow/ExamWindow.h"

#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/dialogs/PicturePreview.h"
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
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace kavro {

namespace {

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both have to be
// tested.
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
// Lets OnExit be initialised from a bare lambda in braces, whose closure type cannot be written
// out.
template <typename F> OnExit(F) -> OnExit<F>;

} // namespace

void ExamWindow::ConnectControls() {
    ConnectGuarded(ui.NextButton, &QPushButton::clicked, this, &ExamWindow::OnNext);
    ConnectGuarded(ui.Pages, &QStackedWidget::currentChanged, this, &ExamWindow::ShowKeysHint);
    ConnectGuarded(ui.NewRunButton, &QPushButton::clicked, this, &ExamWindow::OnNewRun);
    ConnectGuarded(ui.DontKnowChoice, &QRadioButton::clicked, this, &ExamWindow::OnDontKnow);
    // The panel's presses are read in eventFilter, where a left press anywhere on it counts as
    // "don't know".
    ui.StatusPanel->installEventFilter(this);
    ui.NextButton->installEventFilter(this);
}

void ExamWindow::ConnectPageControls() {
    for (int k = 0; k < 5; ++k) {
        // Positions count from 1 while the arrays count from 0. k is captured by value because the
        // lambda runs long after the loop has ended.
        ConnectGuarded(ui.TextRadio[k], &QRadioButton::clicked, this, [this, k] { ChooseTextAnswer(k + 1); });
        ui.TextRow[k]->installEventFilter(this);
        ui.AnswerView[k]->installEventFilter(this);
        // A press on the text goes to the view's viewport, which is not watched, so the answer is
        // chosen by the focus that the click gives the view. ClickFocus also keeps the Tab key
        // from stopping at these views.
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
    // The arrow keys move the choice and Enter confirms it, from every answer as in any radio group.
    for (QRadioButton* radio : ui.TextRadio)
        radio->installEventFilter(this);
    for (QRadioButton* radio : ui.PictureRadio)
        radio->installEventFilter(this);
    // A question page is divided again whenever its space changes (the window, the don't-know panel).
    for (QSplitter* splitter : ui.QuestionSplitter)
        splitter->installEventFilter(this);
}

// Sees each watched widget's events before the widget does. Only a key that HandleKey used and a
// left press on StatusPanel are swallowed; row presses, focus and resize events are acted on and
// then still reach their widget.
bool ExamWindow::eventFilter(QObject* watched, QEvent* event) {
    // A key or mouse press that comes before the delayed build forces it at once, because the
    // switch below touches controls such as AnswerList that must exist by then.
    if (!ui.PagesBuilt()) {
        if (event->type() == QEvent::Paint && watched == ui.Pages->widget(PageTitle)) {
            // The title page is painted first; the other pages are built once it is on the screen.
            watched->removeEventFilter(this);
            ShowTitlePictureAhead();
            // A zero timer fires only after control is back in the event loop, so the paint in
            // progress ends first. An earlier press may already have built the pages by then, and
            // OnNext, OnDontKnow and OnNewRun call BuildPages too, so it has to stand repeated
            // calls.
            QTimer::singleShot(0, this, [this] { RunGuarded([this] { BuildPages(); }); });
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
            RunGuarded([this] { BuildPages(); });
        }
    }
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
        // The window itself moves the focus with Qt::OtherFocusReason, as ShowQuestion does, and
        // that fails this test. Without it, showing a page could choose an answer.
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
        // Qt has already given the splitter its new size when it sends this event, so
        // LayoutQuestionPage can measure it. On pages without a question that method returns at
        // once, as shownLayout is 0.
        if (std::find(ui.QuestionSplitter.begin(), ui.QuestionSplitter.end(), watched) != ui.QuestionSplitter.end())
            LayoutQuestionPage();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Compares by address against the controls of all three layouts, not just the shown one. The
// list's items are asked for on every call because ShowQuestion fills the list anew for each
// picture question.
bool ExamWindow::IsAnswerControl(QObject* watched) const {
    const auto holds = [watched](const auto& controls) {
        return std::find(controls.begin(), controls.end(), watched) != controls.end();
    };
    if (holds(ui.TextRadio) || holds(ui.PictureRadio))
        return true;
    for (int i = 0; i < ui.AnswerList->Count(); ++i)
        if (watched == ui.AnswerList->Item(i))
            return true;
    return false;
}

// Turns a position counted from 1 into the control of the shown layout. On the two radio layouts a
// position out of range gives null; on the list layout position - 1 goes to Item unchecked.
// Callers must test the result for null.
QWidget* ExamWindow::AnswerControl(int position) const {
    if (shownLayout == PageTextAnswers && position >= 1 && position <= 5)
        return ui.TextRadio[static_cast<std::size_t>(position - 1)];
    if (shownLayout == PagePictureAnswers && position >= 1 && position <= 4)
        return ui.PictureRadio[static_cast<std::size_t>(position - 1)];
    if (shownLayout == PagePictureQuestion)
        return ui.AnswerList->Item(position - 1);
    return nullptr;
}

std::vector<int> ExamWindow::ShownAnswers() const {
    std::vector<int> positions;
    if (shownLayout == PageTextAnswers) {
        // isHidden tells only whether the row itself was hidden, while isVisible would also be
        // false when the page or window is not on screen. The preview depends on this, as its
        // window may never be shown.
        for (int k = 0; k < 5; ++k)
            if (!ui.TextRow[k]->isHidden())
                positions.push_back(k + 1);
    } else if (shownLayout == PagePictureAnswers) {
        for (int k = 0; k < 4; ++k)
            if (!ui.PictureRow[k]->isHidden())
                positions.push_back(k + 1);
    } else if (shownLayout == PagePictureQuestion) {
        for (int i = 0; i < ui.AnswerList->Count(); ++i)
            positions.push_back(i + 1);
    }
    return positions;
}

// Steps through the shown positions, not through the numbers. With positions 1, 2 and 4 and answer
// 2 chosen, a step of 1 goes from index 1 to index 2, which is answer 4; one more step is clamped
// and stays there.
void ExamWindow::MoveChoice(int step) {
    const std::vector<int> positions = ShownAnswers();
    if (positions.empty())
        return;
    // With nothing chosen yet (or "don't know"), the first arrow down chooses the first answer.
    const auto at = std::find(positions.begin(), positions.end(), Run.CurrentChosen);
    // The start for when no shown answer is chosen: a step down takes the first answer, a step up
    // the last.
    int index = step > 0 ? 0 : static_cast<int>(positions.size()) - 1;
    if (at != positions.end())
        index = std::clamp(static_cast<int>(at - positions.begin()) + step, 0, static_cast<int>(positions.size()) - 1);
    const int position = positions[static_cast<std::size_t>(index)];
    // The list has to be moved here because ShowChoice sets the radio buttons of the other two
    // layouts but touches the list only to clear it.
    if (shownLayout == PagePictureQuestion)
        ui.AnswerList->SetItemIndex(position - 1);
    session.ChooseAnswer(position);
    // The focus stays with the answers, on the one chosen, so the next arrow moves on from it.
    if (QWidget* control = AnswerControl(Run.CurrentChosen))
        control->setFocus(Qt::OtherFocusReason);
}

void ExamWindow::PreviewShownPicture() {
    ImageView* view = nullptr;
    if (shownLayout == PagePictureQuestion) {
        view = ui.QuestionImage;
    } else if (shownLayout == PagePictureAnswers) {
        // The chosen answer's picture, else the first there is.
        for (int position : ShownAnswers()) {
            ImageView* answer = ui.AnswerImage[static_cast<std::size_t>(position - 1)];
            if (!answer->HasPicture())
                continue;
            // The first picture found fills the empty view, and a later one replaces it only if it
            // is the chosen answer's. With pictures in answers 1 and 3, choosing 3 previews 3,
            // while choosing 2, which has none, previews 1.
            if (!view || position == Run.CurrentChosen)
                view = answer;
        }
    }
    if (view && view->HasPicture())
        PreviewPicture(view);
}

// Returns true when the key is used up and must not reach the widget.
bool ExamWindow::HandleKey(QObject* watched, QKeyEvent* key) {
    const bool onAnswer = IsAnswerControl(watched);
    // NextButton is included because ShowChoice gives it the focus, and the arrows must still
    // change the answer from there. Outside question pages the arrows keep their usual Qt meaning.
    if (shownLayout != 0 && (onAnswer || watched == ui.NextButton)) {
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            RunGuarded([this] { MoveChoice(-1); });
            return true;
        case Qt::Key_Down:
        case Qt::Key_Right:
            RunGuarded([this] { MoveChoice(1); });
            return true;
        default:
            break;
        }
    }
    if (!IsEnter(key) || (watched != ui.NextButton && !onAnswer))
        return false;
    if (watched == ui.NextButton) {
        if (ui.NextButton->isEnabled())
            RunGuarded([this] { OnNext(); });
        // Enter is used up even when the button is disabled, so it goes no further.
        return true;
    }
    // ShowQuestion disables the button and ShowChoice enables it, so Enter on an answer does not
    // advance until a choice has been made.
    if (!ui.NextButton->isEnabled())
        return false;
    // The focus moves before the step: ShowQuestion puts it on the new page's first answer, and a
    // setFocus after OnNext would take it away again.
    ui.NextButton->setFocus();
    RunGuarded([this] { OnNext(); });
    return true;
}

void ExamWindow::keyPressEvent(QKeyEvent* event) {
    // Arrives here only when the focused widget has left the key unused.
    if (event->key() == MagnifierKey && shownLayout != 0) {
        RunGuarded([this] { PreviewShownPicture(); });
        return;
    }
    QWidget::keyPressEvent(event);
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
    BuildPages();
    session.DontKnow();
}

void ExamWindow::OnNext() {
    BuildPages();
    // Whatever the step did, the progress of the result page is shown only while the run was scored.
    OnExit hideProgress{[this] { ui.ProgressBar->hide(); }};
    session.Next(CurrentExaminee());
}

// setChecked does not emit clicked, so updating the buttons here does not call the Choose methods
// again.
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
    MarkChosenRow(position);
    ui.NextButton->setEnabled(true);
    ui.NextButton->setFocus();
}

void ExamWindow::ShowKeysHint(int page) {
    const std::string* keys = nullptr;
    // Relies on the three question pages having consecutive numbers.
    if (page >= PageTextAnswers && page <= PagePictureQuestion)
        keys = &Texts.U_KEYSQUESTION;
    else if (page == PageRegistration)
        keys = &Texts.U_KEYSREGISTRATION;
    else if (page != PageEmpty)
        keys = &Texts.U_KEYSNEXT;
    ui.KeysHint->setText(keys ? FromCp1251(*keys) : QString());
}

// Walks the rows of both layouts, so those of a layout no longer shown lose their mark. Position 0
// matches no row, which is how ShowQuestion clears them all.
void ExamWindow::MarkChosenRow(int position) {
    const auto mark = [](QWidget* row, bool chosen) {
        // A property not set yet reads as false, so unmarked rows skip the costly polishing.
        if (row->property("chosen").toBool() == chosen)
            return;
        row->setProperty("chosen", chosen);
        // A style sheet reads a property again only when the widget is polished again.
        row->style()->unpolish(row);
        row->style()->polish(row);
    };
    for (int k = 0; k < 5; ++k)
        mark(ui.TextRow[k], shownLayout == PageTextAnswers && k + 1 == position);
    for (int k = 0; k < 4; ++k)
        mark(ui.PictureRow[k], shownLayout == PagePictureAnswers && k + 1 == position);
}

void ExamWindow::ShowStage(ExamStage stage, bool offerGroups) {
    // Zero means that no question is shown: it turns off the arrow keys, the magnifier key and
    // LayoutQuestionPage.
    shownLayout = 0;
    switch (stage) {
    case ExamStage::Title:
        ui.Pages->setCurrentIndex(PageTitle);
        break;
    case ExamStage::Instructions:
        ui.Pages->setCurrentIndex(PageInstructions);
        break;
    case ExamStage::Registration:
        // Decoded when first needed: reading an image makes Qt load every image plugin, which the title
        // page must not wait for.
        if (!ui.RegistrationPicture->HasPicture())
            ui.RegistrationPicture->SetPicture(QImage(QStringLiteral(":/mainwindow/registration.png")));
        ui.Pages->setCurrentIndex(PageRegistration);
        if (offerGroups)
            OfferRegistrationList(ui.GroupField);
        else
            ui.GroupField->setFocus(Qt::OtherFocusReason);
        break;
    case ExamStage::Question:
    case ExamStage::Result:
        // Shown by ShowQuestion and ShowScoring, with their records.
        break;
    }
}

void ExamWindow::ShowDontKnow(bool shown) {
    if (shown) {
        // Calls must alternate: a second call with true would save the caption already cleared
        // below, and the real one would be lost.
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
    ClosePreview();
    ui.Pages->setCurrentIndex(PageResult);
    ui.ProgressBar->setRange(0, steps);
    ui.ProgressBar->setValue(0);
    ui.ProgressBar->show();
    ui.SummaryView->setPlainText(FromCp1251(Texts.U_PLZWAIT));
    // Paints the waiting text now instead of when control returns to the event loop. Pending input
    // is delivered here too, so other handlers may run inside this call.
    QCoreApplication::processEvents();
}

// A scored summary advances the bar by one for each line and one more at the end, so 3 lines take
// 4 steps. Otherwise the lines are ignored, the text stays and the bar moves by one. QProgressBar
// ignores values beyond its range.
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
            // OnNewRun clears this flag before it offers the manager again, so a close queued
            // while a subject failed to open does nothing.
            if (CloseWithoutAsking)
                close();
        },
        Qt::QueuedConnection);
}

} // namespace kavro
