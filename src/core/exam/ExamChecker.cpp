/*
 * Checks the text of an exam and lists what it finds as messages, each tied to a line number and
 * marked as an error or a warning. CheckExamText builds a Checker, whose Run splits the lines into
 * sections and keys, stops early if there is no [Setup], and otherwise goes on to the keys of each
 * section, to [Setup] as a whole and to the questions. The steps share the parsed sections and
 * some values taken from [Setup], so their order matters. Key values come from the ReadKey
 * functions, while the parsed sections give line numbers, repeats and missing keys.
 * SourceTextForCheck turns raw bytes into text and adds its own messages to the caller's list.
 */
#include "exam/ExamChecker.h"

#include "files/ExamKeys.h"
#include "files/ExamSource.h"
#include "files/Limits.h"
#include "files/QuestionCount.h"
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

// The program enforces no answer time shorter than this (see AnswerTiming).
constexpr int ShortestEnforcedSeconds = 3;

// One key=value line just as written. Neither part is trimmed or folded, so the key " Form" keeps
// its blank and ends up in UnknownKey instead of passing for Form.
struct KeyLine {
    std::string Key;
    std::string Value;
    int Line = 0;
    bool AfterBadHeader = false; ///< follows a header indented by mistake
};

// Keys stays in file order, with repeats and unknown names left in. LineOf and Written depend on
// that order, because the first line of a key is the one that counts.
struct Section {
    std::string Name;
    int Line = 0; // of the header
    std::vector<KeyLine> Keys;
};

std::string Quote(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Say takes its arguments as strings. The wide parameter lets line numbers, key values and byte
// counts share this one function.
std::string N(long long value) {
    return std::to_string(value);
}

// `en` or `ru` (UTF-8) as Windows-1251, with %1..%9 replaced by `args` (Windows-1251 already).
std::string Say(bool russian, std::string_view en, std::string_view ru, std::initializer_list<std::string> args = {}) {
    const std::string_view pattern = russian ? ru : en;
    // The pattern is converted before anything is put into it, because the arguments are
    // Windows-1251 already and a conversion from UTF-8 would garble them. Afterwards each
    // character is one byte, so the loop can look at single bytes.
    const std::string text = ToCp1251(QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size())));
    const std::vector<std::string> values(args);
    std::string out;
    out.reserve(text.size() + 32);
    for (size_t i = 0; i < text.size(); ++i) {
        // The last character has no next one. The '\0' used instead fails the digit test, so a '%'
        // at the very end is copied as it is.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // The loop goes over the pattern once and never searches an inserted value for markers:
        // "%1=%2" with "a%2" and "b" gives "a%2=b". A marker without an argument stays as text and
        // a spare argument is ignored, so the two languages may use the arguments in different
        // order or leave one out.
        if (text[i] == '%' && next >= '1' && next <= '9' && static_cast<size_t>(next - '1') < values.size()) {
            out += values[static_cast<size_t>(next - '1')];
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// One check of one exam, good for a single Run because Done moves the messages out. It holds
// references to the text and the sources, so both must outlive it.
class Checker {
public:
    Checker(const TextLines& text, const ExamCheckSources& sources)
        : text(text), sources(sources), russian(sources.Russian) {}

    std::vector<CheckMessage> Run() {
        // This must come first, and nothing after it may add to sections: setup and the results of
        // Find point into that vector, and another push_back could move its elements.
        ReadStructure();
        const Section* setupSection = Find("Setup");
        // Without [Setup] the result is whatever ReadStructure found plus the error from NoSetup.
        // The later checks go through setup and setupLines and could not run.
        if (!setupSection) {
            NoSetup();
            return Done();
        }
        // From here on setup answers where a key stands and whether it is written, while
        // setupLines is what the values are read from. The checks of [Setup] use the two side by
        // side.
        setup = setupSection;
        FindSection(text, setupLines, "Setup");
        // CheckSections looks at each key by itself, CheckSetup at how the keys of [Setup] act
        // together. CheckSetup has to run before CheckQuestions, which uses the lastQuestion and
        // timeLimited it sets.
        CheckSections();
        CheckSetup();
        CheckQuestions();
        return Done();
    }

private:
    // The first field of a message is its Error flag, the one HasErrors looks at.
    void Error(int line, std::string message) { messages.push_back({true, line, std::move(message)}); }
    void Warning(int line, std::string message) { messages.push_back({false, line, std::move(message)}); }
    std::string T(std::string_view en, std::string_view ru, std::initializer_list<std::string> args = {}) const {
        return Say(russian, en, ru, args);
    }

    std::vector<CheckMessage> Done() {
        // The checks go by topic and not by line, so the messages are put in file order at the
        // end. The sort is stable, so messages on the same line stay in the order they were found,
        // for instance one about a single value before one about how keys combine.
        std::stable_sort(messages.begin(), messages.end(),
                         [](const CheckMessage& a, const CheckMessage& b) { return a.Line < b.Line; });
        return std::move(messages);
    }

    // Looks for a section whose name is close to Setup, such as [Setpu], which is two edits away,
    // and puts the error on its header. The first such section ends the search, so the result is
    // one error either way.
    void NoSetup() {
        const std::string refused = "(\"I can not read section of initialization.\")";
        for (const Section& s : sections)
            if (NearestName(s.Name, {"Setup"}) == "Setup") {
                Error(s.Line,
                      T("no [Setup] section (did you mean [Setup] for [%1]?): the program refuses the exam %2",
                        "нет раздела [Setup] (может быть, [%1] — это [Setup]?): программа не откроет экзамен %2",
                        {s.Name, refused}));
                return;
            }
        Error(1, T("no [Setup] section: the program refuses the exam %1",
                   "нет раздела [Setup]: программа не откроет экзамен %1", {refused}));
    }

    void ReadStructure() {
        Section* current = nullptr;
        bool afterBadHeader = false;
        for (int i = 0; i < text.Count(); ++i) {
            const std::string_view line = text[i];
            const int number = i + 1;
            // A header needs its "[" in the first column. The section before it ends here even if
            // the line proves to be no proper header, so after "[V3] x" the following lines belong
            // to no section until the next header.
            if (!line.empty() && line[0] == '[') {
                current = nullptr;
                afterBadHeader = false;
                if (line.size() >= 2 && line.back() == ']') {
                    sections.push_back({std::string(line.substr(1, line.size() - 2)), number, {}});
                    // A push_back may move the sections, which would leave an older pointer
                    // dangling. Setting current anew right after each one keeps it valid for the
                    // lines that follow.
                    current = &sections.back();
                } else {
                    Warning(number, T("this line starts with \"[\" but is no section header (nothing may follow the "
                                      "\"]\"): it ends the section before it, and the lines after it belong to no "
                                      "section",
                                      "строка начинается с «[», но это не заголовок раздела (после «]» ничего не "
                                      "должно быть): она закрывает раздел перед ней, и строки после неё не входят "
                                      "ни в какой раздел"));
                }
                continue;
            }
            const std::string_view trimmed = TrimBlanks(line);
            if (trimmed.empty())
                continue;
            if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
                // One mistake: the keys after it would each count as repeated in the section before.
                Error(number, T("blanks before %1: the program takes no such line for a section header, so the "
                                "lines after it are read as part of %2; remove the blanks",
                                "пробелы перед %1: программа не считает такую строку заголовком раздела, и строки "
                                "после неё читаются как часть %2; уберите пробелы",
                                {std::string(trimmed),
                                 current ? "[" + current->Name + "]" : T("no section", "никакого раздела")}));
                // current is left alone, because the keys below do land in the section above. The
                // flag goes with them into Keys so that CheckKeys can pass over their repeats, and
                // the next line that starts with "[" clears it.
                afterBadHeader = true;
                continue;
            }
            // The first '=' splits the line, so "S1=a=b" is the key S1 with the value "a=b". An
            // "=" at the start gives an empty key, which CheckKeys then looks up like any other.
            const size_t equals = line.find('=');
            if (!current) {
                Warning(number, T("this line belongs to no section: the program ignores it",
                                  "строка не входит ни в какой раздел: программа её не читает"));
            } else if (equals == std::string::npos) {
                Warning(number, T("this line in [%1] is no key=value line: the program ignores it",
                                  "строка в [%1] не вида ключ=значение: программа её не читает", {current->Name}));
            } else {
                current->Keys.push_back({std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)),
                                         number, afterBadHeader});
            }
        }
    }

    // Gives the first section of that name, ignoring case, or null. Later sections of the same
    // name are never returned, and CheckQuestions uses this to tell a repeat from the section that
    // counts.
    const Section* Find(std::string_view name) const {
        for (const Section& s : sections)
            if (EqualsNoCase(s.Name, name))
                return &s;
        return nullptr;
    }

    // Line of the first `key` line in `section`, or the section's header.
    int LineOf(const Section& section, std::string_view key) const {
        // With the header as a fallback, a message about a key that is not there still points into
        // the right section.
        for (const KeyLine& k : section.Keys)
            if (EqualsNoCase(k.Key, key))
                return k.Line;
        return section.Line;
    }

    // Tells a key with a value from one that is missing or empty, a difference that is lost once a
    // default stands in for the value. The first line of the key decides, even if a repeat further
    // down has a value. A value made of blanks counts as written.
    bool Written(const Section& section, std::string_view key) const {
        for (const KeyLine& k : section.Keys)
            if (EqualsNoCase(k.Key, key))
                return !k.Value.empty();
        return false;
    }

    // Accepts V or v followed by one to five digits without a leading zero: V0 and v12 pass, while
    // V, V01 and V123456 do not. number is set only when the answer is true.
    static bool IsQuestionName(std::string_view name, int& number) {
        if (name.size() < 2 || (name[0] != 'V' && name[0] != 'v'))
            return false;
        const std::string_view digits = name.substr(1);
        // The limit of five digits also keeps std::stoi below within range, so it cannot throw. A
        // single 0 is let through because the leading-zero test asks for more than one digit.
        if (digits.size() > 5 || (digits.size() > 1 && digits[0] == '0'))
            return false;
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        number = std::stoi(std::string(digits));
        return true;
    }

    // Digits alone make a language section, such as [0] or [12]. CheckSetup looks for one of these
    // by the number in Language.
    static bool IsLanguageName(std::string_view name) {
        return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    // Collects the names of one scope in table order and in the table's spelling, for use as
    // candidates in NearestName.
    std::vector<std::string> KnownNames(KeyScope scope) const {
        std::vector<std::string> names;
        for (const ExamKey& key : ExamKeys())
            if (key.Scope == scope)
                names.emplace_back(key.Name);
        return names;
    }

    // A section as the editor's list shows it: questions by their number there, counting from 1.
    std::string SectionName(const Section& s) const {
        int number = 0;
        if (IsQuestionName(s.Name, number))
            return T("question %1 [%2]", "вопрос %1 [%2]", {N(number + 1), s.Name});
        return "[" + s.Name + "]";
    }

    // "in question 4 [V3]", "в вопросе 4 [V3]".
    std::string InSection(const Section& s) const {
        int number = 0;
        if (IsQuestionName(s.Name, number))
            return T("in question %1 [%2]", "в вопросе %1 [%2]", {N(number + 1), s.Name});
        return T("in [%1]", "в [%1]", {s.Name});
    }

    void CheckSections() {
        // The folded name is the map key, so [v3] after [V3] counts as a repeat. The stored value
        // is the line of the first header, which the message quotes.
        std::map<std::string, int> first;
        // These are the names a misspelt section is compared with. Question names are a pattern
        // and not a list, so they are missing here and get their own hint further down.
        std::vector<std::string> sectionNames{"Setup"};
        for (const std::string& name : KnownNames(KeyScope::FontSection))
            sectionNames.push_back(name);
        for (const Section& s : sections) {
            const auto [at, inserted] = first.emplace(FoldedCopy(s.Name), s.Line);
            if (!inserted) {
                Error(s.Line, T("section [%1] appears again (first at line %2): the program reads only the first, so "
                                "everything in this one is ignored",
                                "раздел [%1] встречается снова (первый — в строке %2): программа читает только "
                                "первый, и всё в этом не действует",
                                {s.Name, N(at->second)}));
                // The keys of a repeated section are not looked at, since nothing in it has an
                // effect.
                continue;
            }
            int number = 0;
            if (EqualsNoCase(s.Name, "Setup")) {
                CheckKeys(s, KeyScope::Setup);
            } else if (FindExamKey(KeyScope::FontSection, s.Name)) {
                // The key table describes font sections in two scopes: FontSection holds the names
                // of the sections themselves, FontKey the keys allowed inside them.
                CheckKeys(s, KeyScope::FontKey);
            } else if (IsQuestionName(s.Name, number)) {
                CheckKeys(s, KeyScope::Question);
            } else if (IsLanguageName(s.Name)) {
                // Interface texts of one language: read only with UniLang=1 (checked with [Setup]).
            } else {
                const std::string nearest = NearestName(s.Name, sectionNames);
                std::string message =
                    T("section [%1] is not read by the program", "раздел [%1] программа не читает", {s.Name});
                if (!nearest.empty())
                    message += T(" (did you mean [%1]?)", " (может быть, [%1]?)", {nearest});
                // Names such as V01 or "V 3" fail IsQuestionName and end up here. The message then
                // shows the expected form, beside or instead of a near name.
                if (s.Name.size() > 1 && (s.Name[0] == 'V' || s.Name[0] == 'v'))
                    message += T(": questions are [V0], [V1]... without leading zeros or blanks",
                                 ": вопросы — это [V0], [V1]... без ведущих нулей и пробелов");
                Warning(s.Line, message);
            }
        }
    }

    // Sends each key line one of three ways: unknown, repeated, or on to CheckValue. Since only
    // the first line of a key gets that far, a value without effect is never judged.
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
                // The indented header has an error of its own. If a whole question was read into
                // the section above, its Vopros, S1, AllW and so on would each bring another
                // message for that one mistake. Keys that are new to the section are still
                // checked.
                if (line.AfterBadHeader)
                    continue;
                std::string where = T("%1 appears again %2 (first at line %3): only the first counts",
                                      "%1 встречается %2 снова (первый — в строке %3): действует только первый",
                                      {line.Key, InSection(section), N(at->second->Line)});
                // A repeat with the same value changes nothing and is a warning. With another
                // value, something that was written is lost, so it is an error. The texts are
                // compared exactly, so 1 and 01 count as different.
                if (at->second->Value == line.Value)
                    Warning(line.Line, where);
                else
                    Error(line.Line, where + T(", so %1 is ignored", ", поэтому %1 не действует", {Quote(line.Value)}));
                continue;
            }
            // Keys of [Setup] are named without a prefix. In other sections the message starts
            // with the section, such as "question 4 [V3]: ".
            CheckValue(*key, line, scope == KeyScope::Setup ? std::string() : SectionName(section) + ": ");
        }
    }

    void UnknownKey(const Section& section, const KeyLine& line, KeyScope scope) {
        const std::vector<std::string> names = KnownNames(scope);
        const std::string trimmed(TrimBlanks(line.Key));
        // Tried before the search for a near name, because blanks are a certain cause and not a
        // guess. The advice drops the blanks around the value too: " Form= 2" leads to "Form=2".
        if (trimmed != line.Key && FindExamKey(scope, trimmed)) {
            Error(line.Line, T("key %1 %2 has blanks around it: they are part of the key, so the line is ignored "
                               "and %3 keeps its default; write %3=%4",
                               "у ключа %1 %2 есть пробелы вокруг: они входят в имя ключа, поэтому строка не "
                               "читается и у %3 остаётся значение по умолчанию; напишите %3=%4",
                               {Quote(line.Key), InSection(section), trimmed, std::string(TrimBlanks(line.Value))}));
            return;
        }
        const std::string nearest = NearestName(line.Key, names);
        std::string message = T("unknown key %1 %2", "неизвестный ключ %1 %2", {Quote(line.Key), InSection(section)});
        if (!nearest.empty()) {
            const ExamKey* meant = FindExamKey(scope, nearest);
            message += T(" (did you mean %1?): the line is ignored and %1 keeps its default",
                         " (может быть, %1?): строка не читается, и у %1 остаётся значение по умолчанию", {nearest});
            // Most useful to the reader is the value that applies now, so it closes the sentence.
            // With an empty default there is nothing to add and the sentence ends at "its
            // default".
            if (meant && meant->Default[0] != '\0')
                message += std::string(" ") + meant->Default;
        } else {
            message += T(": the program never reads it", ": программа его не читает");
        }
        Error(line.Line, message);
    }

    // Judges one value by the type and range of its key. Rules that join several keys belong to
    // CheckSetup and CheckQuestion. where is the prefix for the message and may be empty.
    void CheckValue(const ExamKey& key, const KeyLine& line, const std::string& where) {
        const std::string& value = line.Value;
        const std::string name = where + key.Name;
        const std::string def = key.Default[0] ? key.Default : T("empty", "пустое");
        // An empty flag or integer gets a warning, while for other types it passes without a
        // message. Returning here also means that no parser below is given an empty text.
        if (value.empty()) {
            if (key.Type == KeyType::Flag || key.Type == KeyType::Integer)
                Warning(line.Line, T("%1 has no value: the default %2 is used",
                                     "у %1 нет значения: действует значение по умолчанию %2", {name, def}));
            return;
        }
        const std::string written = name + "=" + value;
        int32_t number = 0;
        switch (key.Type) {
        case KeyType::Flag:
            // A number other than 0 and 1 still works as a flag through its low 8 bits: 2 reads as
            // 1, but 256 has only zeros there and reads as 0. That is a warning. A text that is no
            // integer is an error, because the default takes its place.
            if (!ParseInteger(value, number))
                Error(line.Line, T("%1 is not a flag (0 or 1): the default %2 is used",
                                   "%1 — не флаг (0 или 1): действует значение по умолчанию %2", {written, def}));
            else if (number != 0 && number != 1)
                Warning(line.Line, T("%1 reads as %2 (only its low 8 bits count); write 0 or 1",
                                     "%1 читается как %2 (значат только младшие 8 бит); напишите 0 или 1",
                                     {written, (number & 0xFF) != 0 ? "1" : "0"}));
            break;
        case KeyType::Integer:
        case KeyType::Colour:
            // The range is tested only on a number that could be parsed. The keys named in
            // CheckedElsewhere are left out, or the same wrong value would be reported twice.
            if (!ParseInteger(value, number)) {
                Error(line.Line, T("%1 is not an integer: the default %2 is used (blanks after the number count as "
                                   "garbage)",
                                   "%1 — не целое число: действует значение по умолчанию %2 (пробелы после числа "
                                   "тоже ошибка)",
                                   {written, def}));
            } else if (key.HasRange() && (number < key.Min || number > key.Max) && !CheckedElsewhere(key)) {
                Error(line.Line, T("%1 lies outside %2..%3: %4", "%1 вне %2..%3: %4",
                                   {written, N(key.Min), N(key.Max), OutOfRangeEffect(key)}));
            }
            break;
        case KeyType::Real: {
            bool ok = false;
            QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())).toDouble(&ok);
            if (!ok)
                Warning(line.Line, T("%1 is not a number: %2 is used", "%1 — не число: действует %2", {written, def}));
            break;
        }
        case KeyType::Font:
            // The font is parsed just to see whether FontFromText throws. The result is dropped,
            // and the text of the exception becomes part of the message.
            try {
                FontSpec font;
                FontFromText(value, font);
            } catch (const KavroError& e) {
                Error(line.Line, T("%1: %2: the exam stops loading with this error (fields: name,style,charset,"
                                   "colour,pitch,size)",
                                   "%1: %2: экзамен не загрузится с этой ошибкой (поля: имя,стиль,набор символов,"
                                   "цвет,шаг,размер)",
                                   {written, e.what()}));
            }
            break;
        case KeyType::MultiLineText:
            CheckLineBreaks(name, value, line.Line);
            break;
        default:
            break;
        }
    }

    // Only "&<hr>" in small letters breaks a line; another spelling shows as it is written.
    void CheckLineBreaks(const std::string& name, const std::string& value, int line) {
        // The search runs on the folded copy, so &<HR> and &<Hr> are found as well. The offset is
        // then applied to the original text, which needs a folding that keeps the length. In
        // "a&<HR>b" at is 1 and written is "&<HR>".
        const std::string folded = FoldedCopy(value);
        for (size_t at = folded.find("&<hr>"); at != std::string::npos; at = folded.find("&<hr>", at + 1)) {
            const std::string written = value.substr(at, 5);
            if (written == "&<hr>")
                continue;
            Error(line, T("%1: %2 does not break the line: only &<hr> in small letters does, so the examinee sees "
                          "%2; write &<hr>",
                          "%1: %2 не переносит строку: переносит только &<hr> строчными буквами, и экзаменуемый "
                          "увидит %2; напишите &<hr>",
                          {name, Quote(written)}));
            // The first wrong spelling ends the search, so a value gets at most one such message.
            // Correct ones before it are stepped over.
            return;
        }
    }

    // CheckSetup tests AllZ and then clamps it. CheckQuestion tests AllW and CorNo, since their
    // upper limits depend on other keys: the layout for AllW, and the number of answers for CorNo.
    static bool CheckedElsewhere(const ExamKey& key) {
        const std::string_view name = key.Name;
        return name == "CorNo" || name == "AllW" || name == "AllZ";
    }

    // The sentence is chosen by the name of the key. A key without a sentence of its own gets the
    // general one at the end, so a new key with a range works without a change here.
    std::string OutOfRangeEffect(const ExamKey& key) const {
        const std::string_view name = key.Name;
        if (name == "Form")
            return T("no such layout, the question shows text answers (0 or 1 text answers, 2 picture answers, 3 a "
                     "picture question)",
                     "такого макета нет, вопрос покажет текстовые ответы (0 или 1 — текстовые ответы, 2 — "
                     "ответы-картинки, 3 — вопрос с картинкой)");
        if (name.starts_with("PO"))
            return T("a percentage is 0..100 (the program keeps only the low 8 bits of the value)",
                     "процент — это 0..100 (программа берёт только младшие 8 бит значения)");
        if (name == "AT")
            return T("the answer time is in seconds, 0 for none", "время ответа — в секундах, 0 — без ограничения");
        return T("the program may not do what you mean", "программа может сделать не то, что задумано");
    }

    // --- [Setup] as a whole -------------------------------------------------------------------------

    bool SetupFlag(const char* name) const { return ReadKeyFlag(setupLines, KeyScope::Setup, name); }
    int32_t SetupInteger(const char* name) const { return ReadKeyInteger(setupLines, KeyScope::Setup, name); }
    std::string SetupText(const char* name) const { return ReadKeyString(setupLines, KeyScope::Setup, name); }
    int SetupLine(const char* name) const { return LineOf(*setup, name); }

    void CheckSetup() {
        lastQuestion = SetupInteger("AllZ");
        if (lastQuestion < 0 || lastQuestion > MaxLastQuestion) {
            Error(SetupLine("AllZ"), T("AllZ=%1 lies outside 0..%2: the program holds at most 1024 questions",
                                       "AllZ=%1 вне 0..%2: программа вмещает не более 1024 вопросов",
                                       {N(lastQuestion), N(MaxLastQuestion)}));
            // CheckQuestions counts from 0 to lastQuestion, so the value is brought into bounds
            // once the message has quoted it as written. AllZ=-7 becomes -1, which stands for no
            // questions to check, and a value that is too large becomes MaxLastQuestion.
            lastQuestion = std::clamp(lastQuestion, -1, MaxLastQuestion);
        }
        // The switch for time limits in the whole exam. CheckQuestion weighs the AT of each
        // question against it.
        timeLimited = SetupFlag("YTime");
        CheckGrades();
        CheckRegistration();
        CheckServers();
        CheckExpiry();
        CheckDontKnow();
        CheckShare();
        if (SetupFlag("UniLang")) {
            // A negative Language is looked up as section [0]. Find compares names, so the number
            // is turned into text first.
            const std::string language = N(std::max(0, SetupInteger("Language")));
            if (!Find(language))
                Warning(SetupLine("UniLang"), T("UniLang=1 reads the interface texts from the section [%1] of the "
                                                "exam, which is missing: the built-in texts are used",
                                                "UniLang=1 берёт тексты интерфейса из раздела [%1] экзамена, а его "
                                                "нет: используются встроенные тексты",
                                                {language}));
        }
        // The title picture goes through the same tests as the pictures of the questions. An exam
        // that names none gets no message.
        const std::string title = SetupText("PathGraph");
        if (Written(*setup, "PathGraph"))
            CheckPicture(title, SetupLine("PathGraph"), "PathGraph");
    }

    void CheckGrades() {
        // The thresholds are checked only when the low 8 bits of TipOc are 0, so TipOc=256 counts
        // as 0 here and TipOc=1 skips the check.
        if ((SetupInteger("TipOc") & 0xFF) != 0)
            return;
        // The thresholds are compared as the low 8 bits the program keeps. PO5=300 counts as 44
        // here, and the message shows 44 too, which explains an order that looks right in the
        // file.
        const int po5 = SetupInteger("PO5") & 0xFF;
        const int po4 = SetupInteger("PO4") & 0xFF;
        const int po3 = SetupInteger("PO3") & 0xFF;
        const std::string values = "PO5=" + N(po5) + ", PO4=" + N(po4) + ", PO3=" + N(po3);
        // The message is about three keys at once. It goes to the first of PO5, PO4 and PO3 that
        // is written, or to the header if none is.
        int line = setup->Line;
        for (const char* key : {"PO5", "PO4", "PO3"})
            if (Written(*setup, key)) {
                line = SetupLine(key);
                break;
            }
        // With PO5=80 and PO4=90, a result of 90 has already passed the test for grade 5, so grade
        // 4 is never reached. Equal thresholds have the same effect but bring only a warning. If
        // both pairs are wrong, the message names grade 4.
        if (po5 < po4 || po4 < po3)
            Error(line, T("grade thresholds out of order (%1): the grades are tried from 5 down, so grade %2 can "
                          "never be given; write PO5 > PO4 > PO3",
                          "пороги оценок не по порядку (%1): оценки проверяются с 5 вниз, поэтому оценка %2 никогда "
                          "не ставится; напишите PO5 > PO4 > PO3",
                          {values, po5 < po4 ? "4" : "3"}));
        else if (po5 == po4 || po4 == po3)
            Warning(line,
                    T("two grade thresholds are equal (%1): grade %2 can never be given",
                      "два порога оценок равны (%1): оценка %2 никогда не ставится", {values, po5 == po4 ? "4" : "3"}));
    }

    void CheckRegistration() {
        // The registration page exists only with journals. Without them a password switch that has
        // no effect is the one thing to report, and Spisok does not matter.
        const bool journals = SetupFlag("SaveJuornal");
        if (!journals) {
            if (SetupFlag("YesPassword"))
                Warning(SetupLine("YesPassword"),
                        T("YesPassword=1 has no effect with SaveJuornal=0: without journals there is no "
                          "registration page, so no password is asked",
                          "YesPassword=1 не действует при SaveJuornal=0: без журналов нет страницы регистрации, и "
                          "пароль не спрашивается"));
            return;
        }
        if (SetupFlag("Spisok")) {
            // Spisok can be on without standing in the file. The message then says that this is
            // the default, because it points at the header, where no such key can be seen.
            const bool written = Written(*setup, "Spisok");
            Warning(SetupLine("Spisok"),
                    T("registration is list-only (Spisok=1%1): examinees can only choose their group and name from "
                      "JSpisok.fqj in the journal directory, which the administrator must fill beforehand (the "
                      "program creates it empty; kavro-pack roster or the editor's Lists tab makes it from a class "
                      "list); with an empty list every examinee is locked out. Write Spisok=0 "
                      "to let examinees type their group and name",
                      "регистрация только по списку (Spisok=1%1): экзаменуемые лишь выбирают группу и фамилию из "
                      "JSpisok.fqj в каталоге журналов, который администратор должен заполнить заранее (программа "
                      "создаёт его пустым; kavro-pack roster или вкладка «Списки» редактора делают его из списка "
                      "класса); с пустым списком не зарегистрируется никто. Напишите Spisok=0, чтобы "
                      "экзаменуемые вводили группу и фамилию сами",
                      {written ? "" : T(", the default when missing", ", по умолчанию, когда ключа нет")}));
        }
    }

    void CheckServers() {
        const bool journals = SetupFlag("SaveJuornal");
        // Each server has a switch, InfIP1 to InfIP3, and an address, IP1 to IP3. Both names are
        // built from i, so the keys are read by string and not through SetupFlag and SetupText.
        for (int i = 1; i <= 3; ++i) {
            const std::string enable = "InfIP" + N(i);
            const std::string addressKey = "IP" + N(i);
            const bool enabled = ReadKeyFlag(setupLines, KeyScope::Setup, enable);
            const std::string address = ReadKeyString(setupLines, KeyScope::Setup, addressKey);
            const int line = LineOf(*setup, addressKey);
            if (enabled && address.empty()) {
                Error(LineOf(*setup, enable),
                      T("%1=1 but %2 is empty: server %3 is never reached",
                        "%1=1, но %2 пуст: сервер %3 никогда не получит сообщений", {enable, addressKey, N(i)}));
            } else if (!address.empty() && !IsDottedIPv4(address)) {
                const std::string message =
                    T("%1=%2 is not a dotted IPv4 address (such as 192.168.0.10): host names are not looked up, so "
                      "server %3 is never reached",
                      "%1=%2 — не IPv4-адрес с точками (например 192.168.0.10): имена узлов не разрешаются, поэтому "
                      "сервер %3 никогда не получит сообщений",
                      {addressKey, address, N(i)});
                // The same bad address is an error while its server is switched on, and a warning
                // while it is off and does no harm yet.
                if (enabled)
                    Error(line, message);
                else
                    Warning(line, message + T(" (and %1=0 leaves it off anyway)", " (к тому же %1=0 его отключает)",
                                              {enable}));
            }
            // This does not depend on the address, so a server that has a bad address in an exam
            // without journals gets two messages.
            if (enabled && !journals)
                Warning(LineOf(*setup, enable),
                        T("%1=1 with SaveJuornal=0: a run is announced to the servers from its registration page, "
                          "which needs journals, so server %2 hears nothing",
                          "%1=1 при SaveJuornal=0: о прохождении серверам сообщает страница регистрации, а ей нужны "
                          "журналы, поэтому сервер %2 ничего не получит",
                          {enable, N(i)}));
        }
    }

    void CheckExpiry() {
        const bool enabled = SetupFlag("TrueLimDate");
        const std::string date = SetupText("LimDate");
        const int line = SetupLine("LimDate");
        if (!enabled) {
            // A date without its switch is reported, as the exam would stay open although a last
            // day is written down.
            if (!date.empty())
                Warning(line, T("LimDate is not enforced: TrueLimDate is 0", "LimDate не действует: TrueLimDate=0"));
            return;
        }
        // A date of four characters or fewer, such as "1/1", counts as none. That is a warning and
        // not an error, since the exam still opens. The text must not reach ParseShortDate,
        // because a failure there is reported as an exam that does not open.
        if (date.size() <= 4) {
            Warning(date.empty() ? SetupLine("TrueLimDate") : line,
                    (date.empty() ? T("TrueLimDate=1 but LimDate is missing", "TrueLimDate=1, но LimDate нет")
                                  : T("TrueLimDate=1 but LimDate=%1 is too short",
                                      "TrueLimDate=1, но LimDate=%1 слишком короткая", {date})) +
                        T(" (5 characters or more, day/month/year): the exam never expires",
                          " (5 символов и больше, день/месяц/год): срок экзамена не истекает"));
            return;
        }
        QDate last;
        try {
            last = ParseShortDate(date);
        } catch (const KavroError& e) {
            Error(line, T("LimDate=%1 cannot be read as day/month/year (%2): the exam fails to open with this error",
                          "LimDate=%1 не читается как день/месяц/год (%2): экзамен не откроется с этой ошибкой",
                          {date, e.what()}));
            return;
        }
        // The day comes from the sources and not from the system clock, so the caller decides
        // which day counts and the same input gives the same result.
        if (CompareDates(DayOrder::Before, last, sources.Today))
            Error(line,
                  T("LimDate=%1 has passed: the program refuses the exam",
                    "срок LimDate=%1 прошёл: программа не откроет экзамен", {date}) +
                      (SetupFlag("LimDel") ? T(" and deletes its file (LimDel=1)", " и удалит его файл (LimDel=1)")
                                           : std::string()));
    }

    void CheckDontKnow() {
        static const char* const keys[] = {"RNotKnow1", "RNotKnow2",    "NotKnowPlus",  "NotKnowLimit",
                                           "RNotKnow3", "NotKnowPlus3", "NotKnowLimit3"};
        if (!SetupFlag("BolNotKnow")) {
            // With BolNotKnow=0 one message covers the whole group. It goes to the first written
            // key in the order of the list above, which need not be the first in the file.
            for (const char* key : keys)
                if (Written(*setup, key)) {
                    Warning(SetupLine(key), T("%1 is ignored: BolNotKnow=0 offers no don't-know answer",
                                              "%1 не действует: при BolNotKnow=0 ответа «не знаю» нет", {key}));
                    break;
                }
            return;
        }
        if (SetupFlag("RNotKnow1")) {
            // Here the value of the flag is what matters: RNotKnow2=0 is in line with RNotKnow1=1
            // and brings no message. Both flags are looked at, so there may be two warnings.
            for (const char* key : {"RNotKnow2", "RNotKnow3"})
                if (ReadKeyFlag(setupLines, KeyScope::Setup, key))
                    Warning(SetupLine(key),
                            T("%1=1 has no effect while RNotKnow1=1%2: don't-know answers add nothing; write "
                              "RNotKnow1=0",
                              "%1=1 не действует, пока RNotKnow1=1%2: ответы «не знаю» ничего не добавляют; "
                              "напишите RNotKnow1=0",
                              {key, Written(*setup, "RNotKnow1") ? "" : T(" (its default)", " (по умолчанию)")}));
        }
    }

    void CheckShare() {
        static const char* const keys[] = {"PathDbNet", "LoginDbNet", "PaswDbNet", "DbNetLocal", "DbNet_1"};
        if (!SetupFlag("DbNet")) {
            // One message is enough for the whole group, again at the first written key in list
            // order.
            for (const char* key : keys)
                if (Written(*setup, key)) {
                    Warning(SetupLine(key),
                            T("%1 is ignored: DbNet=0 keeps the journals in the program's directory",
                              "%1 не действует: при DbNet=0 журналы хранятся в каталоге программы", {key}));
                    break;
                }
            return;
        }
        const std::string path = SetupText("PathDbNet");
        // What follows when the directory is out of reach depends on DbNetLocal. Both messages
        // below end with this text.
        const std::string fallback =
            SetupFlag("DbNetLocal")
                ? T("the journals fall back to the program's directory", "журналы пишутся в каталог программы")
                : T("the program ends (DbNetLocal=0)", "программа завершается (DbNetLocal=0)");
        // Two backslashes alone begin a UNC path but name no server, so they count like a missing
        // path. The message goes to PathDbNet if that key has a value, and otherwise to DbNet, the
        // key that asks for it.
        if (!Written(*setup, "PathDbNet") || path == "\\\\")
            Error(SetupLine(Written(*setup, "PathDbNet") ? "PathDbNet" : "DbNet"),
                  T("DbNet=1 but PathDbNet names no directory: %1", "DbNet=1, но PathDbNet не называет каталога: %1",
                    {fallback}));
        else if (!path.starts_with("\\\\") && !path.starts_with("/"))
            Warning(SetupLine("PathDbNet"),
                    T("PathDbNet=%1 is neither a UNC path (\\\\server\\share\\dir) nor an absolute directory: if it "
                      "cannot be reached, %2",
                      "PathDbNet=%1 — ни путь UNC (\\\\сервер\\ресурс\\каталог), ни абсолютный каталог: если он "
                      "недоступен, %2",
                      {path, fallback}));
    }

    // --- questions --------------------------------------------------------------------------------

    void CheckQuestions() {
        // A negative AllZ already has its error from CheckSetup. Going on would add one for each
        // question section, as they would all lie beyond it.
        if (lastQuestion < 0)
            return;
        std::vector<int> missing;
        // Find ignores case, so a section [v3] fills the place of question V3.
        for (int q = 0; q <= lastQuestion; ++q)
            if (!Find("V" + N(q)))
                missing.push_back(q);
        const int allZLine = SetupLine("AllZ");
        const std::string allZ =
            "AllZ=" + N(lastQuestion) + (Written(*setup, "AllZ") ? "" : T(" (the default)", " (по умолчанию)"));
        // Consecutive missing questions are reported as one range.
        for (size_t i = 0; i < missing.size();) {
            // If 3, 4, 5 and 9 are missing, i=0 takes j to 2 and gives [V3]..[V5], then i=3 gives
            // [V9] alone. An AllZ that is far too large brings one message this way instead of
            // hundreds.
            size_t j = i;
            while (j + 1 < missing.size() && missing[j + 1] == missing[j] + 1)
                ++j;
            const std::string which =
                i == j ? "[V" + N(missing[i]) + "]" : "[V" + N(missing[i]) + "]..[V" + N(missing[j]) + "]";
            Error(allZLine,
                  T("%1 asks %2 questions [V0]..[V%3], but %4 %5 missing: shown as an empty page with two "
                    "empty answers (AllZ is the number of the last question, the count minus one)",
                    "%1 задаёт вопросы [V0]..[V%3] (всего %2), но %4 нет: недостающий вопрос показывается "
                    "пустой страницей с двумя пустыми ответами (AllZ — номер последнего вопроса, то есть их число "
                    "минус один)",
                    {allZ, N(lastQuestion + 1), N(lastQuestion), which, i == j ? "is" : "are"}));
            i = j + 1;
        }
        bool anyTimed = false;
        for (const Section& s : sections) {
            int number = 0;
            // Find gives the first section of a name, so another address means a repeat.
            // CheckSections has reported that one, and its content has no effect.
            if (!IsQuestionName(s.Name, number) || Find(s.Name) != &s)
                continue;
            // A question past the last one gets this error and no further check. For the others
            // CheckQuestion stands to the left of ||, so it runs each time; the other way round,
            // the first timed question would keep the ones after it from being checked.
            if (number > lastQuestion)
                Error(s.Line, T("[%1] lies beyond %2: it is never asked (AllZ is the number of the last question, "
                                "the count minus one)",
                                "[%1] лежит за пределами %2: этот вопрос никогда не задаётся (AllZ — номер "
                                "последнего вопроса, то есть их число минус один)",
                                {s.Name, allZ}));
            else
                anyTimed = CheckQuestion(s) || anyTimed;
        }
        if (timeLimited && !anyTimed)
            Warning(SetupLine("YTime"), T("YTime=1 but no question has a time limit (AT=%1 or more): no answer is "
                                          "timed",
                                          "YTime=1, но ни у одного вопроса нет ограничения времени (AT=%1 или "
                                          "больше): время ответа не ограничивается",
                                          {N(ShortestEnforcedSeconds)}));
    }

    // Answers whether the question's time limit is enforced.
    bool CheckQuestion(const Section& s) {
        TextLines lines;
        FindSection(text, lines, s.Name);
        // These helpers give the values of this question. Where a key stands and whether it is
        // written at all is taken from s, through LineOf and Written.
        auto integer = [&](const char* key) { return ReadKeyInteger(lines, KeyScope::Question, key); };
        auto flag = [&](const std::string& key) { return ReadKeyFlag(lines, KeyScope::Question, key); };
        auto string = [&](const std::string& key) { return ReadKeyString(lines, KeyScope::Question, key); };
        const std::string q = SectionName(s) + ": ";

        const int form = integer("Form");
        // Form 0, 1 and any unknown number become layout 1, the text answers, so the code below
        // has three layouts to tell apart. Text answers have five rows, the two picture layouts
        // four.
        const int layout = form == 2 || form == 3 ? form : 1;
        const int rows = layout == 1 ? 5 : 4;
        // Only the low 8 bits of AllW count, so AllW=260 is taken as 4 answers. CorNo is used in
        // full.
        const int allW = integer("AllW") & 0xFF;
        const int corNo = integer("CorNo");
        const bool shuffled = flag("AR");
        const int allWLine = LineOf(s, "AllW");

        if (string("Vopros").empty())
            Warning(s.Line, T("%1has no question text (Vopros)", "%1нет текста вопроса (Vopros)", {q}));
        if (allW < 1 || allW > rows) {
            Error(allWLine, T("%1AllW=%2: this layout has 1..%3 answers; the answers are sized and shuffled by AllW, "
                              "so the page comes out wrong",
                              "%1AllW=%2: в этом макете 1..%3 ответов; размер и перемешивание ответов задаёт AllW, "
                              "поэтому страница выйдет неправильной",
                              {q, N(allW), N(rows)}));
        }
        // After an impossible AllW the checks go on with the nearest count that fits: 7 text
        // answers become 5, and 0 becomes 1. The messages still quote allW.
        const int answers = std::clamp(allW, 1, rows);
        // The limit is the number of answers and not of rows: with AllW=3, CorNo=4 is an error
        // even though the layout has a fourth row.
        if (corNo < 1 || corNo > answers)
            Error(LineOf(s, "CorNo"), T("%1CorNo=%2 names no answer among the %3 present (AllW=%4; CorNo counts from "
                                        "1 in file order, S1 is 1): every answer is scored wrong",
                                        "%1CorNo=%2 не называет ни одного из %3 ответов (AllW=%4; CorNo считается с 1 "
                                        "в порядке файла, S1 — это 1): любой ответ засчитывается неверным",
                                        {q, N(corNo), N(answers), N(allW)}));

        // The loop covers each row of the layout and not just the first AllW, or a row shown
        // beyond the answers would go unseen. Pictures exist for four rows, so the fifth gets an
        // empty name.
        for (int k = 1; k <= rows; ++k) {
            const std::string b = "B" + N(k);
            const bool shown = flag(b);
            const std::string answer = string("S" + N(k));
            const std::string picture = k <= 4 ? string("P" + N(k)) : std::string();
            if (k <= answers && !shown) {
                const std::string message =
                    T("%1%2=0 hides row %3, one of the AllW=%4 answers",
                      "%1%2=0 скрывает строку %3, один из AllW=%4 ответов", {q, b, N(k), N(allW)});
                // How bad a hidden row is depends on whether the right answer can end up in it.
                // With AR=1 any answer may land there, and without it only row CorNo holds the
                // right one. Any other hidden row is just a warning.
                if (shuffled)
                    Error(LineOf(s, b.c_str()),
                          message + T(": with AR=1 any answer, the right one too, may land there",
                                      ": при AR=1 туда может попасть любой ответ, и правильный тоже"));
                else if (k == corNo)
                    Error(LineOf(s, b.c_str()), message + T(": it holds the right answer (CorNo=%1)",
                                                            ": в ней правильный ответ (CorNo=%1)", {N(corNo)}));
                else
                    Warning(LineOf(s, b.c_str()), message);
            } else if (k > answers && shown) {
                Warning(LineOf(s, b.c_str()), T("%1row %2 is shown (%3=1) but AllW=%4: it is not shuffled and the "
                                                "rows are sized for %5 answers",
                                                "%1строка %2 показана (%3=1), но AllW=%4: она не перемешивается, а "
                                                "размер строк рассчитан на ответы 1..%5",
                                                {q, N(k), b, N(allW), N(answers)}));
            }
            if (!shown)
                continue;
            // An answer without text is fine only on layout 2, where a picture can take its place,
            // and only if the picture name is long enough to count as one. Hidden rows never get
            // here.
            if (answer.empty() && (layout != 2 || picture.size() <= LongestNoPictureName))
                Error(LineOf(s, ("S" + N(k)).c_str()),
                      T("%1answer %2 is shown with no text (S%2 is empty): the examinee sees an empty answer",
                        "%1ответ %2 показан без текста (S%2 пуст): экзаменуемый видит пустой ответ", {q, N(k)}) +
                          (k == corNo ? T(", and it is the one counted right", ", и именно он засчитывается верным")
                                      : std::string()));
        }
        // On a picture layout the loop above ends at row 4, so a text in S5 has to be caught here.
        if (layout != 1 && Written(s, "S5"))
            Warning(LineOf(s, "S5"), T("%1S5 is not shown on a picture layout (Form=%2)",
                                       "%1S5 не показывается в макете с картинками (Form=%2)", {q, N(form)}));

        for (int k = 1; k <= 4; ++k) {
            const std::string key = "P" + N(k);
            if (!Written(s, key))
                continue;
            const int line = LineOf(s, key);
            // Layout 2 shows a picture in each visible row, layout 3 shows P1 alone, and layout 1
            // shows none. A picture that is not shown gets one warning with the reason, and its
            // file is not opened.
            const bool used = layout == 2 ? flag("B" + N(k)) : layout == 3 && k == 1;
            if (!used) {
                const std::string why =
                    layout == 1 ? T("text answers (Form=%1) show no pictures",
                                    "текстовые ответы (Form=%1) не показывают картинок", {N(form)})
                    : layout == 3 ? T("a picture question shows only P1", "вопрос с картинкой показывает только P1")
                                  : T("its row is hidden (B%1=0)", "его строка скрыта (B%1=0)", {N(k)});
                Warning(line, T("%1%2 is not shown: %3", "%1%2 не показывается: %3", {q, key, why}));
                continue;
            }
            CheckPicture(string(key), line, q + key);
        }
        if (layout == 3 && !Written(s, "P1"))
            Warning(s.Line, T("%1a picture question (Form=3) without a picture (P1): the picture area stays empty",
                              "%1вопрос с картинкой (Form=3) без картинки (P1): место картинки остаётся пустым", {q}));
        // Only P keys without a value are reported here. One with a value that is too short has
        // had its warning from CheckPicture in the loop above.
        if (layout == 2)
            for (int k = 1; k <= 4; ++k)
                if (flag("B" + N(k)) && string("P" + N(k)).size() <= LongestNoPictureName && !Written(s, "P" + N(k)))
                    Warning(s.Line, T("%1answer %2 of a picture-answer question has no picture (P%2)",
                                      "%1у ответа %2 вопроса с ответами-картинками нет картинки (P%2)", {q, N(k)}));

        // A limit can fail in two ways: the exam has time limits switched off, or the limit is too
        // short. The first is tested first, because with YTime=0 the length makes no difference.
        const int seconds = integer("AT");
        if (seconds > 0 && !timeLimited)
            Warning(LineOf(s, "AT"), T("%1AT=%2 is never enforced: YTime=0 in [Setup]",
                                       "%1AT=%2 не действует: YTime=0 в [Setup]", {q, N(seconds)}));
        else if (seconds > 0 && seconds < ShortestEnforcedSeconds)
            Warning(LineOf(s, "AT"), T("%1AT=%2 is never enforced: the program ignores a limit shorter than %3 "
                                       "seconds; write AT=%3 or more, or 0 for none",
                                       "%1AT=%2 не действует: ограничение короче %3 секунд программа не соблюдает; "
                                       "напишите AT=%3 или больше, или 0 — без ограничения",
                                       {q, N(seconds), N(ShortestEnforcedSeconds)}));
        // AT=2 gives false and AT=3 gives true. YTime is left out of the answer, since
        // CheckQuestions uses the result only when timeLimited is set.
        return seconds >= ShortestEnforcedSeconds;
    }

    // The tests go from the name to its ending, then to the file, its size and its decoding. Each
    // fault returns at once, so a picture gets at most one message, and nothing is read for a name
    // that cannot work. what is the key, with the question in front where there is one.
    void CheckPicture(const std::string& name, int line, const std::string& what) {
        const std::string_view trimmed = TrimBlanks(name);
        const std::string written = what + "=" + name;
        if (trimmed.size() <= LongestNoPictureName) {
            Warning(line, T("%1 names no picture (4 characters or fewer count as none)",
                            "%1 не называет картинку (4 символа и меньше не считаются)", {written}));
            return;
        }
        static const char* const formats[] = {".bmp", ".ico", ".jpg", ".jpeg", ".png", ".gif", ".wmf", ".emf"};
        // Folding lets "MAP.JPG" match ".jpg". The ending is taken from the trimmed name, so
        // blanks behind it do not hide it.
        const std::string folded = FoldedCopy(trimmed);
        const bool known =
            std::any_of(std::begin(formats), std::end(formats), [&](const char* ext) { return folded.ends_with(ext); });
        const std::string empty = T(": it shows as an empty area", ": на её месте будет пусто");
        if (!known) {
            Error(line, T("%1: not a picture format the program shows (BMP, ICO, JPEG, PNG, GIF, WMF, EMF)",
                          "%1: программа не показывает картинки такого формата (BMP, ICO, JPEG, PNG, GIF, WMF, EMF)",
                          {written}) +
                            empty);
            return;
        }
        // A caller may leave ReadPicture unset. The check then ends with the name, and whether the
        // file exists stays open.
        if (!sources.ReadPicture)
            return;
        const std::optional<std::string> bytes = sources.ReadPicture(trimmed);
        // An empty result means the picture was not found. Whether that is an error is up to the
        // caller, through MissingPictureIsError; otherwise the warning adds that the file may
        // still be put beside the exam.
        if (!bytes) {
            const std::string message = T("%1: the picture is not found", "%1: картинка не найдена", {written}) + empty;
            if (sources.MissingPictureIsError)
                Error(line, message);
            else
                Warning(line, message + T(" unless it is put beside the question file",
                                          ", если не положить её рядом с файлом вопросов"));
            return;
        }
        // The size is tested before decoding, so a picture over the limit is never handed to the
        // decoder.
        if (bytes->size() > PictureSizeLimit()) {
            Error(line,
                  T("%1: the picture is larger than the limit of %2 bytes", "%1: картинка больше предела в %2 байт",
                    {written, N(static_cast<long long>(PictureSizeLimit()))}) +
                      empty);
            return;
        }
        // The decoder is optional too. Without one, a picture that was found and is small enough
        // passes.
        if (sources.Decoder && !sources.Decoder->Decodes(*bytes, trimmed))
            Error(line,
                  T("%1: the picture cannot be decoded", "%1: картинку не удаётся декодировать", {written}) + empty);
    }

    const TextLines& text;
    const ExamCheckSources& sources;
    const bool russian;
    // Filled by ReadStructure and not changed afterwards, because setup points into it.
    std::vector<Section> sections;
    std::vector<CheckMessage> messages;
    const Section* setup = nullptr;
    TextLines setupLines;
    // The number of the last question and not the count, in bounds once CheckSetup has run. -1
    // means that there is none to check.
    int lastQuestion = 1;
    bool timeLimited = false;
};

// Counts the single-byte insertions, deletions and replacements that turn a into b, keeping one
// row of the usual table. Case matters here, so NearestName folds both sides first. From "setpu"
// to "setup" it is 2, as swapped letters cost two edits.
int Distance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            // row[j] still holds the value of the row before. It is saved before the next line
            // overwrites it, because the next column needs it as its diagonal.
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

// Gives the closest known name in its own spelling, or an empty string if none is close enough.
// When two are equally close, the earlier one in the list wins.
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
    // The division drops the remainder, so 8 letters still allow 2 edits and 9 allow 3. There must
    // also be fewer edits than letters, or a two-letter name would match any other name of two
    // letters. An empty name therefore never gets a suggestion.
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
        // end equals at when a part is empty, as in "1..2.3". The limit of three digits is tested
        // before std::stoi, so the conversion is never out of range.
        if (end == at || end - at > 3 || std::stoi(std::string(address.substr(at, end - at))) > 255)
            return false;
        ++parts;
        // The fourth part must reach the end of the text, which rules out "1.2.3.4.5" and a dot or
        // blank at the end.
        if (parts == 4)
            return end == address.size();
        if (end >= address.size() || address[end] != '.')
            return false;
        at = end + 1;
    }
    return false;
}

// Adds to messages without clearing it. A text that cannot be decoded gives one error and no
// value, so there is nothing for CheckExamText to work on.
std::optional<std::string> SourceTextForCheck(std::string_view raw, std::vector<CheckMessage>& messages, bool russian) {
    DecodedSource decoded;
    try {
        decoded = DecodeSource(raw);
    } catch (const SourceEncodingError& e) {
        messages.push_back({true, e.Line, ToCp1251(QString::fromStdString(e.Describe(russian)))});
        return std::nullopt;
    }
    // Characters that do not fit Windows-1251 do not stop the check. Each such line gets one error
    // naming its characters, and the text is still returned so that the other faults can be found
    // as well.
    for (const UnwritableLine& bad : decoded.Unwritable) {
        std::string names;
        for (char32_t cp : bad.Characters)
            names += (names.empty() ? "" : " ") + CodePointName(cp);
        messages.push_back({true, bad.Line,
                            Say(russian,
                                "characters outside Windows-1251 (%1): the program cannot show them; kavro-pack "
                                "refuses the text",
                                "символы вне Windows-1251 (%1): программа не может их показать; kavro-pack не примет "
                                "текст",
                                {names})});
    }
    return std::move(decoded.Text);
}

// The Checker lives only for this call, so text and sources need not outlast it. The messages come
// back sorted by line.
std::vector<CheckMessage> CheckExamText(const TextLines& text, const ExamCheckSources& sources) {
    return Checker(text, sources).Run();
}

// Warnings alone do not count, and an empty list gives false.
bool HasErrors(const std::vector<CheckMessage>& messages) {
    return std::any_of(messages.begin(), messages.end(), [](const CheckMessage& m) { return m.Error; });
}

} // namespace kavro
