#pragma once
// A font as exam files describe it, without any GUI type; ui/ turns it into a QFont.

#include <cstdint>
#include <string>

namespace kavro {

struct FontSpec {
    enum StyleBit : uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    std::string Name = "MS Sans Serif";
    uint8_t Style = 0;   ///< StyleBit set
    uint8_t Charset = 0; ///< Windows character-set number (204 Cyrillic)
    int32_t Color = 0;   ///< 0x00BBGGRR, or 0x80000000 + system colour index
    uint8_t Pitch = 0;   ///< 0 default, 1 variable, 2 fixed
    int32_t Size = 8;    ///< points

    bool operator==(const FontSpec&) const = default;
};

} // namespace kavro
