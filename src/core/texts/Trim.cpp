/*
 * Narrows a view by dropping bytes from the front, then the back; a text of blanks alone ends
 * empty.
 */
#include "texts/Trim.h"

namespace kavro {

std::string_view TrimBlanks(std::string_view text) {
    // Without the cast, Windows-1251 letters (0x80 and up) would be negative where char is signed,
    // and be trimmed.
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace kavro
