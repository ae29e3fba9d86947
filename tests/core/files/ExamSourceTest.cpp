/*
 * Pins down how exam source text is brought to Windows-1251 with CR LF line ends, and what is
 * reported when it cannot be. SourceToCp1251 is checked by whole results and message prefixes,
 * DecodeSource by the encoding it settles on or by the kind and line numbers of its error. One
 * small exam spelled in several code pages feeds the DecodeSource tests, so a change to Cp1251Exam
 * changes what other inputs must decode to. The remaining tests cover output for Linux and the
 * picture names in an exam.
 */
#include "files/ExamSource.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro {
namespace {

using Names = std::vector<std::string>;

// One row of a conversion table: `expected` is the complete output in the first test below, but
// only the start of the error message in the second.
struct SourceCase {
    const char* what;
    std::string input;
    std::string expected;
};

// The line-end row holds four ends: CR alone after a, LF after b, CR alone before c, and one CR LF
// pair. LF followed by CR is thus two ends, not a pair, which gives the empty line between b and
// c.
TEST(ExamSource, SourceTextBecomesWindows1251WithCrLf) {
    const SourceCase cases[] = {
        {"ascii, LF", "[Setup]\nAllZ=1\n", "[Setup]\r\nAllZ=1\r\n"},
        {"every line end", "a\rb\n\rc\r\n", "a\r\nb\r\n\r\nc\r\n"},
        {"UTF-8 Cyrillic", "S1=\xD0\x9A\xD1\x80\xD1\x83\xD0\xB3 \xC2\xAB\xE2\x84\x96\xC2\xBB",
         "S1=\xCA\xF0\xF3\xE3 \xAB\xB9\xBB"},
        {"byte-order mark dropped", "\xEF\xBB\xBF[Setup]", "[Setup]"},
        {"byte-order mark inside a line dropped", "S1=\xD0\x9A\xEF\xBB\xBF,0\n", "S1=\xCA,0\r\n"},
        {"Windows-1251 kept", "S1=\xCA\xF0\xF3\xE3\n", "S1=\xCA\xF0\xF3\xE3\r\n"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SourceToCp1251(c.input), c.expected) << c.what;
}

// Lines are counted from 1 in the input, where CR, LF and CR LF each end one. The byte-order mark
// settles the third row as UTF-8: without it, D0 9A FF could pass for three Windows-1251 letters
// instead of an error.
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
            // rfind from position 0 can match only at the very start, so this is a prefix test;
            // the rest of the message is left free.
            EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << c.what << ": " << e.what();
        }
    }
}

// The Cyrillic of a small exam ("Физика, 8 класс", "Единица массы в системе СИ", "Килограмм", "Грамм").
const std::string Koi8r =
    "[Setup]\nCEdit=\xE6\xC9\xDA\xC9\xCB\xC1, 8 \xCB\xCC\xC1\xD3\xD3\n[V0]\nVopros=\xE5\xC4\xC9\xCE"
    "\xC9\xC3\xC1 \xCD\xC1\xD3\xD3\xD9 \xD7 \xD3\xC9\xD3\xD4\xC5\xCD\xC5 \xF3\xE9\nS1=\xEB\xC9"
    "\xCC\xCF\xC7\xD2\xC1\xCD\xCD\nS2=\xE7\xD2\xC1\xCD\xCD\n";
const std::string Cp866 =
    "[Setup]\nCEdit=\x94\xA8\xA7\xA8\xAA\xA0, 8 \xAA\xAB\xA0\xE1\xE1\n[V0]\nVopros=\x85\xA4\xA8\xAD"
    "\xA8\xE6\xA0 \xAC\xA0\xE1\xE1\xEB \xA2 \xE1\xA8\xE1\xE2\xA5\xAC\xA5 \x91\x88\nS1=\x8A\xA8"
    "\xAB\xAE\xA3\xE0\xA0\xAC\xAC\nS2=\x83\xE0\xA0\xAC\xAC\n";
const std::string Iso88595 = "[Setup]\nCEdit=\xC4\xD8\xD7\xD8\xDA\xD0, 8 \xDA\xDB\xD0\xE1\xE1\n[V0]\nVopros=\xB5\xD4"
                             "\xD8\xDD\xD8\xE6\xD0 \xDC\xD0\xE1\xE1\xEB \xD2 \xE1\xD8\xE1\xE2\xD5\xDC\xD5 \xC1\xB8\nS1="
                             "\xBA\xD8\xDB\xDE\xD3\xE0\xD0\xDC\xDC\nS2=\xB3\xE0\xD0\xDC\xDC\n";
// Has CR LF already, unlike the three samples above, so decoded text can be compared with it as it
// stands. Its S2 differs from theirs too: capitals, and «ОК» at the end.
const std::string Cp1251Exam =
    "[Setup]\r\nCEdit=\xD4\xE8\xE7\xE8\xEA\xE0, 8 \xEA\xEB\xE0\xF1\xF1\r\n[V0]\r\nVopros=\xC5"
    "\xE4\xE8\xED\xE8\xF6\xE0 \xEC\xE0\xF1\xF1\xFB \xE2 \xF1\xE8\xF1\xF2\xE5\xEC\xE5 \xD1\xC8"
    "\r\nS1=\xCA\xE8\xEB\xEE\xE3\xF0\xE0\xEC\xEC\r\nS2=\xC3\xD0\xC0\xCC\xCC \xAB\xCE\xCA\xBB\r\n";

std::string FromUtf8(const char* utf8) {
    return ToCp1251(QString::fromUtf8(utf8));
}

// Puts the byte-order mark first. Each character of Windows-1251 fits one 16-bit unit, so К
// (U+041A) becomes 04 1A in big-endian order and 1A 04 in little-endian.
std::string Utf16(const std::string& cp1251, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (QChar c : FromCp1251(cp1251)) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        // The braces build a string of exactly two chars. That keeps zero bytes, such as the high
        // half of an ASCII character, where a C string would end.
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// Lines 1..n of "key=value" with `line` at number `at`.
std::string Lines(int count, int at, const std::string& line, const std::string& filler) {
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += (i == at ? line : filler) + "\n";
    return out;
}

TEST(ExamSource, EveryEncodingReadIsTold) {
    // The conversion also leaves bare LF, so inputs built from this must get their CR LF back
    // before they equal Cp1251Exam.
    const std::string utf8 = Cp1251ToUtf8(Cp1251Exam);
    const struct {
        const char* what;
        std::string input;
        SourceEncoding encoding;
    } cases[] = {
        {"UTF-8", utf8, SourceEncoding::Utf8},
        {"ASCII", "[Setup]\nAllZ=0\n", SourceEncoding::Utf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, SourceEncoding::Utf8WithBom},
        {"UTF-16 LE", Utf16(Cp1251Exam, false), SourceEncoding::Utf16},
        {"UTF-16 BE", Utf16(Cp1251Exam, true), SourceEncoding::Utf16},
        // «ОК» holds bytes that happen to form a UTF-8 sequence (CA BB).
        {"Windows-1251, capitals and guillemets", Cp1251Exam, SourceEncoding::Cp1251},
        // Capitals and units with a prefix, which turn from small to capital letters.
        {"Windows-1251, units",
         FromUtf8("[Setup]\nCEdit=ФИЗИКА\n[V0]\nVopros=МОЩНОСТЬ ЧАЙНИКА\nS1=2 кВт\nS2=5 мА\n"
                  "S3=3 кВ\nS4=1 МГц\nS5=7 мкФ\n"),
         SourceEncoding::Cp1251},
        // Bulgarian writes "ъ" often.
        {"Windows-1251, Bulgarian",
         FromUtf8("[Setup]\nCEdit=Държавен изпит по български език\n[V0]\nVopros=Къде "
                  "е ударението в думата съдържание?\nS1=първата сричка\nS2=втората\n"),
         SourceEncoding::Cp1251},
    };
    for (const auto& c : cases) {
        const DecodedSource decoded = DecodeSource(c.input);
        EXPECT_EQ(decoded.Encoding, c.encoding) << c.what;
        if (c.encoding == SourceEncoding::Cp1251) {
            EXPECT_EQ(decoded.Text, NormaliseLineEnds(c.input)) << c.what;
        } else if (c.input.size() > 30) {
            // The ASCII row is 15 bytes long and does not come here: it is not made from
            // Cp1251Exam, so only its encoding is compared.
            EXPECT_EQ(decoded.Text, Cp1251Exam) << c.what;
        }
    }
}

TEST(ExamSource, TextInNoEncodingReadIsRefusedAtItsLine) {
    using Kind = SourceEncodingError::Kind;
    const std::string cyrillic = "S1=\xD0\x95\xD0\xB4\xD0\xB8\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0"; // UTF-8 "Единица"
    // "И" in UTF-8 holds the byte 0x98, which Windows-1251 lacks: the line named is still the foreign one.
    const std::string withI = "S2=\xD0\x98\xD0\xB3\xD0\xBE\xD1\x80\xD1\x8C";
    // EA opens a three-byte UTF-8 sequence, but E3 cannot continue one, so this line is not valid
    // UTF-8.
    const std::string kg = "S3=100 \xEA\xE3"; // "кг" in Windows-1251
    const struct {
        const char* what;
        std::string input;
        Kind kind;
        int line;
        int otherLine;
    } cases[] = {
        {"a Windows-1251 word in UTF-8", "[Setup]\n" + Lines(50, 29, withI, cyrillic) + kg + "\n", Kind::ForeignInUtf8,
         52, 2},
        {"a UTF-8 word in Windows-1251", "[Setup]\n" + Lines(10, 7, cyrillic, kg), Kind::Utf8InForeign, 8, 2},
        {"KOI8-R", Koi8r, Kind::OtherCodePage, 2, 0},
        {"CP866", Cp866, Kind::OtherCodePage, 2, 0},
        {"ISO 8859-5", Iso88595, Kind::OtherCodePage, 4, 0},
        {"UTF-16 without a byte-order mark", Utf16(Cp1251Exam, false).substr(2), Kind::NulByte, 1, 0},
        {"UTF-16 cut in a character", Utf16("[Setup]\r\nA", false) + "x", Kind::BrokenUtf16, 2, 0},
        {"UTF-16 with a lone surrogate", Utf16("a\r\nb\r\n", true) + "\xD8\x01", Kind::BrokenUtf16, 3, 0},
        {"broken UTF-8 after a byte-order mark", "\xEF\xBB\xBFok\n\xD0\x9A\xFF\n", Kind::BrokenUtf8, 2, 0},
        {"0x98 in Windows-1251", "a\r\n\xCA\n\xCA\x98", Kind::Byte98, 3, 0},
    };
    for (const auto& c : cases) {
        try {
            DecodeSource(c.input);
            ADD_FAILURE() << c.what << ": read";
        } catch (const SourceEncodingError& e) {
            EXPECT_EQ(e.What, c.kind) << c.what << ": " << e.what();
            EXPECT_EQ(e.Line, c.line) << c.what << ": " << e.what();
            EXPECT_EQ(e.OtherLine, c.otherLine) << c.what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << e.what();
            EXPECT_NE(e.Describe(true), e.Describe(false));
        }
    }
}

TEST(ExamSource, Utf8ValidityIsStrict) {
    EXPECT_TRUE(IsValidUtf8("plain \xD0\x9A \xE2\x82\xAC \xF0\x9F\x98\x80"));
    // In turn: two overlong forms, the surrogate U+D800, U+110000 just past the last code point, a
    // lead byte beyond F4, a sequence cut after its lead byte, a continuation byte on its own, and
    // a three-byte sequence one byte short.
    for (const char* bad : {"\xC0\x80", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xD0",
                            "\x80", "\xE2\x82"})
        EXPECT_FALSE(IsValidUtf8(bad)) << testing::PrintToString(std::string(bad));
}

TEST(ExamSource, OutputForLinuxIsUtf8WithLf) {
    EXPECT_EQ(Cp1251ToUtf8("\xCA\xF0\xF3\xE3\r\nb\rc\n"), "\xD0\x9A\xD1\x80\xD1\x83\xD0\xB3\nb\nc\n");
}

TEST(ExamSource, PicturesNamedByTheExam) {
    // AllZ=2 is the last section number, not a count: V0 to V2 are read and V3 is left out. Within
    // a section P1 to P4 are read, so five.jpg under P5 is missing from the result. The
    // three-character a.b and the blank P3 name no picture either.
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
    // 1023 is accepted and 1024 below is refused, which fixes the upper limit. Sections that do
    // not exist add no names.
    EXPECT_EQ(ExamPictureNames(TextLines("[Setup]\nAllZ=1023\n")), Names{});
    for (const char* bad : {"[V0]\nP1=one.bmp\n", "[Setup]\nAllZ=1024\n", "[Setup]\nAllZ=-1\n"})
        EXPECT_THROW(ExamPictureNames(TextLines(bad)), KavroError) << bad;
}

// The part after the last slash, backslash or colon is taken, and blanks around it go:
// ../../etc/passwd comes down to passwd. Where nothing usable is left, as with .. or a control
// character, the result is an empty string, which a caller has to expect.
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
    for (const auto& [stored, file] : cases)
        EXPECT_EQ(EntryFileName(stored), file) << stored;
}

} // namespace
} // namespace kavro
