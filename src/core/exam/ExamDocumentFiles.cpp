// Loading and saving an exam document in the three file forms.

#include "exam/ExamDocument.h"

#include "files/Codec.h"
#include "files/ExamFiles.h"
#include "files/ExamSource.h"
#include "files/Keys.h"
#include "files/StreamContainer.h"
#include "files/TextLines.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/KavroError.h"
#include "util/WholeFileWrites.h"

#include <QDir>
#include <QFileInfo>

namespace kavro {

namespace {

// Where a picture the exam names lies beside the exam file: its file-name part in the exam's directory;
// empty for a name that leaves no usable file name ("..", control characters).
QString PicturePathBeside(const QString& examPath, const std::string& name) {
    const std::string file = EntryFileName(name);
    return file.empty() ? QString() : QFileInfo(examPath).absoluteDir().filePath(FromCp1251(file));
}

} // namespace

ExamFileFormat ExamFileFormatOf(const QString& path) {
    // suffix() gives what follows the last dot, lowercased here, so "Test.UKV" is uniform, while
    // "test.ukv.txt" and a name without a dot are text.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("ukv"))
        return ExamFileFormat::Uniform;
    if (suffix == QLatin1String("fkv"))
        return ExamFileFormat::QuestionFile;
    return ExamFileFormat::Text;
}

LoadedDocument LoadExamDocument(const QString& path) {
    LoadedDocument loaded;
    loaded.Format = ExamFileFormatOf(path);
    const std::string bytes = ReadWholeFile(path);
    if (loaded.Format == ExamFileFormat::Uniform) {
        StreamContainer container;
        LoadUniformExam(bytes, ExamFileKey(), container);
        // A container can unpack and still hold no exam text. That counts as damage and is refused
        // before UniformExamText is asked for it.
        if (!HasExamText(container))
            throw ECorruptFile();
        loaded.Document = ExamDocument::FromText(UniformExamText(container));
        for (const std::string& name : container.Names()) {
            // The exam's text lies in the same container as its pictures; without this test it
            // would be kept as a picture too.
            if (EqualsNoCase(name, ExamTextEntry))
                continue;
            MemoryStream picture;
            container.GetStream(name, picture);
            loaded.Document.SetPicture(name, std::move(picture.Data()));
        }
        return loaded;
    }
    std::string text;
    if (loaded.Format == ExamFileFormat::QuestionFile) {
        text = UnscrambleBytes(bytes, ExamFileKey(), PlainExamMarker);
    } else {
        // DecodeSource is asked here for the encoding alone, which a caller can hand back to
        // SaveExamDocument to keep the file's form. The text itself comes from SourceToCp1251
        // below.
        const DecodedSource decoded = DecodeSource(bytes);
        loaded.ReadAsUtf16 = decoded.Encoding == SourceEncoding::Utf16;
        loaded.Encoding = decoded.Encoding == SourceEncoding::Cp1251        ? TextEncoding::Cp1251
                          : decoded.Encoding == SourceEncoding::Utf8WithBom ? TextEncoding::Utf8WithBom
                                                                            : TextEncoding::Utf8;
        text = SourceToCp1251(bytes);
    }
    TextLines setup;
    // This covers both a text file and an unscrambled question file: a stray text must stop here
    // instead of opening as an exam.
    if (!FindSection(TextLines(text), setup, "Setup"))
        throw KavroError("the text has no [Setup] section: it is no exam");
    loaded.Document = ExamDocument::FromText(text);
    const QString examDir = QFileInfo(path).absolutePath();
    // The names are taken from the document's own text, not from the text just read, so a later
    // duplicate of a key, which the document drops, asks for no picture.
    for (const std::string& name : ExamPictureNames(TextLines(loaded.Document.Text()))) {
        const QString file = FindAuthorPicture(examDir, name);
        // A picture that is not found does not stop the load: its name is reported and the
        // document opens without its bytes.
        if (file.isEmpty())
            loaded.MissingPictures.push_back(name);
        else
            loaded.Document.SetPicture(name, ReadWholeFile(file));
    }
    return loaded;
}

std::string ExamFileBytes(const ExamDocument& document, ExamFileFormat format, TextEncoding encoding, Random& random) {
    std::string text = document.Text();
    switch (format) {
    case ExamFileFormat::Uniform:
        // NamedPictures gives what the text still names, so a picture that is held but no longer
        // named stays out of the container.
        return BuildUniformExam(std::move(text), document.NamedPictures(), true, random);
    case ExamFileFormat::QuestionFile: {
        MemoryStream scrambled;
        ScrambleStream(MemoryStream(std::move(text)), scrambled, ExamFileKey(), random);
        return std::move(scrambled.Data());
    }
    // A text file is the one form where `encoding` matters; the other two have returned by now.
    case ExamFileFormat::Text:
        break;
    }
    switch (encoding) {
    case TextEncoding::Utf8:
        return Cp1251ToUtf8(text);
    case TextEncoding::Utf8WithBom:
        return "\xEF\xBB\xBF" + Cp1251ToUtf8(text);
    case TextEncoding::Cp1251:
        break;
    }
    return text;
}

void SaveExamDocument(const ExamDocument& document, const QString& path, ExamFileFormat format, TextEncoding encoding,
                      Random& random) {
    std::vector<std::pair<QString, const std::string*>> beside;
    if (format != ExamFileFormat::Uniform) {
        for (const auto& [name, bytes] : document.NamedPictures()) {
            const QString target = PicturePathBeside(path, name);
            if (target.isEmpty())
                throw KavroError(ToCp1251(QStringLiteral("The picture name \"%1\" gives no file name to save it under")
                                              .arg(FromCp1251(name))));
            // The search ignores letter case, so an existing "Cat.png" counts as the place of
            // "cat.png" and no second file is made. Equal bytes mean there is nothing to write.
            const QString existing = FindFileAnyCase(target);
            if (!existing.isEmpty()) {
                // The teacher's own file of that name is never replaced by another picture.
                if (ReadWholeFile(existing) != bytes)
                    throw KavroError(ToCp1251(QStringLiteral("A different file %1 is already beside the exam")
                                                  .arg(QDir::toNativeSeparators(existing))));
                continue;
            }
            // The pointer must come from the document, which outlives this call. `bytes` belongs
            // to the temporary list of the loop and is gone before the pictures are written.
            beside.emplace_back(target, document.Picture(name));
        }
    }
    // By now each named picture has passed its checks, so a clash found on the last one leaves the
    // exam file as it was.
    WriteWholeFile(path, ExamFileBytes(document, format, encoding, random));
    for (const auto& [target, bytes] : beside)
        WriteWholeFile(target, *bytes);
}

} // namespace kavro
