// kavro-editor: the teacher's exam editor. `--render` writes one page as a picture with no window.

#include "EditorWindow.h"
#include "ExamWindowPreview.h"
#include "RenderCommand.h"

#include "gui/QtTranslation.h"
#include "util/CommandLine.h"
#include "util/ProgramLocation.h"
#include "util/ProgramValues.h"
#include "util/ManualPages.h"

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
    // Sets the program directory that the shared code reads through kavro::Program(), so it has to
    // run before a page is drawn.
    const kavro::ProgramLocation location =
        kavro::LocateProgramDir(QCoreApplication::applicationDirPath(), {},
                                qEnvironmentVariable(kavro::ProgramDirVariable), QStringLiteral(KAVRO_LAB_DIR));
    // The file name is joined to the directory with no separator between, so Dir has to end with
    // one.
    const bool inDir = QFileInfo::exists(location.Dir + QStringLiteral("Language.fll"));
    // The condition groups as (inDir or no shipped directory). A located directory without
    // Language.fll gives way to the shipped one, but stays in use when there is no shipped one to
    // turn to.
    kavro::Program().ProgramDir = inDir || location.ShippedDir.isEmpty() ? location.Dir : location.ShippedDir;
    kavro::Program().Installed = location.Installed;
}

// Runs --render and returns the process's exit status: 0 for a written page, otherwise the status
// of the outcome, with its message on stderr.
int Render(const QCommandLineParser& options, PagePreview& renderer) {
    const QStringList files = options.positionalArguments();
    RenderOutcome outcome;
    if (files.size() != 1) {
        outcome = {2, QCoreApplication::translate("main", "--render needs exactly one exam file")};
    } else {
        RenderRequest request;
        request.File = files.first();
        // page and screen fall back to the defaults declared with the options in main. out has no
        // default, so leaving it off passes an empty path, which RenderPage refuses with status 2.
        request.Page = options.value(QStringLiteral("page"));
        request.Screen = options.value(QStringLiteral("screen"));
        request.Out = options.value(QStringLiteral("out"));
        outcome = RenderPage(request, &renderer);
    }
    // The message is converted to the local 8-bit encoding, since fprintf writes bytes and the
    // terminal reads them in that encoding.
    if (outcome.Status != 0)
        std::fprintf(stderr, "kavro-editor: %s\n", outcome.Message.toLocal8Bit().constData());
    return outcome.Status;
}

// kavro-editor(1), from the declarations --help prints.
QString ManualPageText(const QList<QCommandLineOption>& declared) {
    // The name, summary and description are plain literals, so they stay English whatever the
    // system's language; option descriptions arrive as main declared them.
    kavro::ManualPage page;
    page.Name = QStringLiteral("kavro-editor");
    page.Summary = QStringLiteral("the teacher's exam editor for Kavro");
    page.Synopsis = {QStringLiteral("kavro-editor [FILE]"),
                     QStringLiteral("kavro-editor --render FILE [--page PAGE] [--screen WxH] [--out PAGE.png]"),
                     QStringLiteral("kavro-editor --help | --version")};
    page.Description = QStringLiteral("Edits an exam: its settings, questions and pictures, with a preview of its "
                                      "pages and a check of its mistakes. With --render it writes one page of "
                                      "FILE as a picture and shows no window.");
    page.Options = declared;
    return kavro::RenderManualPage(page, QStringLiteral(KAVRO_VERSION));
}

} // namespace

int main(int argc, char** argv) {
    // A page is drawn without a screen: --render needs no display, nor do the texts about the program; they
    // draw on the offscreen platform unless another is asked for.
    for (int i = 1; i < argc; ++i)
        for (const char* headless : {"--render", "--help", "-h", "--help-all", "--version", "-v", "--man"})
            if (std::strcmp(argv[i], headless) == 0 && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform while this object is constructed, so the variable must be set by
    // now. That is also why the loop above compares raw arguments: the parser gets its arguments
    // from the application, which does not exist until here.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavro-editor"));
    QApplication::setApplicationVersion(QStringLiteral(KAVRO_VERSION));

    // The editor's own words and Qt's follow the system's language.
    QTranslator words;
    // The translator is a local of main because installing it does not hand over ownership; it has
    // to live as long as texts are looked up.
    if (QLocale().language() == QLocale::Russian) {
        kavro::UseQtTranslation(kavro::QtLanguage::Russian);
        // For the locale ru_RU this looks in the program's resources for kavro-editor_ru_RU and
        // then for shorter names such as kavro-editor_ru. If none loads, the editor's texts stay
        // as written in the source.
        if (words.load(QLocale(), QStringLiteral("kavro-editor"), QStringLiteral("_"), QStringLiteral(":/i18n")))
            QApplication::installTranslator(&words);
    }

    // Descriptions are translated at the moment they are passed in, so the options must be
    // declared after the translators are installed.
    QCommandLineParser options;
    options.setApplicationDescription(QCoreApplication::translate("main", "The teacher's exam editor."));
    // The help and version options are kept because the manual page lists them too, and they are
    // not part of the declared list below.
    const QCommandLineOption help = options.addHelpOption();
    const QCommandLineOption version = options.addVersionOption();
    options.addPositionalArgument(QStringLiteral("FILE"),
                                  QCoreApplication::translate("main", "An exam text, .fkv or .ukv file to open."));
    // Hidden from --help, yet still in the declared list that goes to the manual page.
    QCommandLineOption manual(QStringLiteral("man"), QStringLiteral("Print the manual page (roff), and end."));
    manual.setFlags(QCommandLineOption::HiddenFromHelp);
    // render takes no value of its own: in "--render exam.fkv" the file remains a positional
    // argument, which Render counts. The defaults of page and screen repeat those in RenderRequest
    // and should be changed together with them.
    const QList<QCommandLineOption> declared = {
        {QStringLiteral("render"),
         QCoreApplication::translate("main", "Write one page of FILE as a picture, with no window.")},
        {QStringLiteral("page"), QCoreApplication::translate("main", "title, instructions or question:N."),
         QStringLiteral("PAGE"), QStringLiteral("title")},
        {QStringLiteral("screen"), QCoreApplication::translate("main", "Screen size, such as 1024x768."),
         QStringLiteral("WxH"), QStringLiteral("1024x768")},
        {QStringLiteral("out"), QCoreApplication::translate("main", "The picture to write (PNG)."),
         QStringLiteral("PAGE.png")},
        manual};
    options.addOptions(declared);
    // Answers --help and --version and rejects unknown options by ending the process itself, so
    // the code after it sees well-formed options.
    options.process(app);
    // Handled before the language and the renderer are set up, as the manual page needs neither.
    if (options.isSet(manual)) {
        std::fputs(ManualPageText(QList<QCommandLineOption>{help, version} + declared).toUtf8().constData(), stdout);
        return 0;
    }
    UseExaminationLanguage();
    // Declared before the window, which is given a pointer to it, so that it is destroyed after
    // the window.
    ExamWindowPreview renderer;
    if (options.isSet(QStringLiteral("render")))
        return Render(options, renderer);

    EditorWindow window(&renderer);
    // The first file is opened and further ones are ignored, unlike --render, which insists on
    // exactly one.
    if (!options.positionalArguments().isEmpty())
        window.OpenFile(options.positionalArguments().first());
    window.show();
    return QApplication::exec();
}
