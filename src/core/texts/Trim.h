#pragma once
// Trimming of single-byte texts: blanks and control characters (every byte up to 0x20) at both ends.

#include <string_view>

namespace kavro {

/// `text` without the blanks and control characters (bytes 0x00..0x20) at both ends; a view into `text`.
std::string_view TrimBlanks(std::string_view text);

} // namespace kavro
