#include "exam/ExamChecker.h"

#include "files/ExamKeys.h"
#include "files/ExamSource.h"
#include "files/Limits.h"
#include "texts/Cp1251.h"
#include "texts/Trim.h"
#include "util/KavroError.h"
#include "util/ShortDates.h"

#include <QString>
#include <algorithm>
#include <map>
#include <set>

namespace kavro {

namespace {

constexpr int LastQuestionLimit = 1023;
constexpr size_t LongestNoName = 4; // a picture name of 4 characters or fewer names no picture

struct KeyLine {
    std::string Key;
    std::string Value;
    int Line = 0;
};

struct Section {
    std::string Name;
    int Line = 0; // of the header
    std::vector<KeyLine> Keys;
};

std::string Quote(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string N(long long value) {
    return std::to_string(value);
}

class Checker {
public:
    Checker(const TextLines& text, const ExamCheckSources& sources) : text(text), sources(sources) {}

    std::vector<CheckMessage> Run() {
        ReadStructure();
        const Section* setupSection = Find("Setup");
        if (!setupSection) {
            Error(1, "no [Setup] section: the program refuses the exam (\"I can not read section of "
                     "initialization.\")");
            return Done();
        }
        setup = setupSection;
        FindSection(text, setupLines, "Setup");
        CheckSections();
        CheckSetup();
        CheckQuestions();
        return Done();
    }

private:
    void Error(int line, std::string message) { messages.push_back({true, line, std::move(message)}); }
    void Warning(int line, std::string message) { messages.push_back({false, line, std::move(message)}); }

    std::vector<CheckMessage> Done() {
        std::stable_sort(messages.begin(), messages.end(),
                         [](const CheckMessage& a, const CheckMessage& b) { return a.Line < b.Line; });
        return std::move(messages);
    }

    void ReadStructure() {
        Section* current = nullptr;
        for (int i = 0; i < text.Count(); ++i) {
            const std::string_view line = text[i];
            const int number = i + 1;
            if (!line.empty() && line[0] == '[') {
                current = nullptr;
                if (line.size() >= 2 && line.back() == ']') {
                    sections.push_back({std::string(line.substr(1, line.size() - 2)), number, {}});
                    current = &sections.back();
                } else {
                    Warning(number, "this line starts with \"[\" but is no section header (" +
                                        std::string("nothing may follow the \"]\"): it ends the section before it, "
                                                    "and the lines after it belong to no section"));
                }
                continue;
            }
            if (TrimBlanks(line).empty())
                continue;
            const size_t equals = line.find('=');
            if (!current) {
                Warning(number, "this line belongs to no section: the program ignores it");
            } else if (equals == std::string::npos) {
                Warning(number, "this line in [" + current->Name + "] is no key=value line: the program ignores it");
            } else {
                current->Keys.push_back(
                    {std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)), number});
            }
        }
    }

    const Section* Find(std::string_view name) const {
        for (const Section& s : sections)
            if (EqualsNoCase(s.Name, name))
                return &s;
        return nullptr;
    }

    // Line of the first `key` line in `section`, or the section's header.
    int LineOf(const Section& section, std::string_view key) const {
        for (const KeyLine& k : section.Keys)
            if (EqualsNoCase(k.Key, key))
                return k.Line;
        return section.Line;
    }

    bool Written(const Section& section, std::string_view key) const {
        for (const KeyLine& k : section.Keys)
            if (EqualsNoCase(k.Key, key))
                return !k.Value.empty();
        return false;
    }

    static bool IsQuestionName(std::string_view name, int& number) {
        if (name.size() < 2 || (name[0] != 'V' && name[0] != 'v'))
            return false;
        const std::string_view digits = name.substr(1);
        if (digits.size() > 5 || (digits.size() > 1 && digits[0] == '0'))
            return false;
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        number = std::stoi(std::string(digits));
        return true;
    }

    static bool IsLanguageName(std::string_view name) {
        return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    std::vector<std::string> KnownNames(KeyScope scope) const {
        std::vector<std::string> names;
        for (const ExamKey& key : ExamKeys())
            if (key.Scope == scope)
                names.emplace_back(key.Name);
        return names;
    }

    void CheckSections() {
        std::map<std::string, int> first;
        std::vector<std::string> sectionNames{"Setup"};
        for (const std::string& name : KnownNames(KeyScope::FontSection))
            sectionNames.push_back(name);
        for (const Section& s : sections) {
            const auto [at, inserted] = first.emplace(FoldedCopy(s.Name), s.Line);
            if (!inserted) {
                Error(s.Line, "section [" + s.Name + "] appears again (first at line " + N(at->second) +
                                  "): the program reads only the first, so everything in this one is ignored");
                continue;
            }
            int number = 0;
            if (EqualsNoCase(s.Name, "Setup")) {
                CheckKeys(s, KeyScope::Setup);
            } else if (FindExamKey(KeyScope::FontSection, s.Name)) {
                CheckKeys(s, KeyScope::FontKey);
            } else if (IsQuestionName(s.Name, number)) {
                CheckKeys(s, KeyScope::Question);
            } else if (IsLanguageName(s.Name)) {
                // Interface texts of one language: read only with UniLang=1 (checked with [Setup]).
            } else {
                const std::string nearest = NearestName(s.Name, sectionNames);
                Warning(s.Line, "section [" + s.Name + "] is not read by the program" +
                                    (nearest.empty() ? std::string() : " (did you mean [" + nearest + "]?)") +
                                    (s.Name.size() > 1 && (s.Name[0] == 'V' || s.Name[0] == 'v')
                                         ? ": questions are [V0], [V1]... without leading zeros or blanks"
                                         : ""));
            }
        }
    }

    void CheckKeys(const Section& section, KeyScope scope) {
        std::map<std::string, const KeyLine*> seen;
        for (const KeyLine& line : section.Keys) {
            const ExamKey* key = FindExamKey(scope, line.Key);
            if (!key) {
                UnknownKey(section, line, scope);
                continue;
            }
            const auto [at, inserted] = seen.emplace(FoldedCopy(line.Key), &line);
            if (!inserted) {
                const std::string where = line.Key + " appears again in [" + section.Name + "] (first at line " +
                                          N(at->second->Line) + "): only the first counts";
                if (at->second->Value == line.Value)
                    Warning(line.Line, where);
                else
                    Error(line.Line, where + ", so " + Quote(line.Value) + " is ignored");
                continue;
            }
            CheckValue(*key, line, scope == KeyScope::Setup ? std::string() : "[" + section.Name + "] ");
        }
    }

    void UnknownKey(const Section& section, const KeyLine& line, KeyScope scope) {
        const std::vector<std::string> names = KnownNames(scope);
        const std::string_view trimmed = TrimBlanks(line.Key);
        if (trimmed != line.Key && FindExamKey(scope, trimmed)) {
            Error(line.Line, "key " + Quote(line.Key) + " in [" + section.Name + "] has blanks around it: they are " +
                                 "part of the key, so the line is ignored and " + std::string(trimmed) +
                                 " keeps its default; write " + std::string(trimmed) + "=" +
                                 std::string(TrimBlanks(line.Value)));
            return;
        }
        const std::string nearest = NearestName(line.Key, names);
        std::string message = "unknown key " + Quote(line.Key) + " in [" + section.Name + "]";
        if (!nearest.empty()) {
            const ExamKey* meant = FindExamKey(scope, nearest);
            message += " (did you mean " + nearest + "?): the line is ignored and " + nearest + " keeps its default";
            if (meant && meant->Default[0] != '\0')
                message += std::string(" ") + meant->Default;
        } else {
            message += ": the program never reads it";
        }
        Error(line.Line, message);
    }

    void CheckValue(const ExamKey& key, const KeyLine& line, const std::string& where) {
        const std::string& value = line.Value;
        const std::string name = where + key.Name;
        const std::string def = key.Default[0] ? key.Default : "empty";
        if (value.empty()) {
            if (key.Type == KeyType::Flag || key.Type == KeyType::Integer)
                Warning(line.Line, name + " has no value: the default " + def + " is used");
            return;
        }
        int32_t number = 0;
        switch (key.Type) {
        case KeyType::Flag:
            if (!ParseInteger(value, number))
                Error(line.Line, name + "=" + value + " is not a flag (0 or 1): the default " + def + " is used");
            else if (number != 0 && number != 1)
                Warning(line.Line, name + "=" + value + " reads as " + ((number & 0xFF) != 0 ? "1" : "0") +
                                       " (only its low 8 bits count); write 0 or 1");
            break;
        case KeyType::Integer:
        case KeyType::Colour:
            if (!ParseInteger(value, number)) {
                Error(line.Line, name + "=" + value + " is not an integer: the default " + def +
                                     " is used (blanks after the number count as garbage)");
            } else if (key.HasRange() && (number < key.Min || number > key.Max) && !CheckedElsewhere(key)) {
                Error(line.Line, name + "=" + value + " lies outside " + N(key.Min) + ".." + N(key.Max) + ": " +
                                     OutOfRangeEffect(key));
            }
            break;
        case KeyType::Real: {
            bool ok = false;
            QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())).toDouble(&ok);
            if (!ok)
                Warning(line.Line, name + "=" + value + " is not a number: " + def + " is used");
            break;
        }
        case KeyType::Font:
            try {
                FontSpec font;
                FontFromText(value, font);
            } catch (const KavroError& e) {
                Error(line.Line, name + "=" + value + ": " + e.what() +
                                     ": the exam stops loading with this error (fields: name,style,charset,colour,"
                                     "pitch,size)");
            }
            break;
        default:
            break;
        }
    }

    static bool CheckedElsewhere(const ExamKey& key) {
        const std::string_view name = key.Name;
        return name == "CorNo" || name == "AllW" || name == "AllZ";
    }

    static std::string OutOfRangeEffect(const ExamKey& key) {
        const std::string_view name = key.Name;
        if (name == "Form")
            return "no such layout, the question shows text answers (0 or 1 text answers, 2 picture answers, 3 a "
                   "picture question)";
        if (name.starts_with("PO"))
            return "a percentage is 0..100 (the program keeps only the low 8 bits of the value)";
        if (name == "AT")
            return "the answer time is in seconds, 0 for none";
        return "the program may not do what you mean";
    }

    // --- [Setup] as a whole -------------------------------------------------------------------------

    bool SetupFlag(const char* name) const { return ReadKeyFlag(setupLines, KeyScope::Setup, name); }
    int32_t SetupInteger(const char* name) const { return ReadKeyInteger(setupLines, KeyScope::Setup, name); }
    std::string SetupText(const char* name) const { return ReadKeyString(setupLines, KeyScope::Setup, name); }
    int SetupLine(const char* name) const { return LineOf(*setup, name); }

    void CheckSetup() {
        lastQuestion = SetupInteger("AllZ");
        if (lastQuestion < 0 || lastQuestion > LastQuestionLimit) {
            Error(SetupLine("AllZ"), "AllZ=" + N(lastQuestion) + " lies outside 0.." + N(LastQuestionLimit) +
                                         ": the program holds at most 1024 questions");
            lastQuestion = std::clamp(lastQuestion, -1, LastQuestionLimit);
        }
        timeLimited = SetupFlag("YTime");
        CheckGrades();
        CheckRegistration();
        CheckServers();
        CheckExpiry();
        CheckDontKnow();
        CheckShare();
        if (SetupFlag("UniLang")) {
            const std::string language = N(std::max(0, SetupInteger("Language")));
            if (!Find(language))
                Warning(SetupLine("UniLang"), "UniLang=1 reads the interface texts from the section [" + language +
                                                  "] of the exam, which is missing: the built-in texts are used");
        }
        const std::string title = SetupText("PathGraph");
        if (Written(*setup, "PathGraph"))
            CheckPicture(title, SetupLine("PathGraph"), "PathGraph");
    }

    void CheckGrades() {
        if ((SetupInteger("TipOc") & 0xFF) != 0)
            return;
        const int po5 = SetupInteger("PO5") & 0xFF;
        const int po4 = SetupInteger("PO4") & 0xFF;
        const int po3 = SetupInteger("PO3") & 0xFF;
        const std::string values = "PO5=" + N(po5) + ", PO4=" + N(po4) + ", PO3=" + N(po3);
        int line = setup->Line;
        for (const char* key : {"PO5", "PO4", "PO3"})
            if (Written(*setup, key)) {
                line = SetupLine(key);
                break;
            }
        if (po5 < po4 || po4 < po3)
            Error(line, "grade thresholds out of order (" + values + "): the grades are tried from 5 down, so " +
                            (po5 < po4 ? "grade 4 can never be given" : "grade 3 can never be given") +
                            "; write PO5 > PO4 > PO3");
        else if (po5 == po4 || po4 == po3)
            Warning(line, "two grade thresholds are equal (" + values + "): " + (po5 == po4 ? "grade 4" : "grade 3") +
                              " can never be given");
    }

    void CheckRegistration() {
        const bool journals = SetupFlag("SaveJuornal");
        if (!journals) {
            if (SetupFlag("YesPassword"))
                Warning(SetupLine("YesPassword"), "YesPassword=1 has no effect with SaveJuornal=0: without journals "
                                                  "there is no registration page, so no password is asked");
            return;
        }
        if (SetupFlag("Spisok")) {
            const bool written = Written(*setup, "Spisok");
            Warning(SetupLine("Spisok"),
                    std::string("registration is list-only (Spisok=1") + (written ? "" : ", the default when missing") +
                        "): examinees can only choose their group and name from JSpisok.fqj in the journal "
                        "directory, which the administrator must fill beforehand (the program creates it empty); "
                        "with an empty list every examinee is locked out. Write Spisok=0 to let examinees type "
                        "their group and name");
        }
    }

    void CheckServers() {
        const bool journals = SetupFlag("SaveJuornal");
        for (int i = 1; i <= 3; ++i) {
            const std::string enable = "InfIP" + N(i);
            const std::string addressKey = "IP" + N(i);
            const bool enabled = ReadKeyFlag(setupLines, KeyScope::Setup, enable);
            const std::string address = ReadKeyString(setupLines, KeyScope::Setup, addressKey);
            const int line = LineOf(*setup, addressKey);
            if (enabled && address.empty()) {
                Error(LineOf(*setup, enable),
                      enable + "=1 but " + addressKey + " is empty: server " + N(i) + " is never reached");
            } else if (!address.empty() && !IsDottedIPv4(address)) {
                const std::string message = addressKey + "=" + address +
                                            " is not a dotted IPv4 address (such as 192.168.0.10): host names are "
                                            "not looked up, so server " +
                                            N(i) + " is never reached";
                if (enabled)
                    Error(line, message);
                else
                    Warning(line, message + " (and " + enable + "=0 leaves it off anyway)");
            }
            if (enabled && !journals)
                Warning(LineOf(*setup, enable), enable +
                                                    "=1 with SaveJuornal=0: a run is announced to the servers "
                                                    "from its registration page, which needs journals, so server " +
                                                    N(i) + " hears nothing");
        }
    }

    void CheckExpiry() {
        const bool enabled = SetupFlag("TrueLimDate");
        const std::string date = SetupText("LimDate");
        const int line = SetupLine("LimDate");
        if (!enabled) {
            if (!date.empty())
                Warning(line, "LimDate is not enforced: TrueLimDate is 0");
            return;
        }
        if (date.size() <= 4) {
            Warning(date.empty() ? SetupLine("TrueLimDate") : line,
                    "TrueLimDate=1 but LimDate " +
                        (date.empty() ? std::string("is missing") : "=" + date + " is too short") +
                        " (5 characters or more, day/month/year): the exam never expires");
            return;
        }
        QDate last;
        try {
            last = ParseShortDate(date);
        } catch (const KavroError& e) {
            Error(line, "LimDate=" + date + " cannot be read as day/month/year (" + e.what() +
                            "): the exam fails to open with this error");
            return;
        }
        if (CompareDates(4, last, sources.Today))
            Error(line, "LimDate=" + date + " has passed: the program refuses the exam" +
                            (SetupFlag("LimDel") ? " and deletes its file (LimDel=1)" : std::string()));
    }

    void CheckDontKnow() {
        static const char* const keys[] = {"RNotKnow1", "RNotKnow2",    "NotKnowPlus",  "NotKnowLimit",
                                           "RNotKnow3", "NotKnowPlus3", "NotKnowLimit3"};
        if (!SetupFlag("BolNotKnow")) {
            for (const char* key : keys)
                if (Written(*setup, key)) {
                    Warning(SetupLine(key), std::string(key) + " is ignored: BolNotKnow=0 offers no don't-know "
                                                               "answer");
                    break;
                }
            return;
        }
        if (SetupFlag("RNotKnow1")) {
            for (const char* key : {"RNotKnow2", "RNotKnow3"})
                if (ReadKeyFlag(setupLines, KeyScope::Setup, key))
                    Warning(SetupLine(key), std::string(key) + "=1 has no effect while RNotKnow1=1" +
                                                (Written(*setup, "RNotKnow1") ? "" : " (its default)") +
                                                ": don't-know answers add nothing; write RNotKnow1=0");
        }
    }

    void CheckShare() {
        static const char* const keys[] = {"PathDbNet", "LoginDbNet", "PaswDbNet", "DbNetLocal", "DbNet_1"};
        if (!SetupFlag("DbNet")) {
            for (const char* key : keys)
                if (Written(*setup, key)) {
                    Warning(SetupLine(key), std::string(key) + " is ignored: DbNet=0 keeps the journals in the "
                                                               "program's directory");
                    break;
                }
            return;
        }
        const std::string path = SetupText("PathDbNet");
        const std::string fallback = SetupFlag("DbNetLocal") ? "the journals fall back to the program's directory"
                                                             : "the program ends (DbNetLocal=0)";
        if (!Written(*setup, "PathDbNet") || path == "\\\\")
            Error(SetupLine(Written(*setup, "PathDbNet") ? "PathDbNet" : "DbNet"),
                  "DbNet=1 but PathDbNet names no directory: " + fallback);
        else if (!path.starts_with("\\\\") && !path.starts_with("/"))
            Warning(SetupLine("PathDbNet"), "PathDbNet=" + path +
                                                " is neither a UNC path (\\\\server\\share\\dir) "
                                                "nor an absolute directory: if it cannot be reached, " +
                                                fallback);
    }

    // --- questions --------------------------------------------------------------------------------

    void CheckQuestions() {
        if (lastQuestion < 0)
            return;
        std::vector<int> missing;
        for (int q = 0; q <= lastQuestion; ++q)
            if (!Find("V" + N(q)))
                missing.push_back(q);
        const int allZLine = SetupLine("AllZ");
        const std::string allZ = "AllZ=" + N(lastQuestion) + (Written(*setup, "AllZ") ? "" : " (the default)");
        // Consecutive missing questions are reported as one range.
        for (size_t i = 0; i < missing.size();) {
            size_t j = i;
            while (j + 1 < missing.size() && missing[j + 1] == missing[j] + 1)
                ++j;
            const std::string which =
                i == j ? "[V" + N(missing[i]) + "] is" : "[V" + N(missing[i]) + "]..[V" + N(missing[j]) + "] are";
            Error(allZLine, allZ + " asks " + N(lastQuestion + 1) + " questions [V0]..[V" + N(lastQuestion) +
                                "], but " + which + " missing: shown as an empty page with two empty answers " +
                                "(AllZ is the number of the last question, the count minus one)");
            i = j + 1;
        }
        for (const Section& s : sections) {
            int number = 0;
            if (!IsQuestionName(s.Name, number) || Find(s.Name) != &s)
                continue;
            if (number > lastQuestion)
                Error(s.Line, "[" + s.Name + "] lies beyond " + allZ +
                                  ": it is never asked (AllZ is the number of "
                                  "the last question, the count minus one)");
            else
                CheckQuestion(s);
        }
    }

    void CheckQuestion(const Section& s) {
        TextLines lines;
        FindSection(text, lines, s.Name);
        auto integer = [&](const char* key) { return ReadKeyInteger(lines, KeyScope::Question, key); };
        auto flag = [&](const std::string& key) { return ReadKeyFlag(lines, KeyScope::Question, key); };
        auto string = [&](const std::string& key) { return ReadKeyString(lines, KeyScope::Question, key); };
        const std::string q = "[" + s.Name + "] ";

        const int form = integer("Form");
        const int layout = form == 2 || form == 3 ? form : 1;
        const int rows = layout == 1 ? 5 : 4;
        const int allW = integer("AllW") & 0xFF;
        const int corNo = integer("CorNo");
        const bool shuffled = flag("AR");
        const int allWLine = LineOf(s, "AllW");

        if (string("Vopros").empty())
            Warning(s.Line, q + "has no question text (Vopros)");
        if (allW < 1 || allW > rows) {
            Error(allWLine, q + "AllW=" + N(allW) + ": this layout has 1.." + N(rows) +
                                " answers; the answers are sized and shuffled by AllW, so the page comes out wrong");
        }
        const int answers = std::clamp(allW, 1, rows);
        if (corNo < 1 || corNo > answers)
            Error(LineOf(s, "CorNo"), q + "CorNo=" + N(corNo) + " names no answer among the " + N(answers) +
                                          " present (AllW=" + N(allW) +
                                          "; CorNo counts from 1 in file order, S1 is "
                                          "1): every answer is scored wrong");

        for (int k = 1; k <= rows; ++k) {
            const std::string b = "B" + N(k);
            const bool shown = flag(b);
            const std::string answer = string("S" + N(k));
            const std::string picture = k <= 4 ? string("P" + N(k)) : std::string();
            if (k <= answers && !shown) {
                const std::string message =
                    q + b + "=0 hides row " + N(k) + ", one of the AllW=" + N(allW) + " answers";
                if (shuffled)
                    Error(LineOf(s, b.c_str()), message + ": with AR=1 any answer, the right one too, may land there");
                else if (k == corNo)
                    Error(LineOf(s, b.c_str()), message + ": it holds the right answer (CorNo=" + N(corNo) + ")");
                else
                    Warning(LineOf(s, b.c_str()), message);
            } else if (k > answers && shown) {
                Warning(LineOf(s, b.c_str()), q + "row " + N(k) + " is shown (" + b + "=1) but AllW=" + N(allW) +
                                                  ": it is not shuffled and the rows are sized for " + N(answers) +
                                                  " answers");
            }
            if (!shown)
                continue;
            if (answer.empty() && (layout != 2 || picture.size() <= LongestNoName))
                Warning(LineOf(s, ("S" + N(k)).c_str()),
                        q + "answer " + N(k) + " is shown with no text (S" + N(k) + " is empty)");
        }
        if (layout != 1 && Written(s, "S5"))
            Warning(LineOf(s, "S5"), q + "S5 is not shown on a picture layout (Form=" + N(form) + ")");

        for (int k = 1; k <= 4; ++k) {
            const std::string key = "P" + N(k);
            if (!Written(s, key))
                continue;
            const int line = LineOf(s, key);
            const bool used = layout == 2 ? flag("B" + N(k)) : layout == 3 && k == 1;
            if (!used) {
                Warning(line, q + key + " is not shown: " +
                                  (layout == 1   ? std::string("text answers (Form=") + N(form) + ") show no pictures"
                                   : layout == 3 ? std::string("a picture question shows only P1")
                                                 : "its row is hidden (B" + N(k) + "=0)"));
                continue;
            }
            CheckPicture(string(key), line, q + key);
        }
        if (layout == 3 && !Written(s, "P1"))
            Warning(s.Line, q + "a picture question (Form=3) without a picture (P1): the picture area stays empty");
        if (layout == 2)
            for (int k = 1; k <= 4; ++k)
                if (flag("B" + N(k)) && string("P" + N(k)).size() <= LongestNoName && !Written(s, "P" + N(k)))
                    Warning(s.Line,
                            q + "answer " + N(k) + " of a picture-answer question has no picture (P" + N(k) + ")");

        const int seconds = integer("AT");
        if (seconds > 0 && !timeLimited)
            Warning(LineOf(s, "AT"), q + "AT=" + N(seconds) + " is never enforced: YTime=0 in [Setup]");
    }

    void CheckPicture(const std::string& name, int line, const std::string& what) {
        const std::string_view trimmed = TrimBlanks(name);
        if (trimmed.size() <= LongestNoName) {
            Warning(line, what + "=" + name + " names no picture (4 characters or fewer count as none)");
            return;
        }
        static const char* const formats[] = {".bmp", ".ico", ".jpg", ".jpeg", ".png", ".gif", ".wmf", ".emf"};
        const std::string folded = FoldedCopy(trimmed);
        const bool known =
            std::any_of(std::begin(formats), std::end(formats), [&](const char* ext) { return folded.ends_with(ext); });
        if (!known) {
            Error(line, what + "=" + name +
                            ": not a picture format the program shows (BMP, ICO, JPEG, PNG, GIF, "
                            "WMF, EMF): it shows as an empty area");
            return;
        }
        if (!sources.ReadPicture)
            return;
        const std::optional<std::string> bytes = sources.ReadPicture(trimmed);
        if (!bytes) {
            const std::string message = what + "=" + name + ": the picture is not found: it shows as an empty area";
            if (sources.MissingPictureIsError)
                Error(line, message);
            else
                Warning(line, message + " unless it is put beside the question file");
            return;
        }
        if (bytes->size() > PictureSizeLimit()) {
            Error(line, what + "=" + name + ": the picture is larger than the limit of " +
                            N(static_cast<long long>(PictureSizeLimit())) + " bytes: it shows as an empty area");
            return;
        }
        if (sources.Decoder && !sources.Decoder->Decodes(*bytes, trimmed))
            Error(line, what + "=" + name + ": the picture cannot be decoded: it shows as an empty area");
    }

    const TextLines& text;
    const ExamCheckSources& sources;
    std::vector<Section> sections;
    std::vector<CheckMessage> messages;
    const Section* setup = nullptr;
    TextLines setupLines;
    int lastQuestion = 1;
    bool timeLimited = false;
};

int Distance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::string NearestName(std::string_view name, const std::vector<std::string>& known) {
    const std::string folded = FoldedCopy(TrimBlanks(name));
    std::string best;
    int bestDistance = 0;
    for (const std::string& candidate : known) {
        const int d = Distance(folded, FoldedCopy(candidate));
        if (best.empty() || d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    // Two edits for names of up to six letters, a third of the letters beyond that.
    const int allowed = std::max<int>(2, static_cast<int>(folded.size()) / 3);
    return !best.empty() && bestDistance <= allowed && bestDistance < static_cast<int>(folded.size()) ? best
                                                                                                      : std::string();
}

bool IsDottedIPv4(std::string_view address) {
    int parts = 0;
    size_t at = 0;
    while (parts < 4) {
        size_t end = at;
        while (end < address.size() && address[end] >= '0' && address[end] <= '9')
            ++end;
        if (end == at || end - at > 3 || std::stoi(std::string(address.substr(at, end - at))) > 255)
            return false;
        ++parts;
        if (parts == 4)
            return end == address.size();
        if (end >= address.size() || address[end] != '.')
            return false;
        at = end + 1;
    }
    return false;
}

std::optional<std::string> SourceTextForCheck(std::string_view raw, std::vector<CheckMessage>& messages) {
    DecodedSource decoded;
    try {
        decoded = DecodeSource(raw);
    } catch (const SourceEncodingError& e) {
        messages.push_back({true, e.Line, ToCp1251(QString::fromStdString(e.Describe(false)))});
        return std::nullopt;
    }
    for (const UnwritableLine& bad : decoded.Unwritable) {
        std::string names;
        for (char32_t cp : bad.Characters)
            names += (names.empty() ? "" : " ") + CodePointName(cp);
        messages.push_back({true, bad.Line,
                            "characters outside Windows-1251 (" + names +
                                "): the program cannot show them; kavro-pack refuses the text"});
    }
    return std::move(decoded.Text);
}

std::vector<CheckMessage> CheckExamText(const TextLines& text, const ExamCheckSources& sources) {
    return Checker(text, sources).Run();
}

bool HasErrors(const std::vector<CheckMessage>& messages) {
    return std::any_of(messages.begin(), messages.end(), [](const CheckMessage& m) { return m.Error; });
}

} // namespace kavro
