/*
 * Turns exam text into an editable document and back, keeping as much of the author's layout as
 * the model can hold. FromText cuts the text into blocks at lines starting with "[", and
 * ReadSection splits each known section into values, unknown lines and a record of the order they
 * were written in. Text replays that record through WriteLines, so edited values land on their old
 * lines and new keys follow them. The question count lives only in the length of Questions; AllZ
 * is removed on reading and computed again on writing. Pictures are held beside the text and
 * matched by name without regard to case.
 */
#include "exam/ExamDocument.h"

#include "files/ExamSource.h"
#include "files/QuestionCount.h"
#include "files/TextLines.h"
#include "texts/Cp1251.h"
#include "texts/Trim.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace kavro {

namespace {

// For names that come from program code, where an unknown one is a programming error and throws.
// Names read from exam text go through FindExamKey directly, since there a miss just means an
// unknown line.
const ExamKey& KeyOf(KeyScope scope, std::string_view name) {
    const ExamKey* key = FindExamKey(scope, name);
    if (!key)
        throw std::logic_error("the key table does not describe the key " + std::string(name));
    return *key;
}

// The last character must be "]", so "[V1] " with a trailing blank is no header, while "[]" is one
// with an empty name.
bool IsHeader(const std::string& line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// The question number a section name stands for as the program writes it ("V" + decimal), else -1.
int QuestionNumberOf(std::string_view name) {
    // Two to five characters allow one to four digits, so the number stays within 0..9999 and
    // cannot overflow below.
    if (name.size() < 2 || name.size() > 5 || (name[0] != 'V' && name[0] != 'v'))
        return -1;
    const std::string_view digits = name.substr(1);
    // "V0" is question 0, but "V01" is no question name, so two spellings can't claim the same
    // number.
    if (digits.size() > 1 && digits[0] == '0')
        return -1;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// Reads the lines of one section into `section`: the first line of each described key counts, as the
// program reads it; its later lines are never read and are dropped.
void ReadSection(const std::vector<std::string>& lines, KeySection& section) {
    // Holds table entries rather than spellings, so lines that FindExamKey resolves to the same
    // key count as repeats.
    std::set<const ExamKey*> seen;
    for (const std::string& line : lines) {
        const size_t equals = line.find('=');
        const ExamKey* key = equals == std::string::npos
                                 ? nullptr
                                 : FindExamKey(section.Scope(), std::string_view(line).substr(0, equals));
        if (!key) {
            section.Extra.push_back(line);
            // An empty key marks the place of the next line in Extra; WriteLines walks both lists
            // in step, so the two pushes must stay paired.
            section.NoteWritten({}, {}, false);
            continue;
        }
        if (!seen.insert(key).second)
            continue;
        // Only the first "=" separates, so "Key=a=b" has the value "a=b".
        const std::string value = line.substr(equals + 1);
        // An empty value isn't stored by Set, so the flag is the only trace that "Key=" was
        // written and has to be written back.
        section.NoteWritten(key->Name, line.substr(0, equals), value.empty());
        if (!value.empty())
            section.Set(key->Name, value);
    }
}

void WriteSection(const KeySection& section, std::string_view header, DocumentLine origin, TextLines& out,
                  std::vector<DocumentLine>* lines, const std::optional<std::string>& lastQuestion = {}) {
    // Each appended line gets exactly one entry in `lines`, which keeps the index of an entry
    // equal to the index of its text line.
    const auto put = [&](std::string line, std::string key) {
        out.Append(std::move(line));
        if (lines) {
            DocumentLine where = origin;
            where.Key = std::move(key);
            lines->push_back(std::move(where));
        }
    };
    put("[" + std::string(header) + "]", origin.Where == DocumentLine::Place::FontSection ? origin.Key : "");
    section.WriteLines(
        [&](const ExamKey& key) {
            // Setup itself holds no AllZ after FromText; the count passed in takes its place,
            // whether or not the author's text had such a line.
            if (lastQuestion && std::string_view(key.Name) == "AllZ")
                return lastQuestion;
            return section.Value(key.Name);
        },
        [&](std::string line, const std::string& key) {
            // Inside a font section the key is reported as the section name, a dot and the key,
            // because the place alone doesn't tell which font section it is. Lines without a key
            // keep an empty one.
            put(std::move(line),
                key.empty() || origin.Where != DocumentLine::Place::FontSection ? key : origin.Key + "." + key);
        });
}

} // namespace

// Tells an unset key (nullopt) from a set one; Effective fills in the table's default instead.
// Both throw on a name the key table lacks for this scope.
std::optional<std::string> KeySection::Value(std::string_view name) const {
    const auto it = values.find(KeyOf(scope, name).Name);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

std::string KeySection::Effective(std::string_view name) const {
    const ExamKey& key = KeyOf(scope, name);
    const auto it = values.find(key.Name);
    return it == values.end() ? std::string(key.Default) : it->second;
}

// An empty value means unset, so `values` never holds an empty string. The text is flattened
// first, which keeps a value from breaking the one-line "Key=value" form.
void KeySection::Set(std::string_view name, std::optional<std::string> value) {
    const ExamKey& key = KeyOf(scope, name);
    if (value)
        value = OneLineValue(key, *value);
    if (!value || value->empty())
        values.erase(key.Name);
    else
        values[key.Name] = std::move(*value);
}

void KeySection::NoteWritten(std::string key, std::string spelling, bool empty) {
    written.push_back({std::move(key), std::move(spelling), empty});
}

// Replays the written order, asking valueOf for the current value of each key. A key that has
// since been unset loses its line, unless it was read as "Key=", which is then written again.
void KeySection::WriteLines(const std::function<std::optional<std::string>(const ExamKey&)>& valueOf,
                            const std::function<void(std::string line, const std::string& key)>& put) const {
    std::set<std::string_view> done;
    // Keys set after reading go after the last line that is not blank, before the blank lines that part
    // this section from the next.
    size_t end = written.size();
    size_t extraAtEnd = Extra.size();
    // With a "Form" line and one blank line written, `end` drops from 2 to 1 and `extraAtEnd` from
    // 1 to 0, so a new key goes between them.
    while (end > 0 && written[end - 1].Key.empty() && extraAtEnd > 0 && TrimBlanks(Extra[extraAtEnd - 1]).empty()) {
        --end;
        --extraAtEnd;
    }
    size_t extra = 0;
    const auto writeOne = [&](const WrittenKey& entry) {
        if (entry.Key.empty()) {
            // Extra may have become shorter since reading; places left over then write nothing.
            if (extra < Extra.size())
                put(Extra[extra++], {});
            return;
        }
        const ExamKey& key = KeyOf(scope, entry.Key);
        done.insert(key.Name);
        const std::optional<std::string> value = valueOf(key);
        if (value)
            put(entry.Spelling + "=" + *value, key.Name);
        else if (entry.Empty)
            put(entry.Spelling + "=", key.Name);
    };
    for (size_t i = 0; i < end; ++i)
        writeOne(written[i]);
    // Keys without a written line follow in table order, under the table's spelling.
    for (const ExamKey& key : ExamKeys()) {
        if (key.Scope != scope || done.count(key.Name))
            continue;
        if (const std::optional<std::string> value = valueOf(key))
            put(std::string(key.Name) + "=" + *value, key.Name);
    }
    // Extra lines added after reading come before the closing blank lines too.
    while (extra < extraAtEnd)
        put(Extra[extra++], {});
    for (size_t i = end; i < written.size(); ++i)
        writeOne(written[i]);
    while (extra < Extra.size())
        put(Extra[extra++], {});
}

// A line break becomes "&<hr>" in multi-line text and a space elsewhere: "a\r\nb" gives "a&<hr>b"
// or "a b". Other control characters, tabs included, become spaces.
std::string OneLineValue(const ExamKey& key, std::string_view text) {
    const bool multiLine = key.Type == KeyType::MultiLineText;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the cast, Windows-1251 letters from 0x80 up could be negative where char is
        // signed, and the test against 0x20 would blank them.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += multiLine ? "&<hr>" : " ";
        } else {
            out.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
        }
    }
    return out;
}

KeySection NewQuestion() {
    KeySection question(KeyScope::Question);
    question.Set("Form", "1");
    question.Set("CorNo", "1");
    question.Set("AllW", "2");
    question.Set("B1", "1");
    question.Set("B2", "1");
    return question;
}

void ShowAnswerRows(KeySection& question) {
    int32_t answers = 2;
    ParseInteger(question.Effective("AllW"), answers);
    // Only the low byte counts: 258 shows two rows, and -1 becomes 255 and shows all five.
    answers &= 0xFF;
    for (int k = 1; k <= 5; ++k) {
        const std::string row = "B" + std::to_string(k);
        if (k <= answers)
            question.Set(row, "1");
        else if (question.Effective(row) != "0")
            question.Set(row, "0");
    }
}

ExamDocument::ExamDocument() {
    Setup.Set("Version", "1.1");
    // Typing the name in: a list-only registration locks everyone out until an examinee list exists.
    Setup.Set("Spisok", "0");
    Questions.push_back(NewQuestion());
}

ExamDocument ExamDocument::FromText(std::string_view cp1251) {
    const TextLines text{cp1251};
    // Blocks: the preamble, then one per line that starts with "[" (a header or a line that only ends
    // the section before it).
    std::vector<std::vector<std::string>> blocks(1);
    for (const std::string_view line : text) {
        if (!line.empty() && line.front() == '[')
            blocks.emplace_back();
        blocks.back().emplace_back(line);
    }

    ExamDocument document;
    document.Setup = KeySection(KeyScope::Setup);
    // The default constructor puts in a starter question, which must go before the questions read
    // from the text are added.
    document.Questions.clear();
    document.Preamble = std::move(blocks.front());

    std::set<std::string> seenSections; // folded names: only a section's first occurrence is read
    std::map<int, std::vector<std::string>> questionLines;
    for (size_t b = 1; b < blocks.size(); ++b) {
        std::vector<std::string>& block = blocks[b];
        const std::string& header = block.front();
        if (!IsHeader(header)) {
            document.OtherSections.push_back(std::move(block));
            continue;
        }
        const std::string name = header.substr(1, header.size() - 2);
        const bool first = seenSections.insert(FoldedCopy(name)).second;
        const std::vector<std::string> body(block.begin() + 1, block.end());
        const int number = QuestionNumberOf(name);
        if (EqualsNoCase(name, "Setup")) {
            if (first)
                ReadSection(body, document.Setup);
        } else if (const ExamKey* font = FindExamKey(KeyScope::FontSection, name)) {
            // Stored under the table's name, not the author's spelling, because Text looks fonts
            // up by that name.
            if (first)
                ReadSection(body, document.Fonts.emplace(font->Name, KeySection(KeyScope::FontKey)).first->second);
        } else if (number >= 0) {
            if (first)
                questionLines.emplace(number, body);
        } else {
            document.OtherSections.push_back(std::move(block));
        }
    }

    int32_t lastQuestion = 1;
    ParseInteger(document.Setup.Effective("AllZ"), lastQuestion);
    // AllZ is the number of the last question, counted from 0: a value of 3 gives V0 to V3, four
    // questions, and a negative one still gives V0.
    lastQuestion = std::clamp(lastQuestion, 0, MaxLastQuestion);
    document.Setup.Set("AllZ", std::nullopt);
    for (int n = 0; n <= lastQuestion; ++n) {
        KeySection question(KeyScope::Question);
        // A number without a section still gets an empty question, so the index in Questions stays
        // equal to the question number.
        if (const auto it = questionLines.find(n); it != questionLines.end())
            ReadSection(it->second, question);
        document.Questions.push_back(std::move(question));
    }
    // Sections of questions past the last one are never shown; they stay as the author wrote them.
    for (auto& [number, lines] : questionLines) {
        if (number <= lastQuestion)
            continue;
        // The header is rebuilt from the number, so "[v7]" comes back as "[V7]".
        std::vector<std::string> block{"[V" + std::to_string(number) + "]"};
        block.insert(block.end(), lines.begin(), lines.end());
        document.OtherSections.push_back(std::move(block));
    }
    return document;
}

std::string ExamDocument::Text(std::vector<DocumentLine>* lines) const {
    TextLines out;
    if (lines)
        lines->clear();
    for (const std::string& line : Preamble) {
        out.Append(line);
        if (lines)
            lines->emplace_back();
    }
    // The cast comes before the subtraction, as an unsigned size of 0 minus 1 would wrap; an empty
    // list gives 0.
    const int lastQuestion = std::max(0, static_cast<int>(Questions.size()) - 1);
    WriteSection(Setup, "Setup", {DocumentLine::Place::Setup, -1, {}}, out, lines, std::to_string(lastQuestion));
    for (const ExamKey& key : ExamKeys()) {
        if (key.Scope != KeyScope::FontSection)
            continue;
        if (const auto it = Fonts.find(key.Name); it != Fonts.end())
            WriteSection(it->second, key.Name, {DocumentLine::Place::FontSection, -1, key.Name}, out, lines);
    }
    for (size_t n = 0; n < Questions.size(); ++n)
        WriteSection(Questions[n], "V" + std::to_string(n), {DocumentLine::Place::Question, static_cast<int>(n), {}},
                     out, lines);
    // These go last, so a section generated above comes before any kept one of the same name, and
    // FromText reads the first.
    for (const std::vector<std::string>& section : OtherSections) {
        for (const std::string& line : section) {
            out.Append(line);
            if (lines)
                lines->emplace_back();
        }
    }
    return out.Text();
}

// The pointer refers to bytes the document holds, so it shouldn't be kept across a SetPicture of
// the same name. Null means no such picture.
const std::string* ExamDocument::Picture(std::string_view name) const {
    for (const auto& [pictureName, bytes] : pictures)
        if (EqualsNoCase(pictureName, name))
            return bytes.get();
    return nullptr;
}

void ExamDocument::SetPicture(const std::string& name, std::string bytes) {
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    for (auto& [pictureName, held] : pictures) {
        if (EqualsNoCase(pictureName, name)) {
            // The name keeps the spelling it was first added with; only the bytes change.
            held = std::move(shared);
            return;
        }
    }
    pictures.emplace_back(name, std::move(shared));
}

// With "map.png" taken it tries "map-2.png", then "map-3.png". The number goes before the last
// dot, so the extension is kept.
std::string ExamDocument::FreePictureName(std::string_view fileName) const {
    const std::string name = PictureFileName(fileName);
    if (!Picture(name))
        return name;
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    for (int n = 2;; ++n) {
        std::string candidate = stem + "-" + std::to_string(n) + extension;
        if (!Picture(candidate))
            return candidate;
    }
}

// Takes the names from the text as it would be written now, so held pictures that the exam doesn't
// mention are left out, and so are mentioned ones that aren't held.
std::vector<std::pair<std::string, std::string>> ExamDocument::NamedPictures() const {
    std::vector<std::pair<std::string, std::string>> named;
    for (const std::string& name : ExamPictureNames(TextLines(Text())))
        if (const std::string* bytes = Picture(name))
            named.emplace_back(name, *bytes);
    return named;
}

bool ExamDocument::operator==(const ExamDocument& other) const {
    if (!(Setup == other.Setup && Fonts == other.Fonts && Questions == other.Questions && Preamble == other.Preamble &&
          OtherSections == other.OtherSections && pictures.size() == other.pictures.size()))
        return false;
    // Compares bytes, not pointers, so separately loaded equal pictures match. Names must match
    // exactly here, and in the same order.
    for (size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i].first != other.pictures[i].first || *pictures[i].second != *other.pictures[i].second)
            return false;
    return true;
}

} // namespace kavro
