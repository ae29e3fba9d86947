// scramble, unscramble, manager and text: the singly scrambled files of the system.

#include "Commands.h"
#include "ExamCheck.h"
#include "PackTool.h"

#include "files/Codec.h"
#include "files/ExamFiles.h"
#include "files/ExamSource.h"
#include "files/Keys.h"
#include "files/StreamContainer.h"
#include "files/TextLines.h"
#include "texts/Cp1251.h"
#include "texts/Trim.h"
#include "util/Fields.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <optional>

namespace kavro::pack {
namespace {

constexpr int ManagerFieldCount = 7;

std::string Scrambled(const std::string& plain, KeyRole role) {
    MemoryStream scrambled;
    ScrambleStream(MemoryStream(plain), scrambled, KeyOf(role));
    return scrambled.Data();
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

// Field `index` of an "@" record replaced by *** when not empty; the other fields stay byte for byte.
std::string MaskField(std::string_view line, int index) {
    std::string out;
    int field = 0;
    bool masked = false;
    for (char c : line) {
        if (c == '@') {
            ++field;
            out.push_back(c);
        } else if (field == index) {
            if (!masked)
                out += "***";
            masked = true;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The line with its secret field hidden: passwords in a plain dump end up in terminals, scroll-back
// and pasted bug reports.
std::string MaskSecret(std::string_view line, KeyRole role) {
    if (role == KeyRole::Register)
        return MaskField(line, 1);
    if (role == KeyRole::Manager)
        return MaskField(line, 3);
    if (role == KeyRole::Exam) {
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos && equals + 1 < line.size() &&
            EqualsNoCase(line.substr(0, equals), "PaswDbNet"))
            return std::string(line.substr(0, equals + 1)) + "***";
    }
    return std::string(line);
}

// Standard output in UTF-8, converted a piece at a time, so that printing a file of gigabytes costs no
// second copy of it. A CR LF is never cut between two pieces: each is one line end.
class Utf8Printer {
public:
    ~Utf8Printer() { Flush(); }
    void Add(std::string_view cp1251) {
        if (cp1251.empty())
            return;
        pending += cp1251;
        last = cp1251.back();
        if (pending.size() >= PieceSize && pending.back() != '\r')
            Flush();
    }
    /// Ends the output with a line feed unless it is empty or has one.
    void Finish() {
        if (last && *last != '\n' && *last != '\r')
            pending.push_back('\n');
        Flush();
    }

    static constexpr size_t PieceSize = 1 << 20;

private:
    void Flush() {
        const std::string utf8 = Cp1251ToUtf8(pending);
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        std::fflush(stdout);
        pending.clear();
    }
    std::string pending;
    std::optional<char> last;
};

// The text's lines, as the program splits them, with their secrets hidden and CR LF between them.
void PrintMasked(std::string_view plain, KeyRole role, Utf8Printer& out) {
    plain = plain.substr(0, plain.find('\0'));
    size_t start = 0;
    bool firstLine = true;
    while (start < plain.size()) {
        const size_t end = std::min(plain.find_first_of("\r\n", start), plain.size());
        if (!firstLine)
            out.Add("\r\n");
        firstLine = false;
        out.Add(MaskSecret(plain.substr(start, end - start), role));
        if (end == plain.size())
            break;
        start = end + (plain[end] == '\r' && end + 1 < plain.size() && plain[end + 1] == '\n' ? 2 : 1);
    }
}

void PrintPlain(std::string_view plain, Utf8Printer& out) {
    for (size_t at = 0; at < plain.size(); at += Utf8Printer::PieceSize)
        out.Add(plain.substr(at, Utf8Printer::PieceSize));
}

// Gives the memory of a text back at once.
void Release(std::string& text) {
    std::string().swap(text);
}

} // namespace

int RunScramble(const QStringList& args) {
    const Arguments a = ParseArguments(args, {{"force"}, {"pictures"}}, 2);
    const std::string text = ReadSourceText(a.Positional[0]);
    if (text.empty())
        throw Failure(Display(a.Positional[0]) + " is empty");
    // The pictures of a question file are found beside it when it runs: by default beside the source.
    const std::vector<CheckMessage> messages =
        CheckBeforeWriting(a.Positional[0], ReadInput(a.Positional[0]),
                           a.Value("pictures", QFileInfo(a.Positional[0]).absolutePath()), a.Has("force"), true);
    // A workstation looks for the pictures of a question file beside it: those found elsewhere (in
    // --pictures DIR, at an absolute path of this computer) are copied there, as the editor saves them.
    const QDir outputDir = QFileInfo(a.Positional[1]).absoluteDir();
    std::vector<std::pair<QString, std::string>> copies;
    for (const std::string& name : ExamPictureNames(TextLines(text))) {
        const QString found = FindAuthorPicture(a.Value("pictures", QFileInfo(a.Positional[0]).absolutePath()), name);
        const QString there = FindAuthorPicture(outputDir.path(), name);
        const bool besideOutput = !there.isEmpty() && QFileInfo(there).absoluteDir() == outputDir;
        if (!found.isEmpty() && !besideOutput && !EntryFileName(name).empty())
            copies.emplace_back(outputDir.filePath(FromCp1251(EntryFileName(name))), ReadInput(found));
    }
    WriteOutput(a.Positional[1], Scrambled(text, KeyRole::Exam), {a.Positional[0]});
    for (const auto& [beside, bytes] : copies)
        WriteOutput(beside, bytes, {a.Positional[0], a.Positional[1]});
    PrintCheckMessages(stderr, a.Positional[0], messages);
    return 0;
}

int RunUnscramble(const QStringList& args) {
    const Arguments a = ParseArguments(args, {{"raw"}, {}}, 2);
    const std::string plain = UnscrambleBytes(ReadInput(a.Positional[0]), ExamFileKey(), PlainExamMarker);
    if (TextLines(plain).FindHeader("Setup") < 0)
        std::fprintf(stderr, "kavro-pack: warning: no [Setup] section in the result; was the file written with "
                             "another exam key?\n");
    WriteOutput(a.Positional[1], a.Has("raw") ? plain : Cp1251ToUtf8(plain), {a.Positional[0]});
    return 0;
}

int RunManager(const QStringList& args) {
    const Arguments a = ParseArguments(args, {}, 2);
    const QString list = a.Positional[0];
    const TextLines lines(ReadSourceText(list));
    std::vector<std::string> entries;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string_view line = lines[i];
        if (TrimBlanks(line).empty())
            continue;
        const std::string where = Display(list) + ": line " + std::to_string(i + 1) + ": ";
        std::array<std::string, ManagerFieldCount> fields;
        if (SplitFields(line, '@', fields) >= ManagerFieldCount)
            throw Failure(where + "more than " + std::to_string(ManagerFieldCount) + " \"@\"-separated fields");
        if (TrimBlanks(fields[0]).empty())
            throw Failure(where + "the subject caption (field 1) is empty");
        if (TrimBlanks(fields[1]).empty())
            throw Failure(where + "the exam path (field 2) is empty");
        entries.emplace_back(line);
    }
    if (entries.empty())
        throw Failure(Display(list) + " holds no subjects");
    WriteOutput(a.Positional[1], Scrambled(Joined(entries), KeyRole::Manager), {list});
    return 0;
}

int RunText(const QStringList& args) {
    const Arguments a = ParseArguments(args, {{"show-secrets"}, {"key-role"}}, 1);
    const QString file = a.Positional[0];
    const QFileInfo info(file);
    const QString suffix = info.suffix().toLower();
    // Journals are plain text: any key would only turn them into noise.
    if (suffix == QLatin1String("fqj"))
        throw Failure(Display(file) + " is a journal: plain Windows-1251 text, not scrambled; kavro-pack journal " +
                      Display(info.absolutePath()) + " prints its runs");
    const bool container = suffix == QLatin1String("ukv");

    KeyRole role = KeyRole::Exam;
    if (a.Values.count("key-role"))
        role = ParseKeyRole(a.Value("key-role"));
    else if (container || suffix == QLatin1String("fkv"))
        role = KeyRole::Exam;
    else if (suffix == QLatin1String("fqm"))
        role = KeyRole::Manager;
    else if (suffix == QLatin1String("pwl"))
        role = KeyRole::Register;
    else if (suffix == QLatin1String("fqr"))
        role = KeyRole::Report;
    else
        throw UsageError("cannot tell the key of " + Display(file) + " from its extension; use --key-role");

    try {
        std::string stored = ReadInput(file);
        std::string plain;
        if (container) {
            StreamContainer streams;
            LoadUniformExam(stored, KeyOf(role), streams);
            Release(stored);
            if (!HasExamText(streams))
                throw Failure(Display(file) + " holds no exam text (entry " + std::string(ExamTextEntry) + ")");
            plain = UniformExamText(streams);
        } else {
            plain = UnscrambleBytes(stored, KeyOf(role), role == KeyRole::Exam ? PlainExamMarker : "");
            Release(stored);
        }
        Utf8Printer out;
        if (a.Has("show-secrets"))
            PrintPlain(plain, out);
        else
            PrintMasked(plain, role, out);
        out.Finish();
    } catch (const std::bad_alloc&) {
        throw Failure(Display(file) + " is too large to be read into memory (" + std::to_string(info.size()) +
                      " bytes)");
    }
    return 0;
}

} // namespace kavro::pack
