#pragma once
// Where the editor's page preview plugs in: a renderer draws one page of a document as the examinee
// sees it at a screen size, with the examination window's own page code. The editor's preview panel and
// `kavro-editor --render` use whatever renderer they are given.

#include "exam/ExamDocument.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace kavro::editor {

struct PageId {
    enum class Kind { Title, Instructions, Question };
    Kind Page = Kind::Title;
    int Question = 0; ///< Kind::Question: the question's index (V0 is 0)

    bool operator==(const PageId&) const = default;
};

/// "title", "instructions" or "question:N" (N from 0), else nullopt.
std::optional<PageId> ParsePageId(const QString& text);
/// "WxH" with both from 320 to 7680 (1024x768, 1366x768, 1920x1080...), else nullopt.
std::optional<QSize> ParseScreenSize(const QString& text);

class PagePreview {
public:
    virtual ~PagePreview() = default;
    /// The page at the screen size `screen`; `examPath` is where the document was opened from (the
    /// pictures of a question file lie beside it), empty for a new one.
    virtual QImage Render(const ExamDocument& document, const QString& examPath, const PageId& page, QSize screen) = 0;
};

} // namespace kavro::editor
