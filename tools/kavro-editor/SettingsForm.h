#pragma once
// The exam's [Setup] and title fonts as a form in groups, built from the key table: every field has the
// table's label and explanation.

#include "FieldBinder.h"

#include <QWidget>

class QGroupBox;
class QLineEdit;
class QVBoxLayout;

namespace kavro::editor {

class SettingsForm : public QWidget {
    Q_OBJECT
public:
    SettingsForm(EditorDocument& document, QWidget* parent = nullptr);

    FieldBinder& Fields() { return *binder; }
    /// Shows the document's values (the number of the last question among them).
    void Refresh();

private:
    void AddGroup(KeyGroup group, QVBoxLayout* into);
    void AddFontSections(QVBoxLayout* into);

    EditorDocument& document;
    FieldBinder* binder;
    QLineEdit* lastQuestion = nullptr;
    std::vector<std::pair<std::string, QGroupBox*>> fontBoxes;
};

} // namespace kavro::editor
