#pragma once
// Windows-1251 is the encoding of every text on disk and on the wire. Below the UI texts stay bytes
// (std::string); these are the only conversions to and from QString, and the one case-folding table.

#include <QString>
#include <string>
#include <string_view>

namespace kavro {

/// The text of Windows-1251 bytes as Unicode (every byte maps; 0x98, unassigned, becomes U+FFFD).
QString FromCp1251(std::string_view bytes);

/// As FromCp1251, for a text of one line such as a title: each control character (NUL to US, DEL)
/// becomes its visible symbol (U+2400 to U+241F, U+2421) instead of a box or nothing.
QString FromCp1251ShowingControls(std::string_view bytes);

/// Unicode text as Windows-1251 bytes. A character the code page cannot hold makes `ok` false
/// (when given) and is written as '?'.
std::string ToCp1251(const QString& text, bool* ok = nullptr);

/// Lower-case form of a Windows-1251 byte, for Latin and Cyrillic letters (Ё and Є etc. included).
unsigned char FoldCase(unsigned char c);

/// Equality without regard to letter case of Latin and Cyrillic letters.
bool EqualsNoCase(std::string_view a, std::string_view b);

/// Lower-cased copy of a Windows-1251 text.
std::string FoldedCopy(std::string_view text);

} // namespace kavro
