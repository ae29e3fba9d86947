#include "ExamWindowPreview.h"

#include "gui/QtTranslation.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/mainwindow/ExamWindow.h"
#include "util/Random.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

namespace kavro::editor {

namespace {

// The window shows what the examinee sees before a run starts, so settings that act only at loading
// or on the desktop are left out of the copy it loads: an expired exam is still shown (and never
// deleted), journals on a share are not connected, and the window does not go full-screen.
ExamDocument PagesOnly(const ExamDocument& document) {
    ExamDocument copy = document;
    for (const char* key : {"TrueLimDate", "LimDel", "DbNet", "VisiTackBar"})
        copy.Setup.Set(key, std::nullopt);
    return copy;
}

// Loading an exam switches Qt's own words to the exam's language; the editor keeps its own.
class KeepQtLanguage {
public:
    KeepQtLanguage() : language(CurrentQtLanguage()) {}
    ~KeepQtLanguage() {
        if (CurrentQtLanguage() != language)
            UseQtTranslation(language);
    }
    KeepQtLanguage(const KeepQtLanguage&) = delete;
    KeepQtLanguage& operator=(const KeepQtLanguage&) = delete;

private:
    QtLanguage language;
};

} // namespace

QImage ExamWindowPreview::Render(const ExamDocument& document, const QString& examPath, const PageId& page,
                                 QSize screen) {
    (void)examPath; // the document holds the pictures found beside it when it was opened
    // A private copy in the uniform form, so that the window finds the pictures in its container.
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString file = dir.filePath(QStringLiteral("preview.ukv"));
    {
        QFile out(file);
        const std::string bytes = ExamFileBytes(PagesOnly(document), ExamFileFormat::Uniform, TextEncoding::Cp1251);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            return {};
    }
    const KeepQtLanguage editorLanguage;
    // The same answer order at every drawing, so the preview does not reshuffle at each keystroke.
    Random random(1);
    ExamWindow window;
    window.Generator = &random;
    window.ExamFile = file;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(screen);
    window.show();
    // A refused exam says why in a box that would come up at every drawing: the boxes stay unshown.
    const MessageBoxSeam silent;
    try {
        if (!window.LoadExamForPreview())
            return {};
        // Settled as the examinee's window is when its title page has been shown: the page code lays
        // out what it shows against the window as it stands then.
        QCoreApplication::sendPostedEvents();
        random.Seed(1);
        switch (page.Page) {
        case PageId::Kind::Title:
            window.ShowPreviewPage(ExamStage::Title);
            break;
        case PageId::Kind::Instructions:
            window.ShowPreviewPage(ExamStage::Instructions);
            break;
        case PageId::Kind::Question:
            window.ShowPreviewPage(ExamStage::Question, page.Question);
            break;
        }
    } catch (...) {
        return {};
    }
    // Posted events only: the editor's own input must not run in the middle of a drawing.
    QCoreApplication::sendPostedEvents();
    return window.grab().toImage();
}

} // namespace kavro::editor
