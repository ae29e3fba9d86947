#pragma once
// The exam being edited, with its undo history: every change is a step that swaps the whole document,
// so undo and redo restore exactly what was there (pictures are shared between the copies).

#include "exam/ExamDocument.h"

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <functional>

namespace kavro::editor {

class EditorDocument : public QObject {
    Q_OBJECT
public:
    explicit EditorDocument(QObject* parent = nullptr);

    const ExamDocument& Exam() const { return exam; }
    QUndoStack& History() { return history; }

    /// Starts afresh with `document` (a new or opened file): the history is cleared.
    void Reset(ExamDocument document);
    /// Applies `edit` as one undoable step named `label`. Steps with the same non-empty `mergeKey` that
    /// follow each other (typing in one field) become one step.
    void Change(const QString& label, const QString& mergeKey, const std::function<void(ExamDocument&)>& edit);

signals:
    /// The document changed (an edit, undo, redo or reset).
    void Changed();

private:
    friend class DocumentStep;
    void Assign(const ExamDocument& document);

    ExamDocument exam;
    QUndoStack history;
};

} // namespace kavro::editor
