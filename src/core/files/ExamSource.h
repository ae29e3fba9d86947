#pragma once
// Exam sources as authors write them: section text in UTF-8 or Windows-1251 with any line ends, and
// the pictures such a text names. Also the names under which stored entries may become files.

#include "files/TextLines.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavro {

/// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

/// CR LF, a lone CR and a lone LF each become CR LF (LF CR counts as two line ends).
std::string NormaliseLineEnds(std::string_view text);

/// Author's text as Windows-1251 with CR LF line ends. A UTF-8 byte-order mark is dropped and the rest
/// read as UTF-8; otherwise text that is valid UTF-8 and has non-ASCII bytes is UTF-8, anything else is
/// taken as Windows-1251 already. Raises KavroError naming the line ("line N: ...") for a character the
/// code page cannot hold (0x98 included) or for broken UTF-8 after a byte-order mark.
std::string SourceToCp1251(std::string_view raw);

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

/// The name under which an entry may be written into a directory: its file-name part, trimmed. Empty when
/// nothing usable is left ("", ".", "..", or a name holding control characters).
std::string EntryFileName(std::string_view name);

} // namespace kavro
