/*
 * Builds a text as runs of one font each: the public appending methods set or keep the current
 * font, and Append adds the characters.
 */
#include "results/StyledText.h"

namespace kavro {

void StyledText::AppendRichText(std::string_view text, const FontSpec& font) {
    current = font;
    Append(text);
}

void StyledText::AppendRichLine(std::string_view text, const FontSpec& font) {
    current = font;
    Append(text);
    Append("\r\n");
}

void StyledText::AppendRichBreak() {
    Append("\r\n");
}

void StyledText::Clear() {
    runs.clear();
    current = FontSpec{};
}

void StyledText::Append(std::string_view text) {
    if (text.empty())
        return;
    // Growing the last run while the font is unchanged is what keeps neighbouring runs in
    // different fonts.
    if (!runs.empty() && runs.back().Font == current)
        runs.back().Text.append(text);
    else
        runs.push_back(StyledRun{std::string(text), current});
}

std::string StyledText::PlainText() const {
    std::string plain;
    for (const StyledRun& run : runs)
        plain += run.Text;
    return plain;
}

} // namespace kavro
