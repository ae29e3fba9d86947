/*
 * Converts exam text between the encodings authors use and Windows-1251 with CR LF line ends, and
 * takes picture and file names out of it. SourceToCp1251 settles the encoding once for the whole
 * input, normalises line ends, then converts line by line so that an error can name its line;
 * Cp1251ToUtf8 goes the other way. ExamPictureNames reads sectioned text through the key table,
 * while EntryFileName narrows what PictureFileName returns. The functions share no state. Bad text
 * raises KavroError, whereas IsValidUtf8 and EntryFileName report failure through their result.
 */
#include "files/ExamSource.h"

#include "files/ExamKeys.h"
#include "files/QuestionCount.h"
#include "texts/Cp1251.h"
#include "texts/Trim.h"
#include "util/KavroError.h"

#include <QList>
#include <QString>
#include <cstdio>
#include <set>

namespace kavro {
namespace {

constexpr std::string_view Utf8Bom{"\xEF\xBB\xBF"};
// The run state holds at most this many questions; the program refuses a larger AllZ.
constexpr int LastQuestionLimit = MaxQuestions - 1;

// ASCII bytes mean the same in both encodings, so text without any others needs no conversion. The
// loop variable must be unsigned: as a signed char, a byte from 0x80 up would be negative and
// never pass the test.
bool HasNonAscii(std::string_view bytes) {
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
    int line = 1;
    for (size_t i = 0; i < offset; ++i)
        line += text[i] == '\n';
    return line;
}

std::string CodePointName(char32_t cp) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
    return buffer;
}

// One line of UTF-8 as Windows-1251; names the first character the code page lacks.
std::string LineToCp1251(std::string_view line, int lineNumber) {
    // This check comes before decoding because QString::fromUtf8 replaces malformed bytes with
    // U+FFFD instead of failing, and the error would then blame a character the author never
    // wrote.
    if (!IsValidUtf8(line))
        throw KavroError(LineError(lineNumber, "the text is not valid UTF-8"));
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    bool ok = false;
    std::string bytes = ToCp1251(text, &ok);
    if (ok)
        return bytes;
    // Runs only after the whole line has failed: each character is converted alone until one
    // fails. toUcs4 joins surrogate pairs, so a character above U+FFFF is named as one code point.
    for (char32_t cp : text.toUcs4()) {
        bool one = false;
        ToCp1251(QString::fromUcs4(&cp, 1), &one);
        if (!one)
            throw KavroError(
                LineError(lineNumber, "the character " + CodePointName(cp) + " cannot be written in Windows-1251"));
    }
    throw KavroError(LineError(lineNumber, "the text cannot be written in Windows-1251"));
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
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
        // Lead bytes C0 and C1 could only start overlong forms, 80 to BF are continuation bytes,
        // and F5 upwards would pass U+10FFFF; all of these end in the final else.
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
            return false;
        }
        // A sequence cut off by the end of the text fails here, before the loop below would read
        // past it. The subtraction cannot wrap, since i < n.
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte appends six bits: for D0 96 the lead leaves 0x10, which
            // becomes 0x400, and adding 0x16 gives U+0416.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Some bad sequences have valid lead and continuation bytes and show only in the value: E0
        // 80 80 gives 0, below 0x800; ED A0 80 gives the surrogate U+D800; F4 90 80 80 gives
        // 0x110000.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string NormaliseLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The pair is written at the CR and a following LF is skipped, so CR LF stays one line end
        // and text that is already normalised comes out unchanged.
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

std::string SourceToCp1251(std::string_view raw) {
    bool utf8 = false;
    if (raw.starts_with(Utf8Bom)) {
        raw.remove_prefix(Utf8Bom.size());
        utf8 = true;
    } else {
        // Text without a byte-order mark has to prove itself as UTF-8. Windows-1251 Cyrillic
        // seldom passes: in CF F0 the first byte asks for a continuation byte and F0 is not one.
        utf8 = HasNonAscii(raw) && IsValidUtf8(raw);
    }
    // Line ends can be handled before decoding because the bytes of CR and LF never occur inside a
    // multi-byte UTF-8 sequence.
    std::string text = NormaliseLineEnds(raw);
    if (!utf8) {
        // 0x98 is no character of the code page: it would turn into U+FFFD on the way back to UTF-8.
        const size_t bad = text.find('\x98');
        if (bad != std::string::npos)
            throw KavroError(LineError(LineNumberAt(text, bad), "the byte 0x98 is not a Windows-1251 character"));
        return text;
    }

    std::string out;
    out.reserve(text.size());
    int lineNumber = 1;
    size_t start = 0;
    // Text that ends in CR LF leaves start equal to the size, so the loop stops without adding
    // another line; empty text gives an empty result.
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        out += LineToCp1251(std::string_view(text).substr(start, end - start), lineNumber);
        if (last)
            break;
        out += "\r\n";
        start = end + 2;
        ++lineNumber;
    }
    return out;
}

std::string Cp1251ToUtf8(std::string_view text) {
    const QByteArray utf8 = FromCp1251(NormaliseLineEnds(text)).toUtf8();
    std::string out;
    out.reserve(static_cast<size_t>(utf8.size()));
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        // After normalisation every CR stands before an LF, so dropping these leaves LF alone:
        // "a\rb" becomes "a\r\nb" and then "a\nb".
        if (c == '\r' && i + 1 < utf8.size() && utf8.at(i + 1) == '\n')
            continue;
        out.push_back(c);
    }
    return out;
}

std::string PictureFileName(std::string_view name) {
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
    if (lastQuestion < 0 || lastQuestion > LastQuestionLimit)
        throw KavroError("AllZ=" + std::to_string(lastQuestion) + " lies outside 0.." +
                         std::to_string(LastQuestionLimit));

    std::vector<std::string> names;
    std::set<std::string> seen;
    // The length test uses the trimmed name, but the name is stored as written. The folded copy
    // serves only for comparison, so "Map.bmp" followed by "MAP.BMP" keeps just the first
    // spelling.
    auto add = [&](std::string name) {
        // The program ignores a name of 4 characters or fewer after trimming.
        if (TrimBlanks(name).size() > 4 && seen.insert(FoldedCopy(name)).second)
            names.push_back(std::move(name));
    };
    // PathGraph must be read before the loop, because the loop reuses `section` and overwrites
    // [Setup].
    add(ReadKeyString(section, KeyScope::Setup, "PathGraph"));
    for (int32_t q = 0; q <= lastQuestion; ++q) {
        if (!FindSection(text, section, "V" + std::to_string(q)))
            continue;
        for (const char* key : {"P1", "P2", "P3", "P4"})
            add(ReadKeyString(section, KeyScope::Question, key));
    }
    return names;
}

std::string EntryFileName(std::string_view name) {
    std::string file = PictureFileName(name);
    for (unsigned char c : file)
        if (c < 0x20 || c == 0x7F)
            return {};
    // Directory parts are already gone, so "..\..\x.bmp" arrives as "x.bmp". A bare ".." has no
    // separator to cut at and would name the parent directory, hence this test. Callers must check
    // for the empty result.
    if (file.empty() || file == "." || file == "..")
        return {};
    return file;
}

} // namespace kavro
