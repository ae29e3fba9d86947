// print: an exam on paper, as an A4 PDF with an answer key when asked.

#include "Commands.h"
#include "ExamCheck.h"
#include "ExamPrint.h"
#include "PackTool.h"

#include "exam/ExamDocument.h"
#include "util/KavroError.h"

#include <cstdio>

namespace kavro::pack {

int RunPrint(const QStringList& args) {
    const Arguments a = ParseArguments(args, {{"key"}, {}}, 2);
    const QString exam = a.Positional[0];
    const QString output = a.Positional[1];
    if (SameFile(exam, output))
        throw Failure("refusing to overwrite the input file " + Display(exam));
    LoadedDocument loaded;
    try {
        loaded = LoadExamDocument(exam);
    } catch (const KavroError& e) {
        throw Failure(Display(exam) + ": " + DisplayCp1251(e.what()));
    }
    for (const std::string& missing : loaded.MissingPictures)
        std::fprintf(stderr, "kavro-pack: warning: the picture %s is not found: it is left out\n",
                     DisplayName(missing).c_str());
    // Fonts need a Gui application, which the offscreen platform gives without a display.
    StartGuiApplication();
    try {
        PrintExam(loaded.Document, output, a.Has("key"), RussianMessages());
    } catch (const KavroError& e) {
        throw Failure(DisplayCp1251(e.what()));
    }
    return 0;
}

} // namespace kavro::pack
