// The example exam of docs/exam-format.md in the real window: every page it has is reached at both
// screen sizes, with its pictures. KAVRO_DOC_PICTURES=DIR saves the grabs the reference shows
// (layout-text.png, layout-pictures.png, layout-picture-question.png at 1024x768).
#include "gui/mainwindow/ExamWindow.h"

#include "gui/dialogs/MessageBoxes.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/RadioGroup.h"
#include "support/ExamFiles.h"
#include "support/FixedClock.h"
#include "util/ProgramValues.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

class ReferenceExamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        test::UseProgramDir(dir.path());
        // "/d": no registration page, so the pages follow one another as in the reference.
        Program().NoJournalSwitch = true;
    }
    void TearDown() override {
        Program().NoJournalSwitch = false;
        if (window && window->isVisible()) {
            window->CloseWithoutAsking = true;
            window->close();
        }
    }

    ExamWindowUi& Ui() { return window->Ui(); }
    int Page() { return Ui().Pages->currentIndex(); }
    void Next() {
        ASSERT_TRUE(Ui().NextButton->isEnabled()) << "next button disabled on page " << Page();
        Ui().NextButton->click();
        QCoreApplication::processEvents();
    }
    void Save(const char* name) {
        const QByteArray out = qgetenv("KAVRO_DOC_PICTURES");
        if (out.isEmpty() || window->width() != 1024)
            return;
        ASSERT_TRUE(window->grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QLatin1String(name))));
    }

    QTemporaryDir dir;
    MessageBoxSeam boxes;
    Random random{3};
    test::FixedClock clock{QDate(2026, 12, 22)};
    std::unique_ptr<ExamWindow> window;
};

TEST_F(ReferenceExamTest, EveryLayoutOfTheExampleExamShowsWithItsPictures) {
    const QString exam = QStringLiteral(KAVRO_RUN_DIR "/examples/reference.ukv");
    for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        window = std::make_unique<ExamWindow>();
        window->ExamFile = exam;
        window->Generator = &random;
        window->Time = &clock;
        window->resize(screen);
        window->show();
        window->LoadExam();
        QCoreApplication::processEvents();
        ASSERT_EQ(Page(), PageTitle);
        Save("layout-title.png");
        Next();
        ASSERT_EQ(Page(), PageInstructions);
        Next();

        // [V0] and [V1]: text answers (Form=0 and Form=1 are one layout).
        for (int q = 0; q < 2; ++q) {
            ASSERT_EQ(Page(), PageTextAnswers);
            if (q == 1)
                Save("layout-text.png");
            Ui().TextRadio[0]->click();
            Next();
        }
        // [V2]: picture answers, BMP, PNG and GIF among them.
        ASSERT_EQ(Page(), PagePictureAnswers);
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(Ui().AnswerImage[k]->HasPicture()) << "answer picture " << k + 1;
        Save("layout-pictures.png");
        Ui().PictureRadio[0]->click();
        Next();
        // [V3] and [V4]: picture questions, JPEG and PNG.
        for (int q = 3; q < 5; ++q) {
            ASSERT_EQ(Page(), PagePictureQuestion);
            EXPECT_TRUE(Ui().QuestionImage->HasPicture()) << "question " << q;
            if (q == 3)
                Save("layout-picture-question.png");
            Ui().AnswerList->Item(0)->click();
            Next();
        }
        ASSERT_EQ(Page(), PagePictureAnswers);
        window->CloseWithoutAsking = true;
        window->close();
    }
}

} // namespace
} // namespace kavro
