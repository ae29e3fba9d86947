#pragma once
// The questions: a list (add, duplicate, delete, move) and the chosen question's layout, text, answers
// with the right one marked, and pictures.

#include "FieldBinder.h"

#include <QWidget>
#include <array>

class QButtonGroup;
class QComboBox;
class QListWidget;
class QPushButton;

namespace kavro::editor {

class QuestionEditor : public QWidget {
    Q_OBJECT
public:
    QuestionEditor(EditorDocument& document, QWidget* parent = nullptr);

    int CurrentQuestion() const { return current; }
    void SelectQuestion(int index);
    FieldBinder& Fields() { return *binder; }
    /// Shows the document: the list, and the chosen question's values.
    void Refresh();

private:
    QWidget* BuildList();
    QWidget* BuildQuestion();
    void Insert(int at, KeySection question, const QString& label);
    void Move(int by);
    void Delete();
    FieldBinder::SectionOf CurrentSection() const;

    EditorDocument& document;
    FieldBinder* binder;
    int current = 0;
    QListWidget* list = nullptr;
    QComboBox* layoutChoice = nullptr;
    QButtonGroup* rightAnswer = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* upButton = nullptr;
    QPushButton* downButton = nullptr;
};

/// The list's words for a question: its number and the start of its text.
QString QuestionListText(const KeySection& question, int index);

} // namespace kavro::editor
