// kavro-editor: the teacher's exam editor. `--render` writes one page as a picture with no window.

#include "EditorWindow.h"
#include "PagePreview.h"

#include "gui/QtTranslation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

namespace {

using namespace kavro::editor;

int Fail(const QString& message) {
    std::fprintf(stderr, "kavro-editor: %s\n", message.toLocal8Bit().constData());
    return 2;
}

int Render(const QCommandLineParser& options) {
    const QStringList files = options.positionalArguments();
    if (files.size() != 1)
        return Fail(QCoreApplication::translate("main", "--render needs exactly one exam file"));
    const std::optional<PageId> page = ParsePageId(options.value(QStringLiteral("page")));
    if (!page)
        return Fail(QCoreApplication::translate("main", "--page must be title, instructions or question:N"));
    const std::optional<QSize> screen = ParseScreenSize(options.value(QStringLiteral("screen")));
    if (!screen)
        return Fail(QCoreApplication::translate("main", "--screen must be WIDTHxHEIGHT, such as 1024x768"));
    if (!options.isSet(QStringLiteral("out")))
        return Fail(QCoreApplication::translate("main", "--render needs --out PAGE.png"));
    std::fprintf(stderr, "kavro-editor: %s\n",
                 QCoreApplication::translate("main", "this build has no page renderer; no page was written")
                     .toLocal8Bit()
                     .constData());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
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
    if (options.isSet(QStringLiteral("render")))
        return Render(options);

    EditorWindow window;
    if (!options.positionalArguments().isEmpty())
        window.OpenFile(options.positionalArguments().first());
    window.show();
    return QApplication::exec();
}
