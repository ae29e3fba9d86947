// The three question layouts and the pictures of the main window.
#include "gui/mainwindow/UKavro.h"

#include "exam/AnswerOrder.h"
#include "pictures/PictureDecoder.h"
#include "texts/Cp1251.h"
#include "texts/FormatNumbers.h"
#include "gui/widgets/DisplayText.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/RadioGroup.h"
#include "gui/dialogs/UPreview.h"
#include "util/UData.h"
#include "util/UFile.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>

namespace kavro {

namespace {

constexpr int MaxNameLength = 255;

// The file-name part of a name written either the Windows or the POSIX way.
QString FileNamePart(const QString& name) {
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? name : name.mid(cut + 1);
}

std::string Key(const char* prefix, int k) {
    return prefix + std::to_string(k);
}

} // namespace

void TFmKV::ShowQuestion(int n) {
    SectionLines.Clear();
    const int pictureColumn = Settings.ScreenDpi * 167 / 96;
    FindSection(ExamText, SectionLines, "V" + std::to_string(n));

    // Layout values outside 0..3 are not exam content: such a question is shown with text answers.
    const int form = ReadInteger(SectionLines, "Form", 0);
    const int page = (form == PagePictureAnswers || form == PagePictureQuestion) ? form : PageTextAnswers;
    const std::string question = "  " + ReadString(SectionLines, "Vopros", "");
    const int corNo = ReadInteger(SectionLines, "CorNo", 1);
    const int count = AnswerCount(ReadInteger(SectionLines, "AllW", 2) & 0xFF, page);
    const bool shuffle = ReadFlag(SectionLines, "AR", false);
    timing->SetQuestionTimeLimit(ReadInteger(SectionLines, "AT", 0));

    static const bool visibleByDefault[5] = {true, true, false, false, false};
    bool visible[5];
    QuestionAnswers answers;
    for (int k = 0; k < 5; ++k) {
        visible[k] = ReadFlag(SectionLines, Key("B", k + 1), visibleByDefault[k]);
        answers.Texts[k] = ReadString(SectionLines, Key("S", k + 1), "");
    }
    for (int k = 0; k < 4; ++k)
        answers.Pictures[k] = ReadString(SectionLines, Key("P", k + 1), "");
    const std::string questionPicture = answers.Pictures[0];
    OrderAnswers(Run, n, count, shuffle, corNo, answers, *Generator);

    // Nothing that happens to the focus below may look like the examinee choosing an answer.
    ui.Notebook->setCurrentIndex(page);
    ui.QuestionView[page - 1]->setFocus(Qt::OtherFocusReason);
    ui.QuestionView[page - 1]->setPlainText(ToDisplayText(DecodeLineBreaks(question)));
    if (page == PageTextAnswers) {
        const int rowHeight = ui.AnswerArea->height() / count;
        for (int k = 0; k < 5; ++k) {
            ui.RBut[k]->setChecked(false);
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
            ui.AnswerImage[k]->setVisible(LoadPicture(ui.AnswerImage[k], answers.Pictures[k]));
            ui.PictureRow[k]->setFixedHeight(std::max(rowHeight, 48));
            ui.PictureAnswerView[k]->setFixedWidth(std::max(ui.PictureRow[k]->width() - pictureColumn, 80));
            ui.PictureAnswerView[k]->setPlainText(ToDisplayText(DecodeLineBreaks(answers.Texts[k])));
        }
    } else {
        ui.QuestionImage->ClearPicture();
        ui.RadioGroup1->ClearItems();
        for (int k = 0; k < 4; ++k)
            if (visible[k])
                ui.RadioGroup1->AddItem(FromCp1251(answers.Texts[k]));
        ui.RadioGroup1->SetItemIndex(-1);
        LoadPicture(ui.QuestionImage, questionPicture);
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

bool TFmKV::LoadPicture(ImageView* view, const std::string& rawName) {
    const QString name = FromCp1251(rawName).trimmed().left(MaxNameLength);
    if (name.size() <= 4)
        return false;
    if (ExamFileKind == 1 && ExamContainer) {
        MemoryStream stream;
        ExamContainer->GetStream(ToCp1251(name), stream);
        const QImage picture = DecodePicture(stream.Data(), name);
        view->SetPicture(picture);
        return !picture.isNull();
    }
    if (ExamFileKind != 2)
        return false;
    const QString fileName = FileNamePart(name);
    // An exam on a share keeps its directory as a UNC path, which the share backend serves.
    const QString examDir = IsUncPath(ExamFile) ? ExamFile.left(ExamFile.size() - FileNamePart(ExamFile).size())
                                                : QFileInfo(ToLocalPath(ExamFile)).absolutePath();
    const QString candidates[] = {IsUncPath(name) ? name : ToLocalPath(name), fileName, JoinPath(examDir, fileName)};
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty() || !FileExists(candidate))
            continue;
        std::string bytes;
        try {
            bytes = ReadWholeFile(candidate);
        } catch (const KavroError&) {
            return false;
        }
        const QImage picture = DecodePicture(bytes, candidate);
        view->SetPicture(picture);
        return !picture.isNull();
    }
    return false;
}

void TFmKV::PreviewPicture(ImageView* view) {
    ShowPreview(view->Picture(), this);
}

} // namespace kavro
