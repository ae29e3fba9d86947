// The editor's pages against the examination window: the example exam drawn by the preview matches the
// real window's grab of the same page, and the preview dock follows an edit.
#include "EditorWindow.h"
#include "ExamWindowPreview.h"
#include "PreviewPanel.h"

#include "gui/dialogs/MessageBoxes.h"
#include "gui/mainwindow/ExamWindow.h"
#include "support/ExamFiles.h"
#include "texts/Cp1251.h"
#include "util/ProgramValues.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace kavro::editor {
namespace {

const QString Reference = QStringLiteral(KAVRO_RUN_DIR "/examples/reference.ukv");

// Pixels that differ between two pictures of one size (all of them when the sizes differ), and where.
qsizetype Differing(const QImage& a, const QImage& b, QRect* where = nullptr) {
    if (a.size() != b.size())
        return qsizetype(a.width()) * a.height() + 1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qsizetype count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (p[col] != q[col]) {
                ++count;
                if (where)
                    *where |= QRect(col, row, 1, 1);
            }
    }
    return count;
}

class ExamPagePreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        test::UseProgramDir(dir.path());
        QDir().mkpath(QStringLiteral(KAVRO_GRAB_DIR));
    }
    static void Save(const QImage& image, const QString& name) {
        EXPECT_TRUE(image.save(QStringLiteral(KAVRO_GRAB_DIR "/") + name)) << name.toStdString();
    }

    QTemporaryDir dir;
    MessageBoxSeam boxes;
};

TEST_F(ExamPagePreviewTest, EveryPageMatchesTheExaminationWindow) {
    const ExamDocument document = LoadExamDocument(Reference).Document;
    const int questions = static_cast<int>(document.Questions.size());
    ASSERT_EQ(questions, 6);
    ExamWindowPreview preview;
    for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
        const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        SCOPED_TRACE(size.toStdString());
        // The examinee's way through the exam: "/d" (no registration page), every question answered
        // "don't know" so that each layout is reached in the file's order.
        Program().NoJournalSwitch = true;
        Random random(1);
        ExamWindow window;
        window.ExamFile = Reference;
        window.Generator = &random;
        window.RegisterDesktop = nullptr;
        window.resize(screen);
        window.show();
        window.LoadExam();
        QCoreApplication::processEvents();
        ExamWindowUi& ui = window.Ui();

        const auto compare = [&](const PageId& page, const QString& name) {
            SCOPED_TRACE(name.toStdString());
            const QImage examinee = window.grab().toImage();
            const QImage drawn = preview.Render(document, Reference, page, screen);
            ASSERT_FALSE(drawn.isNull());
            Save(examinee, QStringLiteral("window-%1-%2.png").arg(name, size));
            Save(drawn, QStringLiteral("preview-%1-%2.png").arg(name, size));
            QRect where;
            // A window that is never on screen is never active: the answer the keyboard starts on is marked
            // there through a property, and its radio indicator is drawn without the focus state (a few
            // hundred pixels; a missing mark is over a thousand).
            EXPECT_LE(Differing(drawn, examinee, &where), 300)
                << where.x() << "," << where.y() << " " << where.width() << "x" << where.height();
        };
        const auto next = [&] {
            // The preview draws each question's answer order afresh from the same seed.
            random.Seed(1);
            ui.NextButton->click();
            QCoreApplication::processEvents();
            // The time label as it reads in the question's first second, whatever this machine's speed
            // (the label's timer runs on from the question before); no timer fires before the grab.
            if (ui.Pages->currentIndex() != PageInstructions) {
                window.Run.TickSeconds = 0;
                window.Timing().Tick();
                QCoreApplication::sendPostedEvents();
            }
        };
        ASSERT_EQ(ui.Pages->currentIndex(), PageTitle);
        compare({PageId::Kind::Title, 0}, QStringLiteral("title"));
        next();
        ASSERT_EQ(ui.Pages->currentIndex(), PageInstructions);
        compare({PageId::Kind::Instructions, 0}, QStringLiteral("instructions"));
        for (int n = 0; n < questions; ++n) {
            next();
            const int shown = ui.Pages->currentIndex();
            ASSERT_TRUE(shown == PageTextAnswers || shown == PagePictureAnswers || shown == PagePictureQuestion)
                << "question " << n << " on page " << shown;
            compare({PageId::Kind::Question, n}, QStringLiteral("question%1").arg(n));
            ui.DontKnowChoice->click();
        }
        window.CloseWithoutAsking = true;
        window.close();
        Program().NoJournalSwitch = false;
    }
}

TEST_F(ExamPagePreviewTest, SettingsThatRefuseARunDoNotHideThePages) {
    // Each would stop the examination window at loading; the teacher still sees the pages, and the
    // exam's directory gets nothing (an expired exam with LimDel deletes itself when it is loaded).
    const struct {
        const char* Case;
        std::vector<std::pair<const char*, const char*>> Keys;
    } cases[] = {
        {"expired, deleted when loaded", {{"TrueLimDate", "1"}, {"LimDate", "01.01.2001"}, {"LimDel", "1"}}},
        {"journals on a share nobody reaches",
         {{"DbNet", "1"}, {"PathDbNet", "\\\\nowhere\\share"}, {"DbNetLocal", "0"}}},
    };
    ExamWindowPreview preview;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        ExamDocument document = LoadExamDocument(Reference).Document;
        for (const auto& [key, value] : c.Keys)
            document.Setup.Set(key, std::string(value));
        const QString examPath = dir.filePath(QStringLiteral("exam.ukv"));
        const QImage page = preview.Render(document, examPath, {PageId::Kind::Question, 1}, QSize(1024, 768));
        EXPECT_EQ(page.size(), QSize(1024, 768));
        EXPECT_EQ(Differing(page, preview.Render(LoadExamDocument(Reference).Document, examPath,
                                                 {PageId::Kind::Question, 1}, QSize(1024, 768))),
                  0);
        EXPECT_FALSE(QFile::exists(examPath));
    }
}

TEST_F(ExamPagePreviewTest, ThePreviewDockShowsAnEditedQuestion) {
    ExamWindowPreview renderer;
    EditorWindow editor(&renderer);
    ASSERT_TRUE(editor.OpenFile(Reference));
    editor.resize(1600, 1000);
    editor.show();
    auto* panel = editor.findChild<PreviewPanel*>(QStringLiteral("pagePreview"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisibleTo(&editor)) << "a build with a renderer shows its preview";
    panel->ShowPage({PageId::Kind::Question, 0});
    const QImage before = panel->Shown();
    ASSERT_FALSE(before.isNull());

    editor.findChild<QTabWidget*>(QStringLiteral("editorTabs"))->setCurrentIndex(1);
    editor.findChild<QListWidget*>(QStringLiteral("questionList"))->setCurrentRow(0);
    auto* text = editor.findChild<QPlainTextEdit*>(QStringLiteral("Vopros"));
    ASSERT_NE(text, nullptr);
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral(" EDITED"));
    ASSERT_TRUE(FromCp1251(editor.Document().Exam().Questions[0].Value("Vopros").value_or(""))
                    .endsWith(QStringLiteral(" EDITED")));

    // Drawn once the typing pauses, from the edited document.
    QTRY_VERIFY_WITH_TIMEOUT(panel->Shown() != before, 5000);
    const QImage after = panel->Shown();
    Save(after, QStringLiteral("editor-preview-edited.png"));
    Save(editor.grab().toImage(), QStringLiteral("editor-with-preview-1600x1000.png"));
    EXPECT_EQ(Differing(after, renderer.Render(editor.Document().Exam(), Reference, {PageId::Kind::Question, 0},
                                               QSize(1024, 768))),
              0);
    ExamDocument original = editor.Document().Exam();
    original.Questions[0] = LoadExamDocument(Reference).Document.Questions[0];
    EXPECT_NE(Differing(after, renderer.Render(original, Reference, {PageId::Kind::Question, 0}, QSize(1024, 768))), 0)
        << "the page shows the new text";
}

} // namespace
} // namespace kavro::editor
