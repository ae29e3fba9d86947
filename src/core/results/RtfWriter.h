#pragma once
// RTF documents from styled text: fonts, sizes, styles and colours of every run, Windows-1251 text.

#include "results/StyledText.h"

#include <QString>
#include <string>

namespace kavro {

/// The RTF document of `text` (ASCII bytes; text bytes >= 0x80 as \'hh of code page 1251).
std::string WriteRtf(const StyledText& text);

/// Writes WriteRtf(text) to `path`, replacing the file; raises EFCreateError when it cannot be written.
void SaveRtfFile(const StyledText& text, const QString& path);

/// RGB (0x00BBGGRR) of a FontSpec colour: system colours (0x80000000 + index) get the usual values
/// of a light desktop theme (window text black, window white...).
int32_t ResolveColor(int32_t color);

} // namespace kavro
