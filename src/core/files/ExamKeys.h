#pragma once
// The one description of every key an exam text may hold: [Setup], the question sections [V{n}],
// the title-font sections and their keys. The loader reads its keys through this table (a key it does
// not describe is a programming error), the checker judges exam texts against it, the format
// reference lists it, and a settings form can be built from it (groups, labels and explanations).

#include "files/TextLines.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kavro {

enum class KeyScope {
    Setup,       ///< a key of [Setup]
    Question,    ///< a key of a question section [V{n}]
    FontSection, ///< a whole section [Font<name>] describing one title font
    FontKey      ///< a key inside a [Font<name>] section
};

/// How a value is written and read (section text rules: an empty value counts as missing).
enum class KeyType {
    Flag,          ///< 0 or 1 (true when the low 8 bits of the integer are not zero)
    Integer,       ///< decimal, or $/0x hexadecimal, 32 bits
    Real,          ///< a number with a decimal point
    Text,          ///< one line
    MultiLineText, ///< one line in the file, "&<hr>" for each line break
    Picture,       ///< a picture's name: an entry of the packed exam, else a file beside the exam
    Date,          ///< day/month/year, the year of two or four digits
    Address,       ///< a dotted IPv4 address
    SharePath,     ///< a UNC path \\server\share\dir, or a local directory
    Secret,        ///< a password: never shown in clear
    Font,          ///< comma form "name,style,charset,colour,pitch,size"
    FontSection,   ///< a [Font<name>] section with Name, Style, Charset, Color, Pitch, Size
    Colour         ///< a 32-bit colour $00BBGGRR, or $80000000 + a system colour index
};

/// The groups of a settings form; a question's keys form the question editor.
enum class KeyGroup {
    TitlePage,
    Registration,
    QuestionsAndTiming,
    ScoringAndGrades,
    JournalsAndShare,
    ResultServers,
    WindowAndLanguage,
    Question,
    TitleFont
};

struct ExamKey {
    const char* Name; ///< spelled as the program reads it (any letter case matches in a file)
    KeyScope Scope;
    KeyGroup Group;
    KeyType Type;
    const char* Default; ///< the value a missing, empty or invalid key gives, as text ("" = empty)
    int32_t Min = 0;     ///< integers: the range that makes sense (Min > Max: any value)
    int32_t Max = -1;
    // The words of a form, UTF-8; the English explanation is the key's meaning in the reference.
    const char* LabelRu = "";
    const char* HelpRu = "";
    const char* LabelEn = "";
    const char* HelpEn = "";

    bool HasRange() const { return Min <= Max; }
    /// Default of an integer or flag key (0 when the default is no integer).
    int32_t IntegerDefault() const;
};

/// Every described key and section, in the order the program reads them.
std::span<const ExamKey> ExamKeys();

/// The entry for `name` in `scope` (any letter case), or nullptr.
const ExamKey* FindExamKey(KeyScope scope, std::string_view name);

/// The entry the loader reads as `name` (exact spelling); throws std::logic_error when the table does
/// not describe it, so a loader that reads an undescribed key fails every test that loads an exam.
const ExamKey& DescribedKey(KeyScope scope, std::string_view name);

/// ReadString/ReadInteger/ReadFlag of a described key with the table's default.
std::string ReadKeyString(const TextLines& section, KeyScope scope, std::string_view name);
int32_t ReadKeyInteger(const TextLines& section, KeyScope scope, std::string_view name);
bool ReadKeyFlag(const TextLines& section, KeyScope scope, std::string_view name);
/// ReadFontSection of the described section `sectionName` ("FontTopStr").
void ReadKeyFontSection(const TextLines& examText, std::string_view sectionName, FontSpec& font);

/// The names of the form's groups (UTF-8).
const char* GroupLabelRu(KeyGroup group);
const char* GroupLabelEn(KeyGroup group);

} // namespace kavro
