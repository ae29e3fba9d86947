#pragma once
// Fields of the key table bound to the document: each field shows the value of its key in a section of
// the document and turns every edit into an undoable step. The settings form and the question editor
// are built of these.

#include "EditorDocument.h"

#include <QLineEdit>
#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kavro::editor {

/// A line field that takes a picture file dropped on it.
class PictureLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PictureLineEdit(QWidget* parent = nullptr);

signals:
    void FileDropped(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

/// The picture formats a question may show, for file dialogs.
QString PictureFileFilter();

class FieldBinder : public QObject {
    Q_OBJECT
public:
    /// The section a field edits: found in a document (nullptr when it does not exist, a font section
    /// that is off), and its name, which keeps typing in one field of one section a single step.
    struct SectionOf {
        std::function<KeySection*(ExamDocument&)> Find;
        std::function<QString()> Name;
    };

    FieldBinder(EditorDocument& document, QObject* parent = nullptr);

    /// A field for `key` of the section `section`, named `objectName`.
    QWidget* Create(const ExamKey& key, SectionOf section, const QString& objectName, QWidget* parent);
    /// Shows the document's values in every field (after undo, redo, another question...).
    void Refresh();

    /// Adds the picture file `path` to the document and names it in `key` of the section, as one step;
    /// false (with Problem emitted) when it is no picture the program can show.
    bool AddPicture(const QString& path, const ExamKey& key, const SectionOf& section);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    /// Something typed or dropped could not be taken (a character outside Windows-1251, a bad picture).
    void Problem(const QString& message);

private:
    struct Field {
        const ExamKey* Key;
        SectionOf Section;
        QWidget* Widget;
        std::function<void(const std::optional<std::string>&)> Show;
        /// Text typed that Windows-1251 cannot hold: the field keeps it, marked, while the value it
        /// edits stays what it was (in that section).
        bool Holding = false;
        QString HeldSection;
        std::optional<std::string> HeldOver;
    };
    void Edit(const ExamKey& key, const SectionOf& section, std::optional<std::string> value);
    void Typed(size_t field, const QString& text);
    void Hold(Field& field, const QString& text, bool on);

    EditorDocument& document;
    std::vector<Field> fields;
};

} // namespace kavro::editor
