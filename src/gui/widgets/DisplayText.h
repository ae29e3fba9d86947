#pragma once
// Windows-1251 texts of exams and language files as widgets show them: CR LF line ends become
// Qt's line feeds, so views neither show stray carriage returns nor double the breaks.

#include <QString>
#include <string_view>

class QTextEdit;

namespace kavro {

struct FontSpec;

QString ToDisplayText(std::string_view text);

/// A rich-text view's default attributes (font, style and colour) for all text it shows.
void ApplyViewFont(QTextEdit* view, const FontSpec& spec);

} // namespace kavro
