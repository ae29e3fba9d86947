#pragma once
// Windows-1251 texts of exams and language files as widgets show them: CR LF line ends become
// Qt's line feeds, so views neither show stray carriage returns nor double the breaks, and a word too
// long for any line gets places where it may break (line breaking inside one word costs Qt time that
// grows with the square of its length: a 1 MB word would hold the window for a minute).

#include <QString>
#include <string_view>

class QTextEdit;

namespace kavro {

struct FontSpec;

/// Longest run of characters without a break opportunity that is shown as it is.
inline constexpr int MaxUnbrokenRun = 64;

/// The text as shown: line ends as Qt's, and a zero-width space after every MaxUnbrokenRun characters
/// of a run without blanks (only what is shown changes; records keep the text whole).
QString ToDisplayText(std::string_view text);

/// A title of the title page as shown: its line breaks kept, every other control character as its visible
/// symbol (FromCp1251ShowingControls), long runs broken as by ToDisplayText.
QString ToDisplayTitle(std::string_view text);

/// A title as a window caption shows it: one line, each line break a blank, control characters visible.
QString ToCaptionTitle(std::string_view text);

/// A rich-text view's default attributes (font, style and colour) for all text it shows.
void ApplyViewFont(QTextEdit* view, const FontSpec& spec);

} // namespace kavro
