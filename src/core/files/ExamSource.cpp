/*
 * Turns the raw bytes of an exam text into Windows-1251 with CR LF line ends, and back into UTF-8
 * with LF. DecodeSource picks the encoding from a byte-order mark, or else tries UTF-8 and then
 * Windows-1251. It throws SourceEncodingError, with a line number, for bytes that fit neither or
 * mix both. Characters the code page lacks become "?" and are listed in the result, which
 * SourceToCp1251 turns into an error. The last functions work on decoded text: they collect the
 * picture names an exam mentions and find the matching files on disk. The checks depend on their
 * order, because an earlier one explains bytes that a later one would blame on something else.
 */
#include "files/ExamSource.h"

#include "files/ExamKeys.h"
#include "files/QuestionCount.h"
#include "texts/Cp1251.h"
#include "texts/Trim.h"
#include "util/KavroError.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <set>

namespace kavro {
namespace {

constexpr std::string_view Utf8Bom{"\xEF\xBB\xBF"};
// The run state holds at most this many questions; the program refuses a larger AllZ.

bool HasNonAscii(std::string_view bytes) {
    // The bytes are read as unsigned char because plain char may be signed, and then no byte would
    // compare as 0x80 or more.
    for (unsigned char c : bytes)
        if (c >= 0x80)
            return true;
    return false;
}

std::string LineError(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// 1-based line of `offset` in a text with CR LF line ends.
int LineNumberAt(std::string_view text, size_t offset) {
    // Counts the LF bytes before `offset`, so a CR or LF belongs to the line it ends. `offset` may
    // equal the text's size but must not exceed it.
    int line = 1;
    for (size_t i = 0; i < offset; ++i)
        line += text[i] == '\n';
    return line;
}

// Offset of the first byte that starts no well-formed UTF-8 sequence (no overlong forms, surrogates or
// code points past U+10FFFF), or npos.
size_t Utf8ErrorAt(std::string_view bytes) {
    // Each pass of the loop takes one whole sequence, so the offset returned is that of a lead
    // byte or stray byte, never of the bad continuation byte behind a lead. That byte is always
    // 0x80 or more, which the callers rely on when they quote the run around it.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t cp = 0;
        char32_t least = 0;
        // The lead byte gives the length and the top bits of the code point. C0 and C1 could only
        // begin overlong forms, 80..BF are continuation bytes, and F5 and up lie past U+10FFFF, so
        // all of these reach the final else. Example: D0 9F gives cp = 0x10, then (0x10 << 6) |
        // 0x1F = 0x41F, the letter "П".
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
            least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
            least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
            least = 0x10000;
        } else {
            return i;
        }
        // A sequence cut off by the end of the text counts as an error at its lead byte. The test
        // also keeps the loop below from reading past the end.
        if (n - i < length)
            return i;
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The lead byte alone does not settle these cases: E0 80 80 decodes to 0, below `least`
        // 0x800; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += length;
    }
    return std::string_view::npos;
}

std::string Hex(std::string_view bytes) {
    std::string out;
    // Room for two hex digits and the terminating NUL. No more than eight bytes are shown, and "
    // ..." marks that some were left out.
    char buffer[4];
    for (unsigned char c : bytes.substr(0, 8)) {
        std::snprintf(buffer, sizeof buffer, "%02X", c);
        out += out.empty() ? "" : " ";
        out += buffer;
    }
    return bytes.size() > 8 ? out + " ..." : out;
}

// The run of non-ASCII bytes around `at` (a word of Cyrillic, say), at most 24 bytes.
std::string_view RunAround(std::string_view line, size_t at) {
    // Goes back at most 12 bytes, so at least 12 of the 24 remain for `at` and what follows it.
    // Line ends are ASCII and stop the run, so a whole text may be passed instead of one line.
    size_t begin = at;
    while (begin > 0 && at - begin < 12 && static_cast<unsigned char>(line[begin - 1]) >= 0x80)
        --begin;
    size_t end = at;
    while (end < line.size() && end - begin < 24 && static_cast<unsigned char>(line[end]) >= 0x80)
        ++end;
    return line.substr(begin, end - begin);
}

// How a run of bytes reads in Windows-1251, quoted, with the bytes themselves.
std::string AsCp1251(std::string_view bytes) {
    return "\"" + FromCp1251(bytes).toStdString() + "\" (" + Hex(bytes) + ")";
}

// The views point into `text`, which must outlive them. A text that ends in CR LF gives a last
// empty line, and an empty text gives one empty line, so joining the lines with CR LF restores the
// text exactly.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// A line is surely UTF-8 when it holds two multi-byte sequences in a row (a word of Cyrillic) or one of
// three or four bytes: Windows-1251 text almost never happens to look so.
bool SurelyUtf8(std::string_view line) {
    // The line must be well-formed before the loop below runs, since that loop steps over
    // sequences by their lead byte without checking the rest.
    if (!HasNonAscii(line) || Utf8ErrorAt(line) != std::string_view::npos)
        return false;
    bool previousMulti = false;
    for (size_t i = 0; i < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
            previousMulti = false;
            ++i;
            continue;
        }
        if (c >= 0xE0)
            return true;
        // "Да" is D0 94 D0 B0: the first pair sets previousMulti and the second returns true. A
        // single two-byte sequence between ASCII characters proves nothing, because it could also
        // be two Windows-1251 characters.
        if (previousMulti)
            return true;
        previousMulti = true;
        i += 2;
    }
    return false;
}

void RefuseMixed(const std::vector<std::string_view>& lines) {
    // Line numbers start at 1, so 0 means that no such line was found yet. Lines that are pure
    // ASCII, or valid UTF-8 without being surely so, count for neither side.
    int firstUtf8 = 0;
    int firstForeign = 0;
    int utf8Lines = 0;
    int foreignLines = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (SurelyUtf8(lines[i])) {
            ++utf8Lines;
            firstUtf8 = firstUtf8 ? firstUtf8 : number;
        } else if (Utf8ErrorAt(lines[i]) != std::string_view::npos) {
            ++foreignLines;
            firstForeign = firstForeign ? firstForeign : number;
        }
    }
    if (utf8Lines == 0 || foreignLines == 0)
        return;
    using Kind = SourceEncodingError::Kind;
    // The rarer kind is taken for the intruder and its first line is reported, with the first line
    // of the other kind as the counterpart. On a tie the text counts as UTF-8.
    if (utf8Lines >= foreignLines) {
        const std::string_view line = lines[static_cast<size_t>(firstForeign - 1)];
        throw SourceEncodingError(Kind::ForeignInUtf8, firstForeign, AsCp1251(RunAround(line, Utf8ErrorAt(line))),
                                  firstUtf8);
    }
    const std::string_view line = lines[static_cast<size_t>(firstUtf8 - 1)];
    size_t at = 0;
    // Needs no bounds check: SurelyUtf8 accepted this line, so it holds a non-ASCII byte.
    while (static_cast<unsigned char>(line[at]) < 0x80)
        ++at;
    std::string_view run = line.substr(at);
    // Cuts the quote at an ASCII separator, which can't split a multi-byte sequence. Without a
    // separator find_first_of gives npos, and min turns that into the run's length.
    run = run.substr(0, std::min(run.find_first_of(" \t=;,.:"), run.size()));
    throw SourceEncodingError(Kind::Utf8InForeign, firstUtf8, "\"" + std::string(run) + "\"", firstForeign);
}

// Cyrillic that is not Windows-1251: another code page read as this one gives letters Russian seldom
// uses (KOI8-R's "и", "н" and "з" read as "Й", "Ю" and "Ъ"; ISO 8859-5's "о" as "Ю"), words of jumbled
// letter case, or mostly the code page's rare signs (CP866's lower-case letters).
void RefuseOtherCodePage(const std::vector<std::string_view>& lines) {
    // The letters А..Я and а..я are contiguous in Windows-1251, but Ё (A8) and ё (B8) lie apart
    // and need their own tests.
    const auto isUpper = [](unsigned char c) { return (c >= 0xC0 && c <= 0xDF) || c == 0xA8; };
    const auto isLower = [](unsigned char c) { return c >= 0xE0 || c == 0xB8; };
    // Signs and letters of Windows-1251 that Cyrillic texts use between 0x80 and 0xBF.
    static const std::string_view common{"\x84\x85\x91\x92\x93\x94\x95\x96\x97\x99\xA0\xA8\xAB\xB0\xB1\xB2\xB3\xB4"
                                         "\xB8\xB9\xBA\xBB\xBF"};
    // Й, й, Ъ, ъ, Ю, ю: about 2 % of the letters of Russian, 7 % of Bulgarian, 14 % or more of KOI8-R
    // and ISO 8859-5 read as Windows-1251.
    const auto isSeldom = [](unsigned char c) {
        // Clearing bit 0x20 folds the lower-case letter onto its capital: й is E9, and E9 & DF =
        // C9, which is Й.
        return (c & 0xDF) == 0xC9 || (c & 0xDF) == 0xDA || (c & 0xDF) == 0xDE;
    };
    // The totals run over the whole text, so one odd word does not condemn it. The first line and
    // word of each kind are kept for the message.
    long letters = 0, seldom = 0, lowerToUpper = 0, words = 0, high = 0, signs = 0;
    int firstSeldom = 0;
    std::string_view seldomWord;
    int firstJumbled = 0;
    std::string_view jumbled;
    int firstSign = 0;
    std::string_view sign;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        int previous = 0; // 1 lower, 2 upper, 0 no letter
        size_t wordStart = 0;
        int wordLength = 0;
        int wordTurns = 0; // lower case followed by upper case within the word
        // Short words may rightly turn so: units with a prefix ("кВт", "мА").
        const auto endWord = [&] {
            // Words of three letters or more form the base of the ratio, but turns are counted
            // from five letters on. "кВт" therefore adds a word and no turn.
            if (wordLength >= 3)
                ++words;
            if (wordLength >= 5 && wordTurns > 0) {
                lowerToUpper += wordTurns;
                if (!firstJumbled) {
                    firstJumbled = static_cast<int>(i) + 1;
                    jumbled = RunAround(line, wordStart);
                }
            }
        };
        for (size_t k = 0; k < line.size(); ++k) {
            const unsigned char c = static_cast<unsigned char>(line[k]);
            if (c >= 0x80) {
                ++high;
                if (c < 0xC0 && common.find(static_cast<char>(c)) == std::string_view::npos) {
                    ++signs;
                    if (!firstSign) {
                        firstSign = static_cast<int>(i) + 1;
                        sign = RunAround(line, k);
                    }
                }
            }
            const int now = isUpper(c) ? 2 : isLower(c) ? 1 : 0;
            // A letter after a non-letter starts a new word. The counters are reset here and not
            // in endWord, which still needs them.
            if (now && !previous) {
                wordStart = k;
                wordLength = 0;
                wordTurns = 0;
            }
            if (now) {
                ++wordLength;
                ++letters;
                if (isSeldom(c)) {
                    ++seldom;
                    if (!firstSeldom) {
                        firstSeldom = static_cast<int>(i) + 1;
                        seldomWord = RunAround(line, wordStart);
                    }
                }
                wordTurns += previous == 1 && now == 2;
            } else if (previous) {
                endWord();
            }
            previous = now;
        }
        // A word that runs up to the end of the line meets no non-letter, so it is closed here.
        if (previous)
            endWord();
    }
    using Kind = SourceEncodingError::Kind;
    // More than a tenth of the letters must be seldom ones: with 20 letters, 2 pass and 3 are
    // refused. Below 20 letters the share says too little.
    if (letters >= 20 && seldom * 10 > letters)
        throw SourceEncodingError(Kind::OtherCodePage, firstSeldom, AsCp1251(seldomWord));
    // Needs three turns and at least one for every two words: three turns refuse a text of up to 6
    // counted words, but not one of 7.
    if (lowerToUpper >= 3 && lowerToUpper * 2 >= words)
        throw SourceEncodingError(Kind::OtherCodePage, firstJumbled, AsCp1251(jumbled));
    // More than 40 % of the non-ASCII bytes must be rare signs: of 20 bytes, 8 pass and 9 are
    // refused.
    if (high >= 20 && signs * 10 > high * 4)
        throw SourceEncodingError(Kind::OtherCodePage, firstSign, AsCp1251(sign));
}

// UTF-16 code units after the byte-order mark as UTF-8; raises BrokenUtf16 for an odd length or a
// surrogate without its pair.
std::string Utf16ToUtf8(std::string_view units, bool bigEndian) {
    std::u32string text;
    text.reserve(units.size() / 2);
    // Reads the two bytes at `i`, so the caller must make sure that i + 1 lies within `units`.
    const auto unit = [&](size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(units[i]);
        const auto b = static_cast<unsigned char>(units[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    // Always throws. The line number comes from the text decoded so far, with its line ends
    // normalised first because LineNumberAt counts LF and would miss a lone CR.
    const auto fail = [&](const std::string& found) {
        const QString done = QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
        const std::string sofar = NormaliseLineEnds(done.toStdString());
        throw SourceEncodingError(SourceEncodingError::Kind::BrokenUtf16, LineNumberAt(sofar, sofar.size()), found);
    };
    size_t i = 0;
    for (; i + 1 < units.size(); i += 2) {
        const char16_t u = unit(i);
        // A pair needs four bytes, hence i + 3. Example: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < units.size()) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                text.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                // Together with the loop's own step this passes all four bytes of the pair.
                i += 2;
                continue;
            }
        }
        // Reached by a low surrogate without a high one before it, and by a high one that no low
        // one follows or that ends the text.
        if (u >= 0xD800 && u <= 0xDFFF)
            fail(Hex(units.substr(i, 2)));
        text.push_back(u);
    }
    // The loop stops before an incomplete unit, so a byte left over here means an odd length.
    if (i < units.size())
        fail(Hex(units.substr(i)) + " ...");
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

// The lines of UTF-8 as Windows-1251; a character the code page lacks becomes "?" and is listed.
std::string Utf8LinesToCp1251(const std::vector<std::string_view>& lines, std::vector<UnwritableLine>& unwritable) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (i > 0)
            out += "\r\n";
        if (!HasNonAscii(line)) {
            out += line;
            continue;
        }
        const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        bool ok = false;
        std::string bytes = ToCp1251(text, &ok);
        // The flag tells that something failed but not what, so the line is converted again one
        // code point at a time. Going by code points and not UTF-16 units gives one "?" for a
        // character above U+FFFF: "a", U+1F600, "b" becomes "a?b". A character is listed once per
        // line, however often it occurs.
        if (!ok) {
            UnwritableLine bad{static_cast<int>(i) + 1, {}};
            bytes.clear();
            for (char32_t cp : text.toUcs4()) {
                bool one = false;
                const std::string converted = ToCp1251(QString::fromUcs4(&cp, 1), &one);
                if (one) {
                    bytes += converted;
                    continue;
                }
                bytes += '?';
                if (std::find(bad.Characters.begin(), bad.Characters.end(), cp) == bad.Characters.end())
                    bad.Characters.push_back(cp);
            }
            // The line as a whole may be refused for a character that alone converts to nothing (a
            // byte-order mark inside it): then every character was written.
            if (!bad.Characters.empty())
                unwritable.push_back(std::move(bad));
        }
        out += bytes;
    }
    return out;
}

// `found` and the result are UTF-8. `otherLine` matters just for the two kinds of mixed text.
std::string DescribeEncoding(SourceEncodingError::Kind kind, const std::string& found, int otherLine, bool russian) {
    using Kind = SourceEncodingError::Kind;
    const std::string other = std::to_string(otherLine);
    switch (kind) {
    case Kind::BrokenUtf8:
        return russian ? "текст не в правильном UTF-8 (найдено " + found +
                             "), хотя начинается с метки порядка байтов UTF-8; сохраните его целиком в UTF-8"
                       : "the text is not valid UTF-8 (found " + found +
                             ") though it starts with a UTF-8 byte-order mark; save it all as UTF-8";
    case Kind::BrokenUtf16:
        return russian ? "текст не в правильном UTF-16 (найдено: " + found +
                             "), хотя начинается с метки порядка байтов UTF-16; сохраните его в UTF-8"
                       : "the text is not valid UTF-16 (found " + found +
                             ") though it starts with a UTF-16 byte-order mark; save it as UTF-8";
    case Kind::NulByte:
        return russian ? "байт 0x00 не бывает в тексте: файл не в UTF-8 и не в Windows-1251 (UTF-16 без метки "
                         "порядка байтов?); сохраните его в UTF-8"
                       : "the byte 0x00 is no text: the file is not UTF-8 or Windows-1251 (UTF-16 without a "
                         "byte-order mark?); save it as UTF-8";
    case Kind::ForeignInUtf8:
        return russian ? "эта строка не в UTF-8 (найдено " + found + ", как в Windows-1251), а строка " + other +
                             " в UTF-8: в тексте смешаны кодировки; сохраните его целиком в UTF-8"
                       : "this line is not UTF-8 (found " + found + ", read as Windows-1251) while line " + other +
                             " is: the text mixes encodings; save it all as UTF-8";
    case Kind::Utf8InForeign:
        return russian ? "эта строка в UTF-8 (найдено " + found + "), а строка " + other +
                             " нет: в тексте смешаны кодировки; сохраните его целиком в UTF-8"
                       : "this line is UTF-8 (found " + found + ") while line " + other +
                             " is not: the text mixes encodings; save it all as UTF-8";
    case Kind::OtherCodePage:
        return russian ? "текст не в UTF-8, UTF-16 или Windows-1251: " + found +
                             " не похоже на слово в Windows-1251 (KOI8-R, CP866 или другая кодировка?); "
                             "сохраните его в UTF-8"
                       : "the text is not UTF-8, UTF-16 or Windows-1251: " + found +
                             " is no word in Windows-1251 (KOI8-R, CP866 or another code page?); save it as UTF-8";
    case Kind::Byte98:
        return russian ? "байт 0x98 не является символом Windows-1251"
                       : "the byte 0x98 is not a Windows-1251 character";
    }
    return {};
}

// An ASCII text with NUL bytes is valid UTF-8, so the other checks would let it through.
void RefuseNul(std::string_view text) {
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        throw SourceEncodingError(SourceEncodingError::Kind::NulByte, LineNumberAt(text, nul), "");
}

} // namespace

std::string CodePointName(char32_t cp) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
    return buffer;
}

// The base class is built before the members, so `found` is still intact when the message is
// composed and is moved from afterwards. The message is the English one, in Windows-1251, with the
// line number in front.
SourceEncodingError::SourceEncodingError(Kind kind, int line, std::string found, int otherLine)
    : KavroError(LineError(line, ToCp1251(QString::fromStdString(DescribeEncoding(kind, found, otherLine, false))))),
      What(kind), Line(line), Found(std::move(found)), OtherLine(otherLine) {}

// Composes the text anew from the kept fields, in UTF-8 and without the line number.
std::string SourceEncodingError::Describe(bool russian) const {
    return DescribeEncoding(What, Found, OtherLine, russian);
}

bool IsValidUtf8(std::string_view bytes) {
    return Utf8ErrorAt(bytes) == std::string_view::npos;
}
std::string NormaliseLineEnds(std::string_view text) {
    // CR LF, a lone CR and a lone LF each become one CR LF, so text that is already normalised
    // comes back unchanged and a second pass does no harm.
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

DecodedSource DecodeSource(std::string_view raw) {
    DecodedSource decoded;
    std::string text;
    // Stays true for pure ASCII as well, which then takes the UTF-8 path below.
    bool unicode = true;
    if (raw.starts_with(Utf8Bom)) {
        decoded.Encoding = SourceEncoding::Utf8WithBom;
        // Line ends are normalised before the check so that the reported line number is right for
        // files with any kind of line end.
        text = NormaliseLineEnds(raw.substr(Utf8Bom.size()));
        const size_t bad = Utf8ErrorAt(text);
        if (bad != std::string::npos)
            throw SourceEncodingError(SourceEncodingError::Kind::BrokenUtf8, LineNumberAt(text, bad),
                                      AsCp1251(RunAround(text, bad)));
    } else if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
        decoded.Encoding = SourceEncoding::Utf16;
        text = NormaliseLineEnds(Utf16ToUtf8(raw.substr(2), raw[0] == '\xFE'));
    } else {
        text = NormaliseLineEnds(raw);
        // Comes before the encoding tests: UTF-16 without a mark has a zero byte in each ASCII
        // character, and this message names that cause.
        RefuseNul(text);
        if (HasNonAscii(text) && !IsValidUtf8(text)) {
            const std::vector<std::string_view> lines = SplitLines(text);
            // Must run before the search for 0x98, which is also a normal continuation byte in
            // UTF-8: "И" is D0 98. In a mixed text the search would blame that letter instead of
            // the mixture.
            RefuseMixed(lines);
            const size_t bad = text.find('\x98');
            // 0x98 is no character of the code page: it would turn into U+FFFD on the way back to UTF-8.
            if (bad != std::string::npos)
                throw SourceEncodingError(SourceEncodingError::Kind::Byte98, LineNumberAt(text, bad), "");
            // Comes after the 0x98 check, since that byte would otherwise merely be counted among
            // the rare signs.
            RefuseOtherCodePage(lines);
            decoded.Encoding = SourceEncoding::Cp1251;
            unicode = false;
        }
    }
    if (!unicode) {
        // The bytes already are Windows-1251, so they are returned as they stand apart from the
        // line ends, and Unwritable gets no entries.
        decoded.Text = std::move(text);
        return decoded;
    }
    // Here for the two branches with a byte-order mark, which have not looked for NUL yet.
    RefuseNul(text);
    decoded.Text = Utf8LinesToCp1251(SplitLines(text), decoded.Unwritable);
    return decoded;
}

std::string SourceToCp1251(std::string_view raw) {
    DecodedSource decoded = DecodeSource(raw);
    // The strict form of DecodeSource: instead of accepting a "?", it throws for the first
    // character of the first listed line. Characters has a front because lines without a bad
    // character are not listed.
    if (!decoded.Unwritable.empty()) {
        const UnwritableLine& bad = decoded.Unwritable.front();
        throw KavroError(LineError(bad.Line, "the character " + CodePointName(bad.Characters.front()) +
                                                 " cannot be written in Windows-1251"));
    }
    // Text is a member of a local object, so without std::move the return would copy it.
    return std::move(decoded.Text);
}

std::string Cp1251ToUtf8(std::string_view text) {
    // Normalising first turns a lone CR into CR LF, so the loop below, which drops each CR before
    // an LF, leaves LF as the sole line end.
    const QByteArray utf8 = FromCp1251(NormaliseLineEnds(text)).toUtf8();
    std::string out;
    out.reserve(static_cast<size_t>(utf8.size()));
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c == '\r' && i + 1 < utf8.size() && utf8.at(i + 1) == '\n')
            continue;
        out.push_back(c);
    }
    return out;
}

std::string PictureFileName(std::string_view name) {
    // Both slashes and the drive colon count as separators on every platform: "C:\pics\a.bmp" and
    // "C:a.bmp" both give "a.bmp". A name that ends in a separator gives an empty string.
    const size_t cut = name.find_last_of("\\/:");
    if (cut != std::string_view::npos)
        name.remove_prefix(cut + 1);
    return std::string(TrimBlanks(name));
}

std::vector<std::string> ExamPictureNames(const TextLines& text) {
    TextLines section;
    if (!FindSection(text, section, "Setup"))
        throw KavroError("the text has no [Setup] section");
    const int32_t lastQuestion = ReadKeyInteger(section, KeyScope::Setup, "AllZ");
    // Checked before the loop, which would otherwise look up as many sections as the text cares to
    // claim.
    if (lastQuestion < 0 || lastQuestion > MaxLastQuestion)
        throw KavroError("AllZ=" + std::to_string(lastQuestion) + " lies outside 0.." +
                         std::to_string(MaxLastQuestion));

    std::vector<std::string> names;
    // Holds the folded names, so names that differ in letter case count once. The returned list
    // keeps the first spelling, in order of appearance.
    std::set<std::string> seen;
    auto add = [&](std::string name) {
        // The program ignores a name of 4 characters or fewer after trimming.
        if (TrimBlanks(name).size() > LongestNoPictureName && seen.insert(FoldedCopy(name)).second)
            names.push_back(std::move(name));
    };
    // Must be read before the loop, which reuses `section` for the questions.
    add(ReadKeyString(section, KeyScope::Setup, "PathGraph"));
    // The bound is inclusive: AllZ=2 means V0, V1 and V2. A question without a section is skipped
    // and is no error here.
    for (int32_t q = 0; q <= lastQuestion; ++q) {
        if (!FindSection(text, section, "V" + std::to_string(q)))
            continue;
        for (const char* key : {"P1", "P2", "P3", "P4"})
            add(ReadKeyString(section, KeyScope::Question, key));
    }
    return names;
}

QString FindAuthorPicture(const QString& dir, std::string_view name, bool* ambiguous) {
    // `ambiguous` is optional. It is cleared first, so an empty result with false means that
    // nothing was found.
    if (ambiguous)
        *ambiguous = false;
    const std::string file = EntryFileName(name);
    if (!file.empty()) {
        const QString fileName = FromCp1251(file);
        const QDir directory(dir);
        const QString exact = directory.filePath(fileName);
        // The exact spelling wins, so on a case-sensitive file system "A.bmp" and "a.bmp" may lie
        // side by side without making the name ambiguous.
        if (QFileInfo(exact).isFile())
            return exact;
        QStringList matches;
        for (const QString& entry : directory.entryList(QDir::Files | QDir::Hidden))
            if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
                matches.append(entry);
        if (matches.size() == 1)
            return directory.filePath(matches.first());
        // With several candidates none is chosen, and the absolute path below is not tried either.
        if (matches.size() > 1) {
            if (ambiguous)
                *ambiguous = true;
            return {};
        }
    }
    // A picture the author named where it lies on this computer; saving copies it beside the exam.
    const QString written = FromCp1251(TrimBlanks(name));
    // A relative path is not accepted here, because it would be resolved against the process's
    // current directory.
    if (QDir::isAbsolutePath(written) && QFileInfo(written).isFile())
        return written;
    return {};
}

std::string EntryFileName(std::string_view name) {
    std::string file = PictureFileName(name);
    // Needs unsigned char: where char is signed, Cyrillic bytes would be negative, hence below
    // 0x20, and such names would be refused.
    for (unsigned char c : file)
        if (c < 0x20 || c == 0x7F)
            return {};
    // "." and ".." name directories, and they can remain after the path is cut off, as in
    // "pics\..". Callers see an empty string for any refused name.
    if (file.empty() || file == "." || file == "..")
        return {};
    return file;
}

} // namespace kavro
