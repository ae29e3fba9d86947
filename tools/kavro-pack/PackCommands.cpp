// pack and unpack: uniform exam files, a scrambled container of the exam text and its pictures.

#include "Commands.h"
#include "ExamCheck.h"
#include "PackTool.h"

#include "files/ExamFiles.h"
#include "files/ExamSource.h"
#include "files/Keys.h"
#include "files/StreamContainer.h"
#include "files/TextLines.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/KavroError.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace kavro::pack {
namespace {

// Authors on Windows do not mind letter case, so a picture written Circle.BMP is found as circle.bmp
// when that is the only file it can mean; a picture named by its absolute path is found there.
QString FindPicture(const QDir& dir, const std::string& name) {
    // FindAuthorPicture answers an empty path both for no match and for several. The flag tells
    // the two apart, so it is looked at before the picture is reported as not found.
    bool ambiguous = false;
    const QString file = FindAuthorPicture(dir.path(), name, &ambiguous);
    if (!file.isEmpty())
        return file;
    if (ambiguous)
        throw Failure("picture \"" + DisplayName(name) + "\" matches several files in " + Display(dir.path()) +
                      " that differ in letter case only");
    if (EntryFileName(name).empty())
        throw Failure("picture name \"" + DisplayName(name) + "\" has no file name");
    throw Failure("picture \"" + DisplayName(name) + "\" not found in " + Display(dir.path()));
}

} // namespace

int RunPack(const QStringList& args) {
    const Arguments a = ParseArguments(args, {{"plain-container", "force"}, {"pictures"}}, 2);
    const QString source = a.Positional[0];
    const QString output = a.Positional[1];
    // Tested before any work is done. WriteOutput repeats the test for the source and the pictures
    // once their files are known.
    if (SameFile(output, source))
        throw Failure("refusing to overwrite the input file " + Display(source));
    const QString pictureDirName = a.Value("pictures", QFileInfo(source).absolutePath());
    const std::string text = ReadSourceText(source);
    // The checker gets the raw bytes, because it converts them itself and reports what it finds
    // there. The text to be packed was converted in the line above, so a source that fails to
    // convert stops here even with --force.
    const std::vector<CheckMessage> messages =
        CheckBeforeWriting(source, ReadInput(source), pictureDirName, a.Has("force"), false);

    std::vector<std::string> names;
    try {
        names = ExamPictureNames(TextLines(text));
    } catch (const KavroError& e) {
        throw Failure(Display(source) + ": " + DisplayCp1251(e.what()));
    }
    const QDir pictureDir(pictureDirName);
    if (!pictureDir.exists())
        throw Failure("picture directory " + Display(pictureDir.path()) + " does not exist");

    // Collects the source and each picture file, so that WriteOutput can refuse an output that is
    // one of them.
    std::vector<QString> inputs{source};
    std::vector<std::pair<std::string, std::string>> pictures;
    for (const std::string& name : names) {
        const QString file = FindPicture(pictureDir, name);
        inputs.push_back(file);
        // The picture is stored under the name the exam uses, not that of the file found.
        // Circle.BMP read from circle.bmp stays Circle.BMP in the container, where the exam text
        // refers to it.
        pictures.emplace_back(name, ReadInput(file));
    }
    WriteOutput(output, BuildUniformExam(text, pictures, !a.Has("plain-container")), inputs);
    PrintCheckMessages(stderr, source, messages);
    return 0;
}

int RunUnpack(const QStringList& args) {
    const Arguments a = ParseArguments(args, {{"raw", "force"}, {}}, 2);
    const QString input = a.Positional[0];
    const QString outDir = a.Positional[1];

    StreamContainer container;
    LoadUniformExam(ReadInput(input), ExamFileKey(), container);

    // Every name is checked before anything is written, so a hostile container leaves no partial output.
    struct Output {
        QString File;
        std::string Entry;
        std::string Bytes;
    };
    std::map<QString, Output> outputs; // by lower-case file name: also safe on case-blind file systems
    for (const std::string& entry : container.Names()) {
        MemoryStream content;
        container.GetStream(entry, content);
        Output out;
        out.Entry = entry;
        // The exam text gets a fixed file name. It is converted to UTF-8 for editing unless --raw
        // asks for the stored bytes.
        if (EqualsNoCase(entry, ExamTextEntry)) {
            out.File = QStringLiteral("exam.txt");
            out.Bytes = a.Has("raw") ? content.Data() : Cp1251ToUtf8(content.Data());
        } else {
            const std::string file = EntryFileName(entry);
            if (file.empty())
                throw Failure("entry \"" + DisplayName(entry) + "\" has no usable file name");
            out.File = FromCp1251(file);
            out.Bytes = content.Data();
        }
        // The lower-case form serves only as the key for comparing; the file keeps the spelling of
        // its entry.
        const QString key = out.File.toLower();
        const auto found = outputs.find(key);
        // Entries that meet in one file name are accepted when their bytes are equal, and the
        // first one is kept. A.bmp and a.BMP with the same content give one file A.bmp; with
        // different content the whole unpacking is refused, since one would be lost.
        if (found == outputs.end()) {
            outputs.emplace(key, std::move(out));
        } else if (found->second.Bytes != out.Bytes) {
            throw Failure("entries \"" + DisplayName(found->second.Entry) + "\" and \"" + DisplayName(entry) +
                          "\" would both be written as " + Display(out.File));
        }
    }

    std::vector<std::pair<QString, std::string>> files;
    for (auto& [key, out] : outputs) {
        // Applies with --force too: replacing other files is allowed, replacing the container
        // being unpacked is not.
        if (SameFile(QDir(outDir).filePath(out.File), input))
            throw Failure("refusing to overwrite the input file " + Display(input));
        files.emplace_back(out.File, std::move(out.Bytes));
    }
    // Reached only after all entries have passed the checks above. Whether existing files may be
    // replaced is decided in there.
    WriteIntoDirectory(outDir, files, a.Has("force"));
    return 0;
}

} // namespace kavro::pack
