#pragma once
// The page preview: a page of the document (title, instructions, a question) at a chosen screen size,
// drawn by the renderer it is given.

#include "EditorDocument.h"
#include "PagePreview.h"

#include <QImage>
#include <QWidget>

class QComboBox;
class QLabel;
class QScrollArea;
class QTimer;

namespace kavro::editor {

class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    /// `renderer` may be null: the panel then says that this build draws no pages.
    PreviewPanel(EditorDocument& document, PagePreview* renderer, QWidget* parent = nullptr);

    void SetExamPath(const QString& path) { examPath = path; }
    /// Shows `page` (and keeps the list of pages in step with the questions).
    void ShowPage(const PageId& page);
    void Update();
    /// The picture shown: the page drawn last (null while none is).
    QImage Shown() const { return shown; }
    /// Room for a page that can still be read beside the fields.
    QSize sizeHint() const override { return {560, 480}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The page scaled to the panel's width (the teacher sees the whole page; the picture keeps its size).
    void ShowScaled();

    EditorDocument& document;
    PagePreview* renderer;
    QString examPath;
    QComboBox* pageChoice;
    QComboBox* screenChoice;
    QLabel* picture;
    QScrollArea* scroll;
    QTimer* pending; ///< a drawing after edits, once the typing pauses
    QImage shown;
};

} // namespace kavro::editor
