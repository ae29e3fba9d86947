#pragma once
// Styled text below the UI: runs of Windows-1251 text, each with the font it is shown in. The report
// is built into it; ui/ renders it into a rich-text view, the RTF writer saves it, and the report
// file of a run stores its plain text.

#include "files/FontSpec.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavro {

/// A stretch of text in one font. Line ends inside it are CR LF.
struct StyledRun {
    std::string Text;
    FontSpec Font;

    bool operator==(const StyledRun&) const = default;
};

class StyledText {
public:
    /// Gives the end of the text the font's attributes and appends `text` in them. An empty text only
    /// sets the attributes for what follows.
    void AppendRichText(std::string_view text, const FontSpec& font);
    /// AppendRichText with the text followed by CR LF.
    void AppendRichLine(std::string_view text, const FontSpec& font);
    /// Appends CR LF in the attributes in force at the end (those last set).
    void AppendRichBreak();

    void Clear();
    bool Empty() const { return runs.empty(); }

    /// The runs in order; adjacent runs never share a font and none is empty.
    const std::vector<StyledRun>& Runs() const { return runs; }
    /// The attributes in force at the end of the text.
    const FontSpec& CurrentFont() const { return current; }

    /// The whole text without attributes; line ends are CR LF.
    std::string PlainText() const;

private:
    void Append(std::string_view text);

    std::vector<StyledRun> runs;
    FontSpec current;
};

} // namespace kavro
