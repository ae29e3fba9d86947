#pragma once
// Exam sources as authors write them: section text in UTF-8, UTF-16 or Windows-1251 with any line ends, and
// the pictures such a text names. Also the names under which stored entries may become files.

#include "files/TextLines.h"
#include "util/KavroError.h"

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

/// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

/// CR LF, a lone CR and a lone LF each become CR LF (LF CR counts as two line ends).
std::string NormaliseLineEnds(std::string_view text);

/// How an author's text file was written.
enum class SourceEncoding { Utf8, Utf8WithBom, Utf16, Cp1251 };

/// Why a text file is refused: its bytes are in no encoding the tools read, or a mixture of them.
class SourceEncodingError : public KavroError {
public:
    enum class Kind {
        BrokenUtf8,    ///< not UTF-8 after a UTF-8 byte-order mark
        BrokenUtf16,   ///< odd length or an unpaired surrogate after a UTF-16 byte-order mark
        NulByte,       ///< a NUL: UTF-16 without a byte-order mark, or no text at all
        ForeignInUtf8, ///< a line not UTF-8 in a text mostly UTF-8
        Utf8InForeign, ///< a line of UTF-8 in a text mostly something else
        OtherCodePage, ///< Cyrillic that reads as garbage in Windows-1251 (KOI8-R, CP866, ISO 8859-5...)
        Byte98,        ///< the byte 0x98, no character of Windows-1251
    };
    SourceEncodingError(Kind kind, int line, std::string found, int otherLine = 0);

    Kind What;
    int Line;          ///< 1-based
    std::string Found; ///< what the line holds there, UTF-8: a word as read, or bytes in hex
    int OtherLine;     ///< of a mixture: a line in the other encoding

    /// The message in English or Russian, UTF-8, without the line number.
    std::string Describe(bool russian) const;
};

/// A line whose characters Windows-1251 cannot hold.
struct UnwritableLine {
    int Line = 0;
    std::vector<char32_t> Characters; ///< each once, in their order
};

struct DecodedSource {
    std::string Text; ///< Windows-1251 with CR LF; a character the code page lacks is "?"
    SourceEncoding Encoding = SourceEncoding::Utf8;
    std::vector<UnwritableLine> Unwritable;
};

/// Reads an author's text: UTF-8 with or without a byte-order mark, UTF-16 LE or BE with one, or
/// Windows-1251 (a text of ASCII only counts as UTF-8). Raises SourceEncodingError naming the first
/// line of a text that is none of them or mixes them.
DecodedSource DecodeSource(std::string_view raw);

/// The text of DecodeSource, raising KavroError ("line N: ...") for the first line holding a character
/// the code page cannot hold, or for an encoding refused.
std::string SourceToCp1251(std::string_view raw);

/// "U+2603".
std::string CodePointName(char32_t cp);

/// Windows-1251 text as UTF-8 with LF line ends, for reading on Linux.
std::string Cp1251ToUtf8(std::string_view text);

/// The file-name part of a picture name written the Windows or the POSIX way: what follows the last
/// backslash, slash or drive colon, without surrounding blanks.
std::string PictureFileName(std::string_view name);

/// Every picture the exam text names, as written: the non-empty P1..P4 of [V0]..[V<AllZ>] and
/// PathGraph of [Setup], each when longer than 4 characters after trimming; each name once, compared
/// without regard to letter case (the program looks pictures up that way). Raises KavroError when
/// there is no [Setup] section or AllZ lies outside 0..1023.
std::vector<std::string> ExamPictureNames(const TextLines& text);

/// Where an author's picture is, the one way the editor and kavro-pack look: the file-name part of
/// `name` in `dir` (in any letter case when only one file matches), else `name` itself when it is the
/// absolute path of a file on this computer. Empty when neither; `ambiguous`, when given, tells that
/// several files of `dir` match in letter case only.
QString FindAuthorPicture(const QString& dir, std::string_view name, bool* ambiguous = nullptr);

/// The name under which an entry may be written into a directory: its file-name part, trimmed. Empty when
/// nothing usable is left ("", ".", "..", or a name holding control characters).
std::string EntryFileName(std::string_view name);

} // namespace kavro
