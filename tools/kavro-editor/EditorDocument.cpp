/*
 * Makes each edit an undoable swap of whole documents. Change edits a copy and pushes a step
 * holding both states; the stack then calls the step, which puts a state back through Assign, and
 * Assign announces it.
 */
#include "EditorDocument.h"

#include <QHash>
#include <QUndoCommand>

namespace kavro::editor {

class DocumentStep : public QUndoCommand {
public:
    DocumentStep(EditorDocument& owner, const QString& label, int id, ExamDocument before, ExamDocument after)
        : QUndoCommand(label), owner(owner), mergeId(id), before(std::move(before)), after(std::move(after)) {}

    void undo() override { owner.Assign(before); }
    void redo() override { owner.Assign(after); }
    int id() const override { return mergeId; }
    // Keeps its own `before` and takes the newer `after`, so one undo goes back to the state
    // before the first merged step.
    bool mergeWith(const QUndoCommand* other) override {
        after = static_cast<const DocumentStep*>(other)->after;
        return true;
    }

private:
    EditorDocument& owner;
    int mergeId;
    ExamDocument before;
    ExamDocument after;
};

EditorDocument::EditorDocument(QObject* parent) : QObject(parent) {}

// Old steps hold states of the previous document, so they go before the new one comes in.
void EditorDocument::Reset(ExamDocument document) {
    history.clear();
    exam = std::move(document);
    history.setClean();
    emit Changed();
}

void EditorDocument::Change(const QString& label, const QString& mergeKey,
                            const std::function<void(ExamDocument&)>& edit) {
    ExamDocument after = exam;
    edit(after);
    // An edit without effect leaves no step and sends no signal.
    if (after == exam)
        return;
    // QUndoStack merges steps of equal id; every field gets an id of its own, -1 never merges.
    static QHash<QString, int> ids;
    int id = -1;
    if (!mergeKey.isEmpty()) {
        // A new key takes the number of keys so far: the first gets 0, the next 1, and a known key
        // keeps its own.
        const auto it = ids.constFind(mergeKey);
        id = it != ids.constEnd() ? *it : static_cast<int>(ids.size());
        ids.insert(mergeKey, id);
    }
    // Pushing calls redo(), which assigns the new state and emits Changed, so neither is done
    // here.
    history.push(new DocumentStep(*this, label, id, exam, std::move(after)));
}

void EditorDocument::Assign(const ExamDocument& document) {
    exam = document;
    emit Changed();
}

} // namespace kavro::editor
