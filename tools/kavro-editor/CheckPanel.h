#pragma once
// The checker's messages on the document as it is now; choosing one leads to the field it is about.

#include "EditorDocument.h"

#include <QTimer>
#include <QWidget>
#include <vector>

class QListWidget;

namespace kavro::editor {

class CheckPanel : public QWidget {
    Q_OBJECT
public:
    CheckPanel(EditorDocument& document, QWidget* parent = nullptr);

    /// Checks the document now (otherwise shortly after each change).
    void CheckNow();
    int MessageCount() const;

signals:
    /// A message was chosen: the line of the document's text it is about.
    void GoTo(const kavro::DocumentLine& line);

private:
    EditorDocument& document;
    QListWidget* list;
    QTimer pending;
    std::vector<DocumentLine> shownLines; // of each message
};

} // namespace kavro::editor
