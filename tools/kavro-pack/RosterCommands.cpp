// roster: the examinee list JSpisok.fqj from a class list exported by a spreadsheet; import: questions of
// other tools as exam text.

#include "Commands.h"
#include "PackTool.h"

#include "exam/ClassList.h"
#include "exam/QuestionImport.h"
#include "files/ExamSource.h"
#include "texts/Cp1251.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace kavro::pack {

int RunRoster(const QStringList& args) {
    const Arguments a = ParseArguments(args, {}, 2);
    const QString csv = a.Positional[0];
    std::vector<ClassListRow> examinees;
    try {
        examinees = ReadClassList(ReadInput(csv));
    } catch (const ClassListError& e) {
        // The form of the check, so that an editor leads to the row.
        const std::string message = e.Describe(RussianMessages());
        throw Failure(Display(csv) + ":" + std::to_string(e.Line) +
                      ": error: " + message.substr(message.find(": ") + 2));
    }
    WriteOutput(a.Positional[1], ExamineeListText(examinees), {csv});
    std::fprintf(stderr, "kavro-pack: %zu examinees written to %s\n", examinees.size(),
                 Display(a.Positional[1]).c_str());
    return 0;
}

int RunImport(const QStringList& args) {
    const Arguments a = ParseArguments(args, {{}, {"format"}}, 2);
    const QString source = a.Positional[0];
    const QString output = a.Positional[1];
    const std::string bytes = ReadInput(source);
    ImportFormat format = GuessImportFormat(bytes);
    if (a.Values.count("format")) {
        const QString name = a.Value("format");
        if (name == QLatin1String("gift"))
            format = ImportFormat::Gift;
        else if (name == QLatin1String("aiken"))
            format = ImportFormat::Aiken;
        else if (name == QLatin1String("moodle"))
            format = ImportFormat::MoodleXml;
        else
            throw UsageError("unknown format " + Display(name) + " (gift, aiken or moodle)");
    }
    ImportedExam exam;
    try {
        exam = ImportQuestions(bytes, format);
    } catch (const SourceEncodingError& e) {
        throw Failure(Display(source) + ":" + std::to_string(e.Line) + ": error: " + e.Describe(RussianMessages()));
    } catch (const KavroError& e) {
        throw Failure(Display(source) + ": " + DisplayCp1251(e.what()));
    }
    const bool russian = RussianMessages();
    for (const ImportNote& note : exam.Notes)
        std::fprintf(stderr, "%s:%d: warning: %s\n", Display(source).c_str(), note.Line,
                     (russian ? note.TextRu : note.Text).c_str());
    if (exam.Questions == 0)
        throw Failure(Display(source) + ": no question could be carried, nothing written");
    // The pictures go beside the exam text, where pack and the editor look for them; a teacher's own
    // file of the same name is never replaced.
    const QDir beside = QFileInfo(output).absoluteDir();
    for (const auto& [name, picture] : exam.Pictures) {
        const QString file = beside.filePath(FromCp1251(name));
        if (QFileInfo::exists(file) && ReadInput(file) != picture)
            throw Failure("a different file " + Display(file) + " is already there, nothing written");
    }
    WriteOutput(output, Cp1251ToUtf8(exam.Text), {source});
    for (const auto& [name, picture] : exam.Pictures)
        WriteOutput(beside.filePath(FromCp1251(name)), picture, {source, output});
    std::fprintf(stderr, "kavro-pack: %d questions written to %s\n", exam.Questions, Display(output).c_str());
    return 0;
}

} // namespace kavro::pack
