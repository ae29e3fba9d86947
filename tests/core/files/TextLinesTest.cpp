/*
 * Checks the line list on which the settings text rests: splitting text into lines, finding a
 * section by its header, and reading strings, integers, flags and fonts from it. A lookup fills a
 * second list with the section's lines, and the value readers work on that list. Sections share
 * storage with the text they came from, so several tests check that changing or clearing one list
 * leaves the others intact. The tables mostly pin down odd input, where a small change in parsing
 * would silently alter what existing texts mean.
 */
#include "files/TextLines.h"

#include "support/Sanitizers.h"
#include "util/KavroError.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace kavro {
namespace {

using Lines = std::vector<std::string>;

// Copies the lines into strings of their own, which can be compared with a literal list.
Lines ToVector(const TextLines& t) {
    return Lines(t.begin(), t.end());
}

// Builds the list through Append and not from a text, so the splitting rules play no part in tests
// of the readers.
TextLines FromLines(const Lines& lines) {
    TextLines t;
    for (const std::string& line : lines)
        t.Append(line);
    return t;
}

TEST(TextLines, SplitsAtEveryKindOfLineEnd) {
    using namespace std::string_literals;
    // Only CR followed by LF is one line end. LF followed by CR is two, so "a\n\rb" has an empty
    // line in the middle, and CR CR LF is a lone CR and then a pair. The s suffix keeps the
    // embedded NULs in the string; splitting stops at the first of them.
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r", {"a"}},
        {"a\n", {"a"}},
        {"\r\n", {""}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\n\n\n", {"", "", ""}},
        {" [Setup] \t=x ", {" [Setup] \t=x "}},
        {"ab\0cd\r\nef"s, {"ab"}},
        {"\0abc"s, {}},
        {"a\r\n\0\r\nb"s, {"a"}},
        {"\xC0\xFF\r\n\x01", {"\xC0\xFF", "\x01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const TextLines t(c.text);
        EXPECT_EQ(ToVector(t), c.lines);
        // Text() ends every line, so an empty last line survives a round trip.
        EXPECT_EQ(ToVector(TextLines(t.Text())), c.lines);
    }
    // Both lines get an ending, the empty one too; without it, reading the text back would give
    // one line instead of two.
    EXPECT_EQ(FromLines({"a", ""}).Text(), "a\r\n\r\n");
}

// A section runs to the next line that starts with an opening bracket, even if that line is no
// proper header: the one without a closing bracket ends the section before it. A line that starts
// with a blank does not count as a header.
const char* const SectionText = "[Setup]\r\n"
                                "A=1\r\n"
                                "[SETUP]\r\n"
                                "A=2\r\n"
                                " [V0]\r\n"
                                "[V0] \r\n"
                                "[Empty]\r\n"
                                "[V1]\r\n"
                                "X=5\r\n"
                                "\r\n"
                                "[\xA8\xEB\xEA\xE0]\r\n" // [Ёлка]
                                "k=v\r\n"
                                "[not a header, still ends the section\r\n"
                                "after=1\r\n"
                                "[a]b]\r\n"
                                "in=1\r\n"
                                "[Last]";

TEST(TextLines, FindsSectionsByWholeHeaderLine) {
    const TextLines text(SectionText);
    // The name is put between brackets and the whole line must match, ignoring case. So "a]b"
    // finds its line, while "[Setup]" would need doubled brackets. An empty optional means not
    // found, which differs from a section that exists with no lines.
    const struct {
        const char* name;
        std::optional<Lines> lines;
    } cases[] = {
        {"Setup", Lines{"A=1"}},                         // the first of two headers that differ only in case
        {"sEtUp", Lines{"A=1"}},   {"V0", std::nullopt}, // blanks around the brackets make another line
        {" V0", std::nullopt},     {"Empty", Lines{}},
        {"V1", Lines{"X=5", ""}},  {"\xB8\xCB\xCA\xC0", Lines{"k=v"}}, // ёЛКА
        {"a]b", Lines{"in=1"}},    {"Last", Lines{}},
        {"Missing", std::nullopt}, {"", std::nullopt},
        {"[Setup]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The leftover line shows that a failed lookup empties the destination instead of leaving
        // the previous section in it.
        TextLines section = FromLines({"stale"});
        EXPECT_EQ(FindSection(text, section, c.name), c.lines.has_value());
        EXPECT_EQ(ToVector(section), c.lines.value_or(Lines{}));
    }
}

// Lookups stand between the changes on purpose: an index built by an earlier lookup has to be
// brought up to date by Append, Set, SetText and Clear.
TEST(TextLines, HeaderIndexFollowsEveryChange) {
    TextLines text("[A]\r\na=1\r\n");
    TextLines section;
    ASSERT_TRUE(FindSection(text, section, "A"));
    EXPECT_FALSE(FindSection(text, section, "B"));

    text.Append("[B]");
    text.Append("b=2");
    text.Append("[a]"); // a later duplicate never wins
    text.Append("a=3");
    ASSERT_TRUE(FindSection(text, section, "B"));
    EXPECT_EQ(ToVector(section), (Lines{"b=2"}));
    ASSERT_TRUE(FindSection(text, section, "A"));
    EXPECT_EQ(ToVector(section), (Lines{"a=1"}));

    text.Set(0, "[C]");
    EXPECT_TRUE(FindSection(text, section, "C"));
    ASSERT_TRUE(FindSection(text, section, "A"));
    EXPECT_EQ(ToVector(section), (Lines{"a=3"}));

    text.SetText("[D]");
    EXPECT_FALSE(FindSection(text, section, "B"));
    EXPECT_TRUE(FindSection(text, section, "D"));
    text.Clear();
    EXPECT_FALSE(FindSection(text, section, "D"));

    // Copies keep a valid index of their own.
    TextLines original("[X]\r\nx=1\r\n[Y]\r\ny=1");
    // The result is the line number of the header, and -1 when there is none. This lookup comes
    // before the copy so that there is an index to be copied.
    ASSERT_EQ(original.FindHeader("Y"), 2);
    TextLines copy = original;
    copy.Set(2, "[Z]");
    EXPECT_EQ(copy.FindHeader("Y"), -1);
    EXPECT_EQ(original.FindHeader("Y"), 2);

    // Source and destination may be the same list.
    ASSERT_TRUE(FindSection(original, original, "x"));
    EXPECT_EQ(ToVector(original), (Lines{"x=1"}));
}

TEST(TextLines, SectionsShareTheirLinesUntilOneOfThemChanges) {
    TextLines text("[A]\r\na=1\r\nb=2\r\n[B]\r\nc=3");
    TextLines section;
    ASSERT_TRUE(FindSection(text, section, "A"));
    EXPECT_EQ(section[0].data(), text[1].data()) << "a lookup copies no line";
    TextLines copy = section;
    // The copy must get storage of its own before it changes; otherwise the new value would also
    // show up in the section and the text, both checked below.
    copy.Set(0, "a=9");
    copy.Append("[C]");
    // JoinedText puts line ends only between lines, so nothing follows the last one, unlike Text.
    EXPECT_EQ(copy.JoinedText(), "a=9\r\nb=2\r\n[C]");
    EXPECT_EQ(copy.FindHeader("C"), 2);
    EXPECT_EQ(section.JoinedText(), "a=1\r\nb=2");
    EXPECT_EQ(text.JoinedText(), "[A]\r\na=1\r\nb=2\r\n[B]\r\nc=3");
    EXPECT_EQ(ReadString(section, "a", ""), "1");
    // Again source and destination are one list: of its two lines, only the one at index 1
    // remains.
    section.AssignRange(section, 1, 2);
    EXPECT_EQ(section.JoinedText(), "b=2");
    // Clearing the text must not free lines that the section still refers to.
    text.Clear();
    EXPECT_EQ(section[0], "b=2") << "a section outlives its text";
    EXPECT_TRUE(text.Empty());
    EXPECT_EQ(text.begin(), text.end());
    // Equality looks at the lines alone, so the kind of line end in the source text does not
    // matter.
    EXPECT_EQ(TextLines("x\r\ny"), TextLines("x\ny"));
}

#ifndef KAVRO_UNDER_ASAN
TEST(TextLines, ATextOfMoreLinesThanMemoryHoldsIsADamagedFile) {
    // 64 MB of empty lines take a span of 8 bytes each, more than the child may have.
    const std::string text(64u << 20, '\n');
    // The limit is set in a child process because it would otherwise stay in force for all the
    // tests that follow.
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{};
        // Reads the current limits first so that only the soft one is lowered and the hard one is
        // passed back unchanged.
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = 512u << 20;
        setrlimit(RLIMIT_AS, &limit);
        TextLines lines;
        try {
            lines.SetText(text);
        } catch (const ECorruptFile&) {
            // The list must also be empty after the failure, with no half-split text left in it.
            // The child leaves through _exit so that it does not run the parent's exit handlers or
            // flush its buffers a second time.
            _exit(lines.Empty() ? 0 : 2);
        } catch (...) {
            _exit(3);
        }
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status, so a normal exit is checked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
#endif

TEST(TextLines, ReadStringTakesTheFirstExactKey) {
    // Nothing is trimmed: the first line has the key "AllZ " with a trailing blank and the value "
    // 5", so asking for "AllZ" skips it and finds 3.
    const TextLines section = FromLines({"AllZ = 5", "AllZ=3", "allz=7", "YTime=", "YTime=9", "Eq=a=b",
                                         "Blank=  ", "\xCA\xEB=\xE7\xED", "=empty key", "NoEquals"});
    // Keys match whole, ignoring case, and end at the first equals sign: "Eq" gives "a=b" and
    // "Eq=a" finds nothing. The first matching line decides even when its value is empty, so YTime
    // gives the default and not 9.
    const struct {
        const char* key;
        std::string value;
    } cases[] = {
        {"AllZ", "3"},       {"ALLZ", "3"},        {"AllZ ", " 5"},
        {"YTime", "dflt"}, // empty value means missing, and the later line does not count
        {"Eq", "a=b"},       {"Blank", "  "},      {"\xEA\xCB", "\xE7\xED"}, // Кл=зн found as кЛ
        {"", "empty key"},   {"NoEquals", "dflt"}, {"Eq=a", "dflt"},
        {"Missing", "dflt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ReadString(section, c.key, "dflt"), c.value);
    }
}

TEST(TextLines, ParseIntegerAcceptsExactlyTheDocumentedSyntax) {
    // Decimal numbers may have a sign and any number of leading zeros but must fit 32 bits.
    // Hexadecimal ones take no sign and at most eight digits, so "0x000000001" is refused although
    // its value is 1, and $FFFFFFFF wraps to -1. Leading spaces are accepted, but not tabs or
    // anything after the number.
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"0", 0},
        {"5", 5},
        {"   5", 5},
        {"+5", 5},
        {"-12", -12},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"00000000002147483647", 2147483647},
        {"$A", 10},
        {"0x0a", 10},
        {"0XfF", 255},
        {"xff", 255},
        {"X10", 16},
        {" $A", 10},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$7FFFFFFF", 2147483647},
        {"0x00000001", 1},
        // invalid
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"0x000000001", std::nullopt},
        {"5 ", std::nullopt},
        {"5x", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"\t5", std::nullopt},
        {"1e3", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"x", std::nullopt},
        {"-$A", std::nullopt},
        {"+0x1", std::nullopt},
        {"$G", std::nullopt},
        {"0x-1", std::nullopt},
        {"$ A", std::nullopt},
        {"00x1", std::nullopt},
        {"$A ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A value no row expects, which shows that a failed parse leaves the output untouched.
        int32_t value = 4242;
        EXPECT_EQ(ParseInteger(c.text, value), c.value.has_value());
        EXPECT_EQ(value, c.value.value_or(4242));
    }
}

TEST(TextLines, IntegersAndFlagsFallBackToTheDefault) {
    const TextLines section = FromLines({"Five=5", "Spaced=5 ", "Junk=5x", "Empty=", "Hex=$FFFFFFFF", "One=1", "Two=2",
                                         "Minus=-1", "Zero=0", "Big=256", "HexLow=$101", "Yes=yes"});
    // A flag looks only at the low byte of the integer: 256 is 0x100 and counts as false, 257 is
    // 0x101 and counts as true. Text that is not an integer, such as "yes", gives the default.
    const struct {
        const char* key;
        int32_t integer;          // with default -7
        std::optional<bool> flag; // nullopt: the default, whichever it is
    } cases[] = {
        {"Five", 5, true},
        {"Spaced", -7, std::nullopt},
        {"Junk", -7, std::nullopt},
        {"Empty", -7, std::nullopt},
        {"Missing", -7, std::nullopt},
        {"Hex", -1, true},
        {"One", 1, true},
        {"Two", 2, true},
        {"Minus", -1, true},
        {"Zero", 0, false},
        {"Big", 256, false},
        {"HexLow", 257, true},
        {"Yes", -7, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ReadInteger(section, c.key, -7), c.integer);
        // Asking with both defaults separates a flag that was really read from one that merely
        // equals the default.
        EXPECT_EQ(ReadFlag(section, c.key, false), c.flag.value_or(false));
        EXPECT_EQ(ReadFlag(section, c.key, true), c.flag.value_or(true));
    }
    // Even the smallest integer works as a default, so no value is reserved to mean "missing".
    EXPECT_EQ(ReadInteger(section, "Missing", INT32_MIN), INT32_MIN);
}

// The parameters follow the order of the fields in a font text: name, style, charset, color,
// pitch, size.
FontSpec Font(std::string name, uint8_t style, uint8_t charset, int32_t color, uint8_t pitch, int32_t size) {
    FontSpec f;
    f.Name = std::move(name);
    f.Style = style;
    f.Charset = charset;
    f.Color = color;
    f.Pitch = pitch;
    f.Size = size;
    return f;
}

// Distinct from every default, so that an attribute left unset shows.
const FontSpec Start = Font("Start", 0x0F, 77, 123456, 9, 99);

TEST(TextLines, FontFromTextSetsAllAttributes) {
    // Empty or absent fields take the defaults: MS Sans Serif, size 8 and zero for the rest.
    // Style, charset and pitch keep only their low byte, so 257 becomes 1, 460 becomes 204 and 258
    // becomes 2, while color and size keep the full integer. Fields after the sixth are ignored.
    const struct {
        const char* text;
        FontSpec font;
    } cases[] = {
        {"", Font("MS Sans Serif", 0, 0, 0, 0, 8)},
        {",,,,,", Font("MS Sans Serif", 0, 0, 0, 0, 8)},
        {"Arial,,204", Font("Arial", 0, 204, 0, 0, 8)},
        {"MS Sans Serif,0,0,-2147483640,0,8", Font("MS Sans Serif", 0, 0, -2147483640, 0, 8)},
        {"Times,15,204,$FF,2,12,extra,x", Font("Times", 15, 204, 255, 2, 12)},
        {"Arial,257,460,0x00FF00,258,-3", Font("Arial", 1, 204, 0xFF00, 2, -3)},
        {" Arial , 1", Font(" Arial ", 1, 0, 0, 0, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FontSpec f = Start;
        FontFromText(c.text, f);
        EXPECT_EQ(f, c.font);
    }
}

TEST(TextLines, FontFromTextStopsAtTheBadField) {
    // Fields are stored one by one as they are read, so an error leaves a mixture. With
    // "X,1,2,zz,4,5" the name, style and charset are new, while color, pitch and size keep their
    // old values although 4 and 5 are valid.
    const struct {
        const char* text;
        const char* message;
        FontSpec font;
    } cases[] = {
        {"Arial,b", "'b' is not a valid integer value", Font("Arial", 0x0F, 77, 123456, 9, 99)},
        {"X,1,2,zz,4,5", "'zz' is not a valid integer value", Font("X", 1, 2, 123456, 9, 99)},
        {",1,2,3,4,5 ", "'5 ' is not a valid integer value", Font("MS Sans Serif", 1, 2, 3, 4, 99)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FontSpec f = Start;
        try {
            FontFromText(c.text, f);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(f, c.font);
    }
}

TEST(TextLines, ReadFontSectionUsesKeyDefaultsAndLeavesMissingFontsAlone) {
    // The section name is "Font" plus the given name, matched without regard to case. Unlike the
    // one-line form, a bad value here raises nothing: "bold" gives style 0 and "12 " with its
    // trailing blank gives size 8.
    const TextLines text("[Setup]\r\n"
                         "[FontTopStr]\r\nName=Arial\r\nStyle=3\r\nCharset=204\r\nColor=$FF\r\nPitch=1\r\nSize=14\r\n"
                         "[fontcedit]\r\nName=\r\nStyle=bold\r\nSize=12 \r\nColor=-2147483640\r\n");
    FontSpec f = Start;
    ReadFontSection(text, "TopStr", f);
    EXPECT_EQ(f, Font("Arial", 3, 204, 255, 1, 14));
    f = Start;
    ReadFontSection(text, "CEdit", f);
    EXPECT_EQ(f, Font("MS Sans Serif", 0, 0, -2147483640, 0, 8));
    f = Start;
    // There is no section for this name, so the font keeps every attribute instead of being reset
    // to the defaults.
    ReadFontSection(text, "JobEdit", f);
    EXPECT_EQ(f, Start);
}

TEST(TextLines, LineBreakHelpers) {
    // The marker must match exactly, in lower case and complete. In "&&<hr>hr>" only the inner
    // marker is replaced, and the characters around the new line break stay as they are.
    const struct {
        std::string text, decoded;
    } decodeCases[] = {
        {"a&<hr>&<hr>b", "a\r\n\r\nb"},
        {"&<HR>", "&<HR>"},
        {"&&<hr>hr>", "&\r\nhr>"},
        {"&<hr", "&<hr"},
        {"&<hr>", "\r\n"},
        {"", ""},
    };
    for (const auto& c : decodeCases)
        EXPECT_EQ(DecodeLineBreaks(c.text), c.decoded) << c.text;

    // Only CR LF pairs are removed, and lone CRs and LFs stay. Removal goes on until no pair is
    // left: "\r\r\n\n" shrinks to "\r\n" and then to nothing. "\n\r\n\r" loses its middle pair and
    // ends as "\n\r", which is not a pair in that order.
    const struct {
        std::string text, removed;
    } removeCases[] = {
        {"a\r\nb", "ab"},         {"a\rb\nc\n\r", "a\rb\nc\n\r"}, {"\r\n\r\n", ""},
        {"\r\r\n\n", ""}, // deleting the inner pair forms another
        {"x\r\r\r\n\n\ny", "xy"}, {"\n\r\n\r", "\n\r"},           {"", ""},
    };
    for (const auto& c : removeCases)
        EXPECT_EQ(RemoveLineBreaks(c.text), c.removed) << testing::PrintToString(c.text);
}

} // namespace
} // namespace kavro
