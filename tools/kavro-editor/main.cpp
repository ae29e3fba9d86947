// kavro-editor: the teacher's exam editor. `--render` writes one page as a picture with no window.

#include "EditorWindow.h"
#include "ExamWindowPreview.h"
#include "RenderCommand.h"

#include "gui/QtTranslation.h"
#include "util/CommandLine.h"
#include "util/ProgramLocation.h"
#include "util/ProgramValues.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstring>

namespace {

using namespace kavro::editor;

// The pages are drawn with the language file the examination program reads: its program directory,
// else the shipped one (a teacher's machine without a lab directory).
void UseExaminationLanguage() {
    const kavro::ProgramLocation location =
        kavro::LocateProgramDir(QCoreApplication::applicationDirPath(), {},
                                qEnvironmentVariable(kavro::ProgramDirVariable), QStringLiteral(KAVRO_LAB_DIR));
    const bool inDir = QFileInfo::exists(location.Dir + QStringLiteral("Language.fll"));
    kavro::Program().ProgramDir = inDir || location.ShippedDir.isEmpty() ? location.Dir : location.ShippedDir;
    kavro::Program().Installed = location.Installed;
}

int Render(const QCommandLineParser& options, PagePreview& renderer) {
    const QStringList files = options.positionalArguments();
    RenderOutcome outcome;
    if (files.size() != 1) {
        outcome = {2, QCoreApplication::translate("main", "--render needs exactly one exam file")};
    } else {
        RenderRequest request;
        request.File = files.first();
        request.Page = options.value(QStringLiteral("page"));
        request.Screen = options.value(QStringLiteral("screen"));
        request.Out = options.value(QStringLiteral("out"));
        outcome = RenderPage(request, &renderer);
    }
    if (outcome.Status != 0)
        std::fprintf(stderr, "kavro-editor: %s\n", outcome.Message.toLocal8Bit().constData());
    return outcome.Status;
}

} // namespace

int main(int argc, char** argv) {
    // A page is drawn without a screen: --render needs no display, and draws on the offscreen platform
    // unless another is asked for.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--render") == 0 && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavro-editor"));

    // The editor's own words and Qt's follow the system's language.
    QTranslator words;
    if (QLocale().language() == QLocale::Russian) {
        kavro::UseQtTranslation(kavro::QtLanguage::Russian);
        if (words.load(QLocale(), QStringLiteral("kavro-editor"), QStringLiteral("_"), QStringLiteral(":/i18n")))
            QApplication::installTranslator(&words);
    }

    QCommandLineParser options;
    options.setApplicationDescription(QCoreApplication::translate("main", "The teacher's exam editor."));
    options.addHelpOption();
    options.addPositionalArgument(QStringLiteral("FILE"),
                                  QCoreApplication::translate("main", "An exam text, .fkv or .ukv file to open."));
    options.addOption({QStringLiteral("render"),
                       QCoreApplication::translate("main", "Write one page of FILE as a picture, with no window.")});
    options.addOption({QStringLiteral("page"),
                       QCoreApplication::translate("main", "title, instructions or question:N."),
                       QStringLiteral("PAGE"), QStringLiteral("title")});
    options.addOption({QStringLiteral("screen"), QCoreApplication::translate("main", "Screen size, such as 1024x768."),
                       QStringLiteral("WxH"), QStringLiteral("1024x768")});
    options.addOption({QStringLiteral("out"), QCoreApplication::translate("main", "The picture to write (PNG)."),
                       QStringLiteral("PAGE.png")});
    options.process(app);
    UseExaminationLanguage();
    ExamWindowPreview renderer;
    if (options.isSet(QStringLiteral("render")))
        return Render(options, renderer);

    EditorWindow window(&renderer);
    if (!options.positionalArguments().isEmpty())
        window.OpenFile(options.positionalArguments().first());
    window.show();
    return QApplication::exec();
}
