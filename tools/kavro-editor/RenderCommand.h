#pragma once
// `kavro-editor --render`: one page of an exam file written as a picture, with no window shown.

#include "PagePreview.h"

#include <QSize>
#include <QString>

namespace kavro::editor {

struct RenderRequest {
    QString File;
    QString Page = QStringLiteral("title"); ///< as given: title, instructions, question:N
    QString Screen = QStringLiteral("1024x768");
    QString Out;
};

struct RenderOutcome {
    int Status = 0;  ///< 0 written, 1 the page cannot be drawn or written, 2 wrong use or unreadable file
    QString Message; ///< why not, for the command line
};

/// Loads the exam, draws the page with `renderer` (null: this build has none) and writes it as PNG.
RenderOutcome RenderPage(const RenderRequest& request, PagePreview* renderer);

} // namespace kavro::editor
