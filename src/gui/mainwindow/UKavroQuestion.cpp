// The three question layouts and the pictures of the main window.
#include "gui/mainwindow/UKavro.h"

#include "exam/AnswerOrder.h"
#include "files/Limits.h"
#include "gui/dialogs/UPreview.h"
#include "gui/widgets/DisplayText.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/RadioGroup.h"
#include "pictures/PictureDecoder.h"
#include "texts/Cp1251.h"
#include "texts/FormatNumbers.h"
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
#include <algorithm>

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
    // Everything is read, ordered and decoded before anything changes: a failure on the way leaves the
    // run and the page as they were.
    TextLines section;
    const int pictureColumn = Settings.ScreenDpi * 167 / 96;
    FindSection(ExamText, section, "V" + std::to_string(n));

    // Layout values outside 0..3 are not exam content: such a question is shown with text answers.
    const int form = ReadInteger(section, "Form", 0);
    const int page = (form == PagePictureAnswers || form == PagePictureQuestion) ? form : PageTextAnswers;
    const std::string question = "  " + ReadString(section, "Vopros", "");
    const int corNo = ReadInteger(section, "CorNo", 1);
    const int count = AnswerCount(ReadInteger(section, "AllW", 2) & 0xFF, page);
    const bool shuffle = ReadFlag(section, "AR", false);
    const int timeLimit = ReadInteger(section, "AT", 0);

    static const bool visibleByDefault[5] = {true, true, false, false, false};
    bool visible[5];
    QuestionAnswers answers;
    for (int k = 0; k < 5; ++k) {
        visible[k] = ReadFlag(section, Key("B", k + 1), visibleByDefault[k]);
        answers.Texts[k] = ReadString(section, Key("S", k + 1), "");
    }
    for (int k = 0; k < 4; ++k)
        answers.Pictures[k] = ReadString(section, Key("P", k + 1), "");
    const std::string questionPicture = answers.Pictures[0];
    ExamRun ordered = Run;
    OrderAnswers(ordered, n, count, shuffle, corNo, answers, *Generator);
    std::optional<QImage> pictures[4];
    if (page == PagePictureAnswers) {
        for (int k = 0; k < 4; ++k)
            if (visible[k])
                pictures[k] = PictureFor(answers.Pictures[k]);
    } else if (page == PagePictureQuestion) {
        pictures[0] = PictureFor(questionPicture);
    }

    SectionLines = std::move(section);
    timing->SetQuestionTimeLimit(timeLimit);
    Run.AnswerOrder[static_cast<size_t>(n)] = ordered.AnswerOrder[static_cast<size_t>(n)];
    Run.CurrentCorrect = ordered.CurrentCorrect;

    // Nothing that happens to the focus below may look like the examinee choosing an answer.
    ui.Notebook->setCurrentIndex(page);
    ui.QuestionView[page - 1]->setFocus(Qt::OtherFocusReason);
    ui.QuestionView[page - 1]->setPlainText(ToDisplayText(DecodeLineBreaks(question)));
    // The area is shared by AllW rows; when more are shown than that, by all of them, so that no exam
    // can push the window past the screen and the next button out of sight.
    const auto shownRows = [&](int rows) {
        return std::max(count, static_cast<int>(std::count(visible, visible + rows, true)));
    };
    if (page == PageTextAnswers) {
        const int rowHeight = ui.AnswerArea->height() / shownRows(5);
        for (int k = 0; k < 5; ++k) {
            ui.RBut[k]->setChecked(false);
            ui.TextRow[k]->setVisible(visible[k]);
            ui.TextRow[k]->setFixedHeight(std::max(rowHeight, 24));
            ui.AnswerView[k]->setPlainText(ToDisplayText(DecodeLineBreaks(answers.Texts[k])));
        }
    } else if (page == PagePictureAnswers) {
        const int rowHeight = ui.AnswerArea->height() / shownRows(4);
        for (int k = 0; k < 4; ++k) {
            ui.PictureRadio[k]->setChecked(false);
            ui.PictureRow[k]->setVisible(visible[k]);
            if (!visible[k])
                continue;
            if (pictures[k])
                ui.AnswerImage[k]->SetPicture(*pictures[k]);
            ui.AnswerImage[k]->setVisible(pictures[k] && !pictures[k]->isNull());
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
        if (pictures[0])
            ui.QuestionImage->SetPicture(*pictures[0]);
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
    const std::optional<QImage> picture = PictureFor(rawName);
    if (!picture)
        return false;
    view->SetPicture(*picture);
    return !picture->isNull();
}

std::optional<QImage> TFmKV::PictureFor(const std::string& rawName) const {
    const QString name = FromCp1251(rawName).trimmed().left(MaxNameLength);
    if (name.size() <= 4)
        return std::nullopt;
    // A picture larger than any picture can be (a sparse file of gigabytes) is no picture: reading it
    // would only take the memory.
    const std::size_t limit = PictureSizeLimit();
    if (ExamFileKind == 1 && ExamContainer) {
        const std::string entry = ToCp1251(name);
        if (ExamContainer->StreamSize(entry) > limit)
            return QImage();
        MemoryStream stream;
        ExamContainer->GetStream(entry, stream);
        return DecodePicture(stream.Data(), name);
    }
    if (ExamFileKind != 2)
        return std::nullopt;
    const QString fileName = FileNamePart(name);
    const QString candidates[] = {ToLocalPath(name), fileName,
                                  JoinPath(QFileInfo(ToLocalPath(ExamFile)).absolutePath(), fileName)};
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty() || !FileExists(candidate))
            continue;
        if (static_cast<std::uint64_t>(FileSizeOf(candidate)) > limit)
            return QImage();
        std::string bytes;
        try {
            bytes = ReadWholeFile(candidate);
        } catch (const KavroError&) {
            return std::nullopt;
        }
        return DecodePicture(bytes, candidate);
    }
    return std::nullopt;
}

void TFmKV::PreviewPicture(ImageView* view) {
    ShowPreview(view->Picture(), this);
}

} // namespace kavro
