#pragma once
// An exam as an editor holds it: the values of [Setup], the title-font sections, the questions and the
// pictures, each key as the author wrote it. Loaded from and saved to the three forms the program reads
// (section text, question file, uniform exam file) without changing what the program makes of it: keys
// the table does not describe, other sections and lines outside any section are kept as written, and the
// keys of a section keep their order and spelling, so that saving changes only what was edited; only
// what the program never reads (later duplicates of a key or section) is dropped.

#include "files/ExamKeys.h"
#include "util/Random.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro {

/// The described keys of one section and the lines of it the table does not describe.
class KeySection {
public:
    explicit KeySection(KeyScope scope = KeyScope::Setup) : scope(scope) {}

    KeyScope Scope() const { return scope; }
    /// The value as written, or nullopt when the key is missing or empty (the program's default).
    std::optional<std::string> Value(std::string_view name) const;
    /// The value the program reads: as written, else the table's default.
    std::string Effective(std::string_view name) const;
    /// Sets a described key; nullopt or an empty value removes it. The value is made one line first
    /// (see OneLineValue). Throws std::logic_error for a key the table does not describe.
    void Set(std::string_view name, std::optional<std::string> value);

    /// Lines of the section that set no described key, in their order (unknown keys, other text).
    std::vector<std::string> Extra;

    /// Notes that the section as read had `key` (the table's name) written as `spelling`, here among its
    /// lines, with an empty value or not; an Extra line is noted with an empty key. Saving writes the
    /// section in that order and spelling, keys set later after them.
    void NoteWritten(std::string key, std::string spelling, bool empty);
    /// The section's lines as they are saved: `name=value` lines and Extra lines. `valueOf` gives the
    /// value written for a key (nullopt: none); `put` receives each line with the table's name of the
    /// key it sets (empty for an Extra line).
    void WriteLines(const std::function<std::optional<std::string>(const ExamKey&)>& valueOf,
                    const std::function<void(std::string line, const std::string& key)>& put) const;

    /// Same values and lines; how the file spelled and ordered them does not count.
    bool operator==(const KeySection& other) const {
        return scope == other.scope && values == other.values && Extra == other.Extra;
    }

private:
    struct WrittenKey {
        std::string Key; ///< the table's name; empty for the next Extra line
        std::string Spelling;
        bool Empty = false;
    };
    KeyScope scope;
    std::map<std::string, std::string> values; // by the table's spelling
    std::vector<WrittenKey> written;
};

/// The value `text` as one line of section text: for a multi-line key each line break becomes "&<hr>",
/// for others a blank; NUL and other control characters become blanks (a NUL would end the text).
std::string OneLineValue(const ExamKey& key, std::string_view text);

/// What a line of the saved text holds, so that a checker's message can lead to its field.
struct DocumentLine {
    enum class Place { Other, Setup, FontSection, Question };
    Place Where = Place::Other;
    int Question = -1; ///< Place::Question: the question's index
    /// The table's name of the key, or empty; in a title-font section "FontTopStr" for its header and
    /// "FontTopStr.Name" for its keys.
    std::string Key;
};

class ExamDocument {
public:
    /// A new exam: one question with two answers; examinees type their group and name.
    ExamDocument();

    /// The document of section text (Windows-1251). Questions are [V0]..[V<AllZ>] (AllZ held to
    /// 0..1023); a missing question section is a question with every default.
    static ExamDocument FromText(std::string_view cp1251);
    /// The section text, Windows-1251 with CR LF: [Setup] with AllZ from the number of questions, the
    /// title-font sections, the questions, then the other sections. `lines`, when given, tells what
    /// each line holds.
    std::string Text(std::vector<DocumentLine>* lines = nullptr) const;

    KeySection Setup{KeyScope::Setup};
    /// Title-font sections that exist, by the table's name ("FontTopStr"); an existing section without
    /// keys differs from a missing one (the font of the line before is used).
    std::map<std::string, KeySection> Fonts;
    std::vector<KeySection> Questions;
    /// Lines before the first section, and whole other sections (header line first), as written.
    std::vector<std::string> Preamble;
    std::vector<std::vector<std::string>> OtherSections;

    /// Pictures by name as the exam writes it (looked up without regard to letter case).
    const std::string* Picture(std::string_view name) const;
    void SetPicture(const std::string& name, std::string bytes);
    /// A name for a new picture taken from the file name `fileName` that no other picture of the
    /// document uses ("cat.png", else "cat-2.png"...).
    std::string FreePictureName(std::string_view fileName) const;
    /// The pictures the text names (see ExamPictureNames), with the bytes the document has for them.
    std::vector<std::pair<std::string, std::string>> NamedPictures() const;
    /// Every picture held, in the order they were added.
    const std::vector<std::pair<std::string, std::shared_ptr<const std::string>>>& AllPictures() const {
        return pictures;
    }

    bool operator==(const ExamDocument& other) const;

private:
    // Shared, so that the copies an undo history keeps cost no picture bytes.
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> pictures;
};

/// A question section with the keys a new question starts with.
KeySection NewQuestion();

/// Shows the rows of the question's AllW answers (B1..B<AllW>=1) and hides the rows beyond them, as the
/// program sizes and shuffles the answers by AllW.
void ShowAnswerRows(KeySection& question);

enum class ExamFileFormat { Text, QuestionFile, Uniform };
enum class TextEncoding { Utf8, Utf8WithBom, Cp1251 };

/// The format an exam path stands for: ".ukv" uniform, ".fkv" question file, anything else text.
ExamFileFormat ExamFileFormatOf(const QString& path);

struct LoadedDocument {
    ExamDocument Document;
    ExamFileFormat Format = ExamFileFormat::Text;
    TextEncoding Encoding = TextEncoding::Utf8; ///< of a text file; UTF-16 is written back as UTF-8
    bool ReadAsUtf16 = false;
    /// Pictures the text names that were not found (beside a text or question file).
    std::vector<std::string> MissingPictures;
};

/// Reads an exam file by its extension. A text file may be UTF-8, UTF-16 or Windows-1251 (see
/// DecodeSource); a question file may be scrambled or plain; the pictures of both are looked for beside
/// the file (file-name part, any letter case when only one file matches). Raises KavroError, and never
/// answers a document for less than the whole file: unreadable file, damaged container, a text in no
/// encoding read or with a character Windows-1251 cannot hold, a text without a [Setup] section.
LoadedDocument LoadExamDocument(const QString& path);

/// The bytes of the exam file itself, as kavro-pack writes them from the same text: the text (UTF-8
/// with LF, or Windows-1251 with CR LF), the scrambled text, or the scrambled, compressed container of
/// the text and the named pictures.
std::string ExamFileBytes(const ExamDocument& document, ExamFileFormat format, TextEncoding encoding,
                          Random& random = ProgramRandom());

/// Writes the exam file whole (through a temporary file); for a text or question file also the named
/// pictures beside it that are not there yet. Raises KavroError when a different file already has a
/// picture's name there, before anything is written.
void SaveExamDocument(const ExamDocument& document, const QString& path, ExamFileFormat format, TextEncoding encoding,
                      Random& random = ProgramRandom());

} // namespace kavro
