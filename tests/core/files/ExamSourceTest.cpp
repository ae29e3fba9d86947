/*
 * Checks the way between an exam's source text and the stored form: UTF-8 or Windows-1251 goes in,
 * Windows-1251 with CR LF comes out, and a character that cannot be stored is reported with its
 * line. The way back gives UTF-8 with LF. The rest covers which picture names an exam text asks
 * for and which plain file name is made from a stored one. Most tests are tables of input and
 * expected result.
 */
#include "files/ExamSource.h"

#include "util/KavroError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro {
namespace {

using Names = std::vector<std::string>;

// In the conversion test expected is the whole output; in the error test it is only the beginning
// of the message.
struct SourceCase {
    const char* what;
    std::string input;
    std::string expected;
};

TEST(ExamSource, SourceTextBecomesWindows1251WithCrLf) {
    // A lone CR, a lone LF and a CR LF pair each end one line. In "a\rb\n\rc\r\n" the LF and the
    // CR after b are two ends, so an empty line stands between b and c.
    const SourceCase cases[] = {
        {"ascii, LF", "[Setup]\nAllZ=1\n", "[Setup]\r\nAllZ=1\r\n"},
        {"every line end", "a\rb\n\rc\r\n", "a\r\nb\r\n\r\nc\r\n"},
        {"UTF-8 Cyrillic", "S1=\xD0\x9A\xD1\x80\xD1\x83\xD0\xB3 \xC2\xAB\xE2\x84\x96\xC2\xBB",
         "S1=\xCA\xF0\xF3\xE3 \xAB\xB9\xBB"},
        {"byte-order mark dropped", "\xEF\xBB\xBF[Setup]", "[Setup]"},
        {"Windows-1251 kept", "S1=\xCA\xF0\xF3\xE3\n", "S1=\xCA\xF0\xF3\xE3\r\n"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SourceToCp1251(c.input), c.expected) << c.what;
}

TEST(ExamSource, UnwritableCharacterNamesItsLine) {
    const SourceCase cases[] = {
        {"snowman on line 3", "[Setup]\nCEdit=\xD0\x9A\na\xE2\x98\x83", "line 3: the character U+2603"},
        {"lone CR counts as a line end", "a\rb\r\xF0\x9F\x98\x80\n", "line 3: the character U+1F600"},
        {"broken UTF-8 after a byte-order mark", "\xEF\xBB\xBFok\n\xD0\x9A\xFF\n",
         "line 2: the text is not valid UTF-8"},
        {"unassigned byte of the code page", "a\r\n\xCA\n\xCA\x98", "line 3: the byte 0x98"},
    };
    for (const auto& c : cases) {
        try {
            SourceToCp1251(c.input);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const KavroError& e) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the message begins with the expected words.
            EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << c.what << ": " << e.what();
        }
    }
}

TEST(ExamSource, Utf8ValidityIsStrict) {
    EXPECT_TRUE(IsValidUtf8("plain \xD0\x9A \xE2\x82\xAC \xF0\x9F\x98\x80"));
    // In order: two overlong forms, a surrogate, two values above U+10FFFF, a lead byte with
    // nothing after it, a lone continuation byte and a sequence cut short.
    for (const char* bad : {"\xC0\x80", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xD0",
                            "\x80", "\xE2\x82"})
        EXPECT_FALSE(IsValidUtf8(bad)) << testing::PrintToString(std::string(bad));
}

TEST(ExamSource, OutputForLinuxIsUtf8WithLf) {
    EXPECT_EQ(Cp1251ToUtf8("\xCA\xF0\xF3\xE3\r\nb\rc\n"), "\xD0\x9A\xD1\x80\xD1\x83\xD0\xB3\nb\nc\n");
}

TEST(ExamSource, PicturesNamedByTheExam) {
    // AllZ=2 is the number of the last question, so V0 to V2 are searched and V3 is not. The short
    // name a.b, the blank P3 and the P5 key give no picture, and ONE.BMP repeats a name already
    // listed.
    const TextLines text("[Setup]\r\nAllZ=2\r\nPathGraph=title.jpg\r\n"
                         "[V0]\r\nP1=C:\\Pics\\one.bmp\r\nP2=a.b\r\nP3=  \r\nP4= two.ico \r\n"
                         "[V1]\r\nP1=c:\\pics\\ONE.BMP\r\nP2=three.wmf\r\n"
                         "[V2]\r\nP4=four.emf\r\nP5=five.jpg\r\n"
                         "[V3]\r\nP1=beyond.jpg\r\n");
    // Kept as written (the program asks for them by that name), once per name regardless of case.
    EXPECT_EQ(ExamPictureNames(text), (Names{"title.jpg", "C:\\Pics\\one.bmp", " two.ico ", "three.wmf", "four.emf"}));
}

TEST(ExamSource, PictureDiscoveryDefaultsAndLimits) {
    // AllZ defaults to 1: V0 and V1 only; a short title picture name is no picture.
    EXPECT_EQ(ExamPictureNames(TextLines("[Setup]\nPathGraph=x.jp\n[V1]\nP1=one.bmp\n[V2]\nP1=two.bmp\n")),
              (Names{"one.bmp"}));
    // 1023 is the largest AllZ accepted. One more, a negative number or a text without [Setup] is
    // an error rather than an empty list.
    EXPECT_EQ(ExamPictureNames(TextLines("[Setup]\nAllZ=1023\n")), Names{});
    for (const char* bad : {"[V0]\nP1=one.bmp\n", "[Setup]\nAllZ=1024\n", "[Setup]\nAllZ=-1\n"})
        EXPECT_THROW(ExamPictureNames(TextLines(bad)), KavroError) << bad;
}

TEST(ExamSource, FileNamesFromStoredNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Авторы\\pic.bmp", "pic.bmp"},
        {"dir/sub/pic.jpg", "pic.jpg"},
        {"../../etc/passwd", "passwd"},
        {"/etc/passwd", "passwd"},
        {"C:pic.ico", "pic.ico"},
        {"  pic.bmp  ", "pic.bmp"},
        {"dir\\..", ""},
        {"..", ""},
        {".", ""},
        {"dir/", ""},
        {"", ""},
        {"bad\x01name", ""},
    };
    // What follows the last slash, backslash or drive colon is kept and trimmed of blanks. An
    // empty result means that no file name can be made, as for dot names, a trailing slash or a
    // control character.
    for (const auto& [stored, file] : cases)
        EXPECT_EQ(EntryFileName(stored), file) << stored;
}

} // namespace
} // namespace kavro
