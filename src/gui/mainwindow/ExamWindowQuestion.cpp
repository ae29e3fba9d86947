// The three question layouts and the pictures of the main window.
#include "gui/mainwindow/ExamWindow.h"

#include "exam/AnswerOrder.h"
#include "exam/ExamPictures.h"
#include "exam/QuestionSection.h"
#include "gui/dialogs/PicturePreview.h"
#include "gui/widgets/DisplayText.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/RadioGroup.h"
#include "session/QuestionPage.h"
#include "texts/Cp1251.h"
#include "texts/FormatNumbers.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace kavro {

// A question's layout is the notebook page that shows it.
static_assert(static_cast<int>(QuestionLayout::TextAnswers) == PageTextAnswers &&
              static_cast<int>(QuestionLayout::PictureAnswers) == PagePictureAnswers &&
              static_cast<int>(QuestionLayout::PictureQuestion) == PagePictureQuestion);

void ExamWindow::ShowQuestion(const QuestionPage& q) {
    const int page = static_cast<int>(q.Layout);
    const auto& visible = q.Visible;
    // Decoded before anything changes, so the page shows all of the question or stays as it was: those
    // prepared while the last question was read are ready, the others are decoded side by side.
    std::optional<ViewPicture> shown[MaxAnswers - 1];
    for (int k = 0; k < MaxAnswers - 1; ++k)
        if (q.Pictures[k].Found)
            pictures.Start(q.Pictures[k], PictureView(q.Layout, k)->Target());
    for (int k = 0; k < MaxAnswers - 1; ++k)
        if (q.Pictures[k].Found)
            shown[k] = pictures.Take(q.Pictures[k]);
    rowDivisor = q.RowDivisor;
    // A preview belongs to the question it was opened from.
    ClosePreview();
    shownLayout = page;
    // Nothing that happens to the focus below may look like the examinee choosing an answer.
    ui.Pages->setCurrentIndex(page);
    ui.QuestionView[page - 1]->setFocus(Qt::OtherFocusReason);
    ui.QuestionView[page - 1]->setPlainText(ToDisplayText(q.Question));
    if (page == PageTextAnswers) {
        for (int k = 0; k < MaxAnswers; ++k) {
            ui.TextRadio[k]->setChecked(false);
            ui.TextRow[k]->setVisible(visible[k]);
            ui.AnswerView[k]->setPlainText(ToDisplayText(DecodeLineBreaks(q.Answers[k])));
        }
    } else if (page == PagePictureAnswers) {
        for (int k = 0; k < MaxAnswers - 1; ++k) {
            ui.PictureRadio[k]->setChecked(false);
            ui.PictureRow[k]->setVisible(visible[k]);
            if (!visible[k])
                continue;
            // A picture that is not found must not leave the one of an earlier question in the row.
            ui.AnswerImage[k]->ClearPicture();
            if (shown[k])
                ui.AnswerImage[k]->Show(*shown[k]);
            // A picture that does not decode is no picture: nothing to show and nothing to magnify.
            ui.AnswerImage[k]->setVisible(ui.AnswerImage[k]->HasPicture());
            ui.AnswerMagnifier[k]->setVisible(ui.AnswerImage[k]->HasPicture());
            ui.PictureAnswerView[k]->setPlainText(ToDisplayText(DecodeLineBreaks(q.Answers[k])));
        }
    } else {
        QStringList answers;
        for (int k = 0; k < MaxAnswers - 1; ++k)
            if (visible[k])
                answers.append(FromCp1251(q.Answers[k]));
        ui.AnswerList->SetItems(answers);
        for (int i = 0; i < ui.AnswerList->Count(); ++i)
            ui.AnswerList->Item(i)->installEventFilter(this);
        // A picture that is not found must not leave the one of an earlier question.
        ui.QuestionImage->Show(shown[0] ? *shown[0] : ViewPicture{});
        ui.QuestionMagnifier->setVisible(ui.QuestionImage->HasPicture());
        // The answers' new sizes reach the splitter before the page is divided: laid out from the inside
        // out, the splitter and the window are laid out once, not once more for each level.
        QCoreApplication::sendPostedEvents(ui.AnswerList, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(ui.QuestionSplitter[page - 1], QEvent::LayoutRequest);
    }
    LayoutQuestionPage();
    if (Settings.DontKnowAllowed)
        ui.DontKnowChoice->setChecked(false);
    for (QLabel* header : ui.HeaderCaption)
        header->setText(FromCp1251(q.Caption));
    MarkChosenRow(0);
    ui.NextButton->setEnabled(false);
    // The keyboard starts at the first answer, which the focus alone does not choose.
    const std::vector<int> answers = ShownAnswers();
    if (QWidget* first = answers.empty() ? nullptr : AnswerControl(answers.front()))
        first->setFocus(Qt::OtherFocusReason);
}

ImageView* ExamWindow::PictureView(QuestionLayout layout, int k) const {
    return layout == QuestionLayout::PictureQuestion ? ui.QuestionImage : ui.AnswerImage[static_cast<size_t>(k)];
}

void ExamWindow::PreparePictures(const QuestionPictures& next) {
    // The answers' rows are alike: any of them tells the size a picture will be stretched to.
    std::vector<std::pair<const ExamPicture*, StretchTarget>> wanted;
    for (const ExamPicture& picture : next.Pictures)
        wanted.emplace_back(&picture, PictureView(next.Layout, 0)->Target());
    pictures.KeepOnly(wanted);
}

namespace {

// A splitter lays its widgets out again on every setSizes, even to the sizes they have: most questions
// divide the page as the last one did.
void DivideSplitter(QSplitter* splitter, const QList<int>& sizes) {
    if (splitter->sizes() != sizes)
        splitter->setSizes(sizes);
}

// The height the question view needs to show all of its text when it is `width` wide, frame and
// margins included. Measured on a copy: the view lays out its own document for its own width.
int QuestionTextHeight(QTextEdit* view, int width) {
    const QSize around = view->size() - view->viewport()->size();
    const std::unique_ptr<QTextDocument> document(view->document()->clone());
    document->setTextWidth(std::max(1, width - around.width()));
    return static_cast<int>(std::ceil(document->size().height())) + around.height();
}

// An answer's text view as wide as its longest line and as tall as its text (a line at least), within
// `room`: a short answer is not a box across the screen, and a long one wraps and scrolls beyond the room.
void FitAnswerView(QTextEdit* view, QSize room) {
    const int frame = 2 * view->frameWidth();
    // Measured as if a scroll bar stood in the view: one left from an earlier size must not wrap a line
    // that fits, or the text would no longer fit and the bar would stay.
    const int bar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const std::unique_ptr<QTextDocument> document(view->document()->clone());
    document->setTextWidth(-1);
    const int line = view->fontMetrics().lineSpacing();
    // Room for the caret's pixel and a rounding of the ideal width, so that a line that fits does not wrap.
    const int ideal = static_cast<int>(std::ceil(document->idealWidth())) + frame + bar + 4;
    const int width = std::clamp(std::max(ideal, 8 * line), 1, std::max(1, room.width()));
    document->setTextWidth(std::max(1, width - frame - bar));
    const int tall = static_cast<int>(std::ceil(document->size().height())) + frame;
    view->setFixedSize(width, std::clamp(tall, std::min(line + frame, room.height()), std::max(1, room.height())));
}

} // namespace

void ExamWindow::LayoutQuestionPage() {
    const int page = shownLayout;
    if (page == 0)
        return;
    QWidget* shown = ui.Pages->currentWidget();
    if (shown->layout())
        shown->layout()->activate();
    QSplitter* splitter = ui.QuestionSplitter[page - 1];
    const int total = splitter->height() - splitter->handleWidth();
    if (total <= 0)
        return;
    if (page == PagePictureQuestion) {
        // The picture is the question: it takes what the list of answers leaves, and most of the width.
        const int answers = std::clamp(ui.AnswerList->sizeHint().height(), total / 5, total * 2 / 5);
        DivideSplitter(splitter, {total - answers, answers});
        const int width = ui.PictureSplitter->width() - ui.PictureSplitter->handleWidth();
        DivideSplitter(ui.PictureSplitter, {width * 3 / 5, width - width * 3 / 5});
        return;
    }
    // The question view as tall as its text, at least three lines and at most 45% of the page (it scrolls
    // beyond); the answers take the rest, divided into equal rows.
    QTextEdit* view = ui.QuestionView[page - 1];
    const int line = view->fontMetrics().lineSpacing();
    const int fewest = std::min(3 * line + 2 * view->frameWidth() + 8, total / 2);
    const int question = std::clamp(QuestionTextHeight(view, splitter->width()), fewest, total * 45 / 100);
    const int answers = total - question;
    // The rows are sized for the room the splitter really gives the answers.
    DivideSplitter(splitter, {question, answers});
    if (page == PageTextAnswers) {
        const int rowHeight = std::max(ui.AnswerArea->height() / rowDivisor, 24);
        for (int k = 0; k < 5; ++k) {
            QWidget* row = ui.TextRow[k];
            row->setFixedHeight(rowHeight);
            const QMargins margins = row->layout()->contentsMargins();
            const int beside =
                margins.left() + margins.right() + ui.TextRadio[k]->sizeHint().width() + 2 * row->layout()->spacing();
            FitAnswerView(ui.AnswerView[k],
                          QSize(ui.AnswerArea->width() - beside, rowHeight - margins.top() - margins.bottom()));
        }
    } else {
        const int room = ui.PictureAnswerArea->height() - 2 * ui.PictureAnswerArea->frameWidth();
        const int rowHeight = std::max(room / rowDivisor, 48);
        // The viewport's width once the rows have these heights: a page shown for the first time still
        // has the scroll bar that its rows of unknown height needed.
        int rowWidth = ui.PictureAnswerArea->maximumViewportSize().width();
        if (rowHeight * rowDivisor > room)
            rowWidth -= ui.PictureAnswerArea->verticalScrollBar()->sizeHint().width();
        for (int k = 0; k < 4; ++k) {
            QGroupBox* row = ui.PictureRow[k];
            row->setFixedHeight(rowHeight);
            // The picture as large as the row allows, in its own proportions, and up to 3/5 of the row's
            // width; the text takes what is left.
            const QMargins margins = row->layout()->contentsMargins();
            const int title = row->fontMetrics().height() + 4;
            const int high = std::max(16, rowHeight - title - margins.top() - margins.bottom() - 4);
            const int beside = margins.left() + margins.right() + ui.PictureRadio[k]->sizeHint().width() +
                               ui.AnswerMagnifier[k]->sizeHint().width() + 4 * row->layout()->spacing() + 8;
            const int usable = std::max(1, rowWidth - beside);
            ImageView* image = ui.AnswerImage[k];
            const QSize picture = image->HasPicture() ? image->Picture().size() : QSize(1, 1);
            image->setFixedSize(picture.scaled(QSize(usable * 3 / 5, high), Qt::KeepAspectRatio).expandedTo({1, 1}));
            const int text = usable - (image->isHidden() ? 0 : image->width());
            FitAnswerView(ui.PictureAnswerView[k], QSize(text, high));
        }
    }
}

void ExamWindow::PreviewPicture(ImageView* view) {
    ShowPreview(*view, this);
}

} // namespace kavro
