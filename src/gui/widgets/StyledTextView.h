#pragma once
// Styled text from the core shown in a rich-text view, each run in its own font and colour.

#include "results/StyledText.h"

class QTextEdit;

namespace kavro {

/// Replaces the view's content by `text`; CR LF line ends become the view's paragraphs.
void ShowStyledText(QTextEdit* view, const StyledText& text);

} // namespace kavro
