// The three question layouts and the pictures of the main window.
#include "gui/mainwindow/UKavro.h"

#include "exam/AnswerOrder.h"
#include "exam/ExamPictures.h"
#include "exam/QuestionSection.h"
#include "gui/dialogs/UPreview.h"
#include "gui/widgets/DisplayText.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/RadioGroup.h"
#include "texts/Cp1251.h"
#include "texts/FormatNumbers.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>

namespace kavro {

// A question's layout is the notebook page that shows it.
static_assert(static_cast<int>(QuestionLayout::TextAnswers) == PageTextAnswers &&
              static_cast<int>(QuestionLayout::PictureAnswers) == PagePictureAnswers &&
              static_cast<int>(QuestionLayout::PictureQuestion) == PagePictureQuestion);

void TFmKV::ShowQuestion(int n) {
    SectionLines.Clear();
    const int pictureColumn = Settings.ScreenDpi * 167 / 96;
    FindSection(ExamText, SectionLines, "V" + std::to_string(n));
    QuestionSection q = ReadQuestionSection(SectionLines);
    const int page = static_cast<int>(q.Layout);
    const int count = q.AnswerCount;
    const auto& visible = q.Visible;
    QuestionAnswers& answers = q.Answers;
    timing->SetQuestionTimeLimit(q.TimeLimitSeconds);
    OrderAnswers(Run, n, count, q.ShuffleAnswers, q.CorrectNumber, answers, *Generator);

    // Nothing that happens to the focus below may look like the examinee choosing an answer.
    ui.Notebook->setCurrentIndex(page);
    ui.QuestionView[page - 1]->setFocus(Qt::OtherFocusReason);
    ui.QuestionView[page - 1]->setPlainText(ToDisplayText("  " + q.Question));
    if (page == PageTextAnswers) {
        const int rowHeight = ui.AnswerArea->height() / count;
        for (int k = 0; k < 5; ++k) {
            ui.TextRadio[k]->setChecked(false);
            ui.TextRow[k]->setVisible(visible[k]);
            ui.TextRow[k]->setFixedHeight(std::max(rowHeight, 24));
            ui.AnswerView[k]->setPlainText(ToDisplayText(DecodeLineBreaks(answers.Texts[k])));
        }
    } else if (page == PagePictureAnswers) {
        const int rowHeight = ui.AnswerArea->height() / count;
        for (int k = 0; k < 4; ++k) {
            ui.PictureRadio[k]->setChecked(false);
            ui.PictureRow[k]->setVisible(visible[k]);
            if (!visible[k])
                continue;
            // A picture that is not found must not leave the one of an earlier question in the row.
            ui.AnswerImage[k]->ClearPicture();
            ui.AnswerImage[k]->setVisible(LoadPicture(ui.AnswerImage[k], answers.Pictures[k]));
            ui.PictureRow[k]->setFixedHeight(std::max(rowHeight, 48));
            ui.PictureAnswerView[k]->setFixedWidth(std::max(ui.PictureRow[k]->width() - pictureColumn, 80));
            ui.PictureAnswerView[k]->setPlainText(ToDisplayText(DecodeLineBreaks(answers.Texts[k])));
        }
    } else {
        ui.QuestionImage->ClearPicture();
        ui.AnswerList->ClearItems();
        for (int k = 0; k < 4; ++k)
            if (visible[k])
                ui.AnswerList->AddItem(FromCp1251(answers.Texts[k]));
        ui.AnswerList->SetItemIndex(-1);
        LoadPicture(ui.QuestionImage, q.QuestionPicture);
    }
    if (Settings.DontKnowAllowed)
        ui.RadioButNotKwon->setChecked(false);
    const QString caption =
        QStringLiteral("  ") +
        FromCp1251(FormatNumbers(Texts.U_LMASKRESULT, {Run.Position + 1, Settings.LastQuestion + 1}));
    for (QLabel* header : ui.HeaderCaption)
        header->setText(caption);
    ui.ButNext->setEnabled(false);
}

bool TFmKV::LoadPicture(ImageView* view, const std::string& name) {
    const ExamPicture found = FindExamPicture(name, ExamFileKind, ExamContainer.get(), ExamFile);
    if (!found.Found)
        return false;
    return view->SetPictureBytes(found.Bytes, found.Name);
}

void TFmKV::PreviewPicture(ImageView* view) {
    ShowPreview(*view, this);
}

} // namespace kavro
