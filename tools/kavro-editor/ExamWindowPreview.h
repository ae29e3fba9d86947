#pragma once
// The page renderer of the editor: an examination window that is never shown on screen, loaded from the
// document and switched to the page through the session's page records, grabbed at the screen size.

#include "PagePreview.h"

namespace kavro::editor {

class ExamWindowPreview : public PagePreview {
public:
    /// A null image when the exam does not load (a damaged picture or text is the checker's to report).
    QImage Render(const ExamDocument& document, const QString& examPath, const PageId& page, QSize screen) override;
};

} // namespace kavro::editor
