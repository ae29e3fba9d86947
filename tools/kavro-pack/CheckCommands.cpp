// check: every mistake of an exam that the program would show as a blank page, a wrong score, a
// silent fallback or a locked-out examinee, in the form compilers use, so editors jump to the line.

#include "Commands.h"
#include "ExamCheck.h"
#include "PackTool.h"

#include "exam/ExamPictures.h"
#include "files/Codec.h"
#include "files/ExamFiles.h"
#include "files/ExamSource.h"
#include "files/Keys.h"
#include "files/StreamContainer.h"
#include "pictures/PictureDecoder.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace kavro::pack {

// May be left empty: the decoder below tests it before the call, so without it a metafile goes
// straight to decoding.
std::function<void()> StartGuiApplication;

namespace {

// Hands the checker's decode question on to PictureDecodes. It holds no state, so one instance can
// serve all checks.
class ProgramDecoders : public PictureDecodeCheck {
public:
    bool Decodes(const std::string& bytes, std::string_view name) const override {
        const QString picture = FromCp1251(name);
        // The format is judged from the name before decoding. Only a metafile asks for the Gui
        // application, so a check without metafiles runs without starting one.
        if (PictureFormatOf(picture) == PictureFormat::Metafile && StartGuiApplication)
            StartGuiApplication();
        return PictureDecodes(bytes, picture);
    }
};

// The checker keeps a plain pointer to this object. A function static outlives each
// ExamCheckSources that points at it.
const ProgramDecoders& Decoders() {
    static const ProgramDecoders decoders;
    return decoders;
}

// An empty path, which is how FindPictureFile reports no match or an ambiguous one, and a file
// that ReadInput refuses both come back as nullopt. The checker therefore sees a single case: no
// picture.
std::optional<std::string> ReadIfPresent(const QString& file) {
    if (file.isEmpty())
        return std::nullopt;
    try {
        return ReadInput(file);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// The outcome for one file. Why is filled only when Readable is false, and by then it is ready for
// the terminal.
struct Checked {
    bool Readable = true;
    std::string Why;
    std::vector<CheckMessage> Messages;
};

// The suffix, compared in lower case, picks how text and pictures are reached: EXAM.UKV is loaded
// as a container, .fkv is unscrambled, anything else is read as an author's text. Failures are
// turned into a result here, so one bad file does not end the run of RunCheck.
Checked CheckFile(const QString& file, const QString& pictureDir) {
    Checked result;
    const QString suffix = QFileInfo(file).suffix().toLower();
    try {
        const std::string stored = ReadInput(file);
        ExamCheckSources sources;
        sources.Decoder = &Decoders();
        sources.Russian = RussianMessages();
        if (suffix == QLatin1String("ukv")) {
            StreamContainer container;
            LoadUniformExam(stored, ExamFileKey(), container);
            if (!HasExamText(container))
                throw Failure("holds no exam text (entry " + std::string(ExamTextEntry) + ")");
            // Refers to the local container, so it may be called only inside this block, where
            // CheckExamText runs. The first entry whose name matches without regard to case wins.
            sources.ReadPicture = [&](std::string_view name) -> std::optional<std::string> {
                for (const std::string& entry : container.Names())
                    if (EqualsNoCase(entry, name)) {
                        MemoryStream content;
                        container.GetStream(entry, content);
                        return content.Data();
                    }
                return std::nullopt;
            };
            result.Messages = CheckExamText(TextLines(UniformExamText(container)), sources);
        } else if (suffix == QLatin1String("fkv")) {
            const std::string text = UnscrambleBytes(stored, ExamFileKey(), PlainExamMarker);
            // Pictures are looked up from the question file itself, with no container to search
            // (nullptr). The --pictures directory plays no part for this kind of file.
            sources.ReadPicture = [&](std::string_view name) -> std::optional<std::string> {
                const ExamPicture picture = FindExamPicture(name, ExamKind::QuestionFile, nullptr, file);
                if (!picture.Found)
                    return std::nullopt;
                return picture.Bytes;
            };
            result.Messages = CheckExamText(TextLines(text), sources);
        } else {
            result.Messages =
                CheckSourceText(stored, pictureDir.isEmpty() ? QFileInfo(file).absolutePath() : pictureDir);
        }
    } catch (const Failure& e) {
        // The text of a Failure is used as it stands, while a KavroError carries Windows-1251 text
        // and has to be converted before it is shown.
        result.Readable = false;
        result.Why = e.what();
    } catch (const KavroError& e) {
        result.Readable = false;
        result.Why = DisplayCp1251(e.what());
    }
    return result;
}

} // namespace

QString FindPictureFile(const QString& dir, const std::string& name) {
    return FindAuthorPicture(dir, name);
}

std::vector<CheckMessage> CheckSourceText(const std::string& raw, const QString& pictureDir,
                                          bool missingPictureIsWarning) {
    std::vector<CheckMessage> messages;
    // Without text there is nothing to parse, so the messages gathered by the conversion are the
    // whole answer.
    const std::optional<std::string> text = SourceTextForCheck(raw, messages, RussianMessages());
    if (!text)
        return messages;
    ExamCheckSources sources;
    sources.Russian = RussianMessages();
    sources.MissingPictureIsError = !missingPictureIsWarning;
    sources.Decoder = &Decoders();
    sources.ReadPicture = [&](std::string_view name) {
        return ReadIfPresent(FindPictureFile(pictureDir, std::string(name)));
    };
    std::vector<CheckMessage> found = CheckExamText(TextLines(*text), sources);
    messages.insert(messages.end(), found.begin(), found.end());
    // Conversion messages come first in the vector, then the checker's. Sorting by line mixes
    // them, and the stable sort keeps that order within a line: conversion 7 with checker 3 and 7
    // gives 3, conversion 7, checker 7.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const CheckMessage& a, const CheckMessage& b) { return a.Line < b.Line; });
    return messages;
}

void PrintCheckMessages(std::FILE* to, const QString& file, const std::vector<CheckMessage>& messages) {
    for (const CheckMessage& m : messages)
        std::fprintf(to, "%s:%d: %s: %s\n", Display(file).c_str(), m.Line, m.Error ? "error" : "warning",
                     DisplayCp1251(m.Text).c_str());
    // Flushed for each file, so that these lines keep their place among the unbuffered stderr
    // lines of RunCheck.
    std::fflush(to);
}

std::vector<CheckMessage> CheckBeforeWriting(const QString& source, const std::string& raw, const QString& pictureDir,
                                             bool force, bool missingPictureIsWarning) {
    std::vector<CheckMessage> messages = CheckSourceText(raw, pictureDir, missingPictureIsWarning);
    // Warnings alone do not stop the writing. With force the errors go back to the caller like
    // warnings do.
    if (!HasErrors(messages) || force)
        return messages;
    std::string listing;
    // Warnings are listed beside the errors, in the same form as PrintCheckMessages uses.
    for (const CheckMessage& m : messages)
        listing += "\n" + Display(source) + ":" + std::to_string(m.Line) + ": " + (m.Error ? "error" : "warning") +
                   ": " + DisplayCp1251(m.Text);
    throw Failure(Display(source) + " has errors, nothing written (--force writes it anyway):" + listing);
}

int RunCheck(const QStringList& args) {
    // Any number of files: ParseArguments takes a fixed count, so the one option is read here.
    QString pictureDir;
    std::vector<QString> files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // The separate form also consumes the next argument; the joined form is cut after the 11
        // characters of "--pictures=". The directory holds for all files wherever the option
        // stands, because checking starts after this loop, and a later option replaces an earlier
        // one.
        if (arg == QLatin1String("--pictures") && i + 1 < args.size())
            pictureDir = args.at(++i);
        else if (arg.startsWith(QLatin1String("--pictures=")))
            pictureDir = arg.mid(11);
        else if (arg.startsWith(QLatin1String("--")))
            throw UsageError("unknown option " + Display(arg));
        else
            files.push_back(arg);
    }
    if (files.empty())
        throw UsageError("expected at least one FILE (see --help)");
    // The exit code is the worst result: 0 for no errors, 1 when a file has errors, 2 when one
    // could not be read. An unreadable file followed by one with errors stays at 2, because of the
    // max below.
    int status = 0;
    for (const QString& file : files) {
        const Checked checked = CheckFile(file, pictureDir);
        if (!checked.Readable) {
            std::fprintf(stderr, "%s: error: cannot be read: %s\n", Display(file).c_str(), checked.Why.c_str());
            status = 2;
            continue;
        }
        PrintCheckMessages(stdout, file, checked.Messages);
        if (HasErrors(checked.Messages))
            status = std::max(status, 1);
    }
    return status;
}

} // namespace kavro::pack
