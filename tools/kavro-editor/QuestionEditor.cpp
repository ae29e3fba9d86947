/*
 * Builds a two-pane widget for a list of questions and the fields of the one selected, and keeps
 * both in step with the document. The index current ties the panes together: the bound fields look
 * up their section through it at the time of use, so one set of widgets serves whichever question
 * is chosen. Adding, moving and deleting go through document.Change and then SelectQuestion, which
 * clamps the index and calls Refresh. Refresh copies the document into the widgets and blocks the
 * signals that would otherwise lead back into it.
 */
#include "QuestionEditor.h"

#include "EditorTexts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace kavro::editor {

namespace {

// The name must be in the key table under the Question scope, because the result is dereferenced
// directly. Callers keep the returned reference in signal handlers, so the table entry has to
// outlive the widgets.
const ExamKey& QuestionKey(const char* name) {
    return *FindExamKey(KeyScope::Question, name);
}

} // namespace

QString QuestionListText(const KeySection& question, int index) {
    // simplified() folds line breaks and runs of spaces into single spaces, so a question of
    // several lines fits one row of the list.
    QString text = MultiLineShown(question.Effective("Vopros")).simplified();
    if (text.isEmpty())
        text = QuestionEditor::tr("(no question text)");
    // The limit counts the dots: a text of 61 characters is cut to 57 plus three dots, 60 in all,
    // while one of exactly 60 stays whole.
    if (text.size() > 60)
        text = text.left(57) + QStringLiteral("...");
    // Rows count from 1 for the reader, while indexes and section names count from 0: index 0 is
    // listed as "1." but its section is V0.
    return QStringLiteral("%1. %2").arg(index + 1).arg(text);
}

// The binder is made in the initializer list because BuildQuestion creates its fields through it.
// Refresh comes last, since it touches widgets that both build methods create.
QuestionEditor::QuestionEditor(EditorDocument& document, QWidget* parent)
    : QWidget(parent), document(document), binder(new FieldBinder(document, this)) {
    setObjectName(QStringLiteral("questionEditor"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(BuildList());
    splitter->addWidget(BuildQuestion());
    // Extra width goes to the question pane; the list keeps its size when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({280, 700});
    layout->addWidget(splitter);
    Refresh();
}

// Returns a pair of functions rather than a section: one finds the current question in the exam it
// is handed, the other names it. Both read current when called, so fields bound once in
// BuildQuestion follow the selection. The first gives null when the index is past the end, for
// instance just after the last question is erased.
FieldBinder::SectionOf QuestionEditor::CurrentSection() const {
    return {[this](ExamDocument& exam) -> KeySection* {
                return current < static_cast<int>(exam.Questions.size()) ? &exam.Questions[current] : nullptr;
            },
            [this] { return QStringLiteral("V%1").arg(current); }};
}

QWidget* QuestionEditor::BuildList() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    list = new QListWidget(panel);
    list->setObjectName(QStringLiteral("questionList"));
    list->setTextElideMode(Qt::ElideRight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(list, 1);
    // A row of -1 means that nothing is selected and is ignored. The comparison with current skips
    // a refresh when the row is already the one shown.
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != current) {
            current = row;
            Refresh();
        }
    });
    auto* buttons = new QGridLayout;
    const auto button = [&](const char* name, const QString& text, int row, int column) {
        auto* b = new QPushButton(text, panel);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b, row, column);
        return b;
    };
    // Since current is at most the last index, current + 1 is at most the size of the list, which
    // is still a valid place to insert: after the last question it appends.
    connect(button("addQuestion", tr("Add"), 0, 0), &QPushButton::clicked, this,
            [this] { Insert(current + 1, NewQuestion(), tr("Add a question")); });
    // The question is copied into Insert's by-value parameter before the vector changes, so
    // growing the vector cannot invalidate the source of the copy.
    connect(button("duplicateQuestion", tr("Duplicate"), 0, 1), &QPushButton::clicked, this,
            [this] { Insert(current + 1, document.Exam().Questions[current], tr("Duplicate the question")); });
    deleteButton = button("deleteQuestion", tr("Delete"), 0, 2);
    connect(deleteButton, &QPushButton::clicked, this, &QuestionEditor::Delete);
    upButton = button("moveQuestionUp", tr("Up"), 1, 0);
    connect(upButton, &QPushButton::clicked, this, [this] { Move(-1); });
    downButton = button("moveQuestionDown", tr("Down"), 1, 1);
    connect(downButton, &QPushButton::clicked, this, [this] { Move(1); });
    layout->addLayout(buttons);
    return panel;
}

// Creates the fields once; choosing another question only gives them new values. The layout choice
// and the right-answer marks are wired by hand, and the remaining fields come from the binder,
// with the key's name as the field's name.
QWidget* QuestionEditor::BuildQuestion() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    auto* top = new QFormLayout;
    const FieldBinder::SectionOf section = CurrentSection();

    const ExamKey& form = QuestionKey("Form");
    layoutChoice = new QComboBox(panel);
    layoutChoice->setObjectName(QStringLiteral("Form"));
    layoutChoice->setToolTip(KeyHelp(form));
    layoutChoice->addItem(tr("Text answers"), 1);
    layoutChoice->addItem(tr("Picture answers"), 2);
    layoutChoice->addItem(tr("Picture question with a list of answers"), 3);
    // activated is sent for the user's choice and not for setCurrentIndex, so showing a question
    // does not write its layout back. The value stored is the item's data, 1 to 3, and not its
    // index, 0 to 2.
    connect(layoutChoice, &QComboBox::activated, this, [this, &form](int index) {
        const int value = layoutChoice->itemData(index).toInt();
        document.Change(tr("Change \"%1\"").arg(KeyLabel(form)), {},
                        [&](ExamDocument& exam) { exam.Questions[current].Set(form.Name, std::to_string(value)); });
    });
    top->addRow(KeyLabel(form), layoutChoice);

    const ExamKey& text = QuestionKey("Vopros");
    QWidget* question = binder->Create(text, section, QStringLiteral("Vopros"), panel);
    // Room for six lines of text, with 12 pixels for the frame and margins.
    question->setFixedHeight(question->fontMetrics().lineSpacing() * 6 + 12);
    top->addRow(KeyLabel(text), question);
    for (const char* name : {"AllW", "AT", "AR"}) {
        const ExamKey& key = QuestionKey(name);
        QWidget* field = binder->Create(key, section, QLatin1String(name), panel);
        // A flag's row gets an empty label.
        top->addRow(key.Type == KeyType::Flag ? QString() : KeyLabel(key), field);
    }
    layout->addLayout(top);

    auto* answers = new QGroupBox(tr("Answers"), panel);
    auto* grid = new QGridLayout(answers);
    grid->addWidget(new QLabel(tr("Right"), answers), 0, 0);
    grid->addWidget(new QLabel(tr("Shown"), answers), 0, 1);
    grid->addWidget(new QLabel(tr("Text"), answers), 0, 2);
    grid->addWidget(new QLabel(tr("Picture"), answers), 0, 3);
    rightAnswer = new QButtonGroup(this);
    const ExamKey& right = QuestionKey("CorNo");
    // One row for each answer slot. The slot number completes the key names, so row 2 edits B2, S2
    // and P2, and its radio button has the id 2, which is the value stored in CorNo.
    for (int k = 1; k <= 5; ++k) {
        const std::string slot = std::to_string(k);
        auto* mark = new QRadioButton(QString::number(k), answers);
        mark->setObjectName(QStringLiteral("CorNo%1").arg(k));
        mark->setToolTip(KeyHelp(right));
        rightAnswer->addButton(mark, k);
        grid->addWidget(mark, k, 0);
        const ExamKey& shown = QuestionKey(("B" + slot).c_str());
        QWidget* visible = binder->Create(shown, section, QLatin1String(shown.Name), answers);
        // The column heading already says "Shown", so a text on the button itself would only
        // repeat it in each row.
        if (auto* box = qobject_cast<QAbstractButton*>(visible))
            box->setText(QString());
        grid->addWidget(visible, k, 1);
        const ExamKey& answer = QuestionKey(("S" + slot).c_str());
        grid->addWidget(binder->Create(answer, section, QLatin1String(answer.Name), answers), k, 2);
        // Picture fields exist for slots 1 to 4; the fifth row leaves that cell empty.
        if (k <= 4) {
            const ExamKey& picture = QuestionKey(("P" + slot).c_str());
            QWidget* pictureField = binder->Create(picture, section, QLatin1String(picture.Name), answers);
            pictureField->setMinimumWidth(220);
            grid->addWidget(pictureField, k, 3);
        }
    }
    grid->setColumnStretch(2, 3);
    grid->setColumnStretch(3, 1);
    // idClicked reports clicks, not setChecked, so Refresh can set the marks without changing the
    // document.
    connect(rightAnswer, &QButtonGroup::idClicked, this, [this, &right](int k) {
        document.Change(tr("Change \"%1\"").arg(KeyLabel(right)), {},
                        [&](ExamDocument& exam) { exam.Questions[current].Set(right.Name, std::to_string(k)); });
    });
    layout->addWidget(answers);
    layout->addStretch(1);
    return panel;
}

// Clamps the index, so callers may pass one that a deletion has just put past the end.
void QuestionEditor::SelectQuestion(int index) {
    current = std::clamp(index, 0, static_cast<int>(document.Exam().Questions.size()) - 1);
    Refresh();
}

// Takes the question by value and moves it into the exam, so the edit is good for a single run.
// The position must be from 0 to the number of questions; the new question becomes the selected
// one.
void QuestionEditor::Insert(int at, KeySection question, const QString& label) {
    document.Change(label, {}, [&](ExamDocument& exam) {
        exam.Questions.insert(exam.Questions.begin() + at, std::move(question));
    });
    SelectQuestion(at);
}

// Swaps the question with its neighbour and follows it with the selection. A move beyond either
// end does nothing, whatever state the buttons are in.
void QuestionEditor::Move(int by) {
    const int to = current + by;
    if (to < 0 || to >= static_cast<int>(document.Exam().Questions.size()))
        return;
    document.Change(tr("Move the question"), {},
                    [&](ExamDocument& exam) { std::swap(exam.Questions[current], exam.Questions[to]); });
    SelectQuestion(to);
}

// The last remaining question is kept, because Refresh needs at least one to show. The index stays
// as it was, so the following question takes its place; deleting index 2 of three questions leaves
// two, and SelectQuestion clamps 2 to 1.
void QuestionEditor::Delete() {
    if (document.Exam().Questions.size() <= 1)
        return;
    document.Change(tr("Delete the question"), {},
                    [&](ExamDocument& exam) { exam.Questions.erase(exam.Questions.begin() + current); });
    SelectQuestion(current);
}

// Clamps current first, as the document may have fewer questions than when it was last shown; the
// lookups below rely on it.
void QuestionEditor::Refresh() {
    const ExamDocument& exam = document.Exam();
    const int count = static_cast<int>(exam.Questions.size());
    current = std::clamp(current, 0, count - 1);
    {
        // Removing rows and setting the current row would send currentRowChanged, whose handler
        // changes current and calls Refresh again.
        const QSignalBlocker quiet(list);
        // takeItem hands the item over to the caller, so it must be deleted here. Rows are reused
        // and their texts set only where they differ, instead of filling the list anew.
        while (list->count() > count)
            delete list->takeItem(list->count() - 1);
        for (int n = 0; n < count; ++n) {
            const QString text = QuestionListText(exam.Questions[n], n);
            if (n >= list->count())
                list->addItem(text);
            else if (list->item(n)->text() != text)
                list->item(n)->setText(text);
        }
        list->setCurrentRow(current);
    }
    const KeySection& question = exam.Questions[current];
    int32_t form = 0;
    ParseInteger(question.Effective("Form"), form);
    {
        const QSignalBlocker quiet(layoutChoice);
        // Just the low byte picks the layout: 258 is 0x102, its low byte is 2, and "Picture
        // answers" is shown. Values other than 2 and 3 appear as text answers.
        layoutChoice->setCurrentIndex((form & 0xFF) == 2 ? 1 : (form & 0xFF) == 3 ? 2 : 0);
    }
    int32_t right = 1;
    ParseInteger(question.Effective("CorNo"), right);
    // An exclusive group refuses to uncheck its checked button. Lifting the rule for the loop lets
    // a CorNo outside 1 to 5 leave all the marks empty.
    rightAnswer->setExclusive(false);
    for (QAbstractButton* mark : rightAnswer->buttons())
        mark->setChecked(rightAnswer->id(mark) == right);
    rightAnswer->setExclusive(true);
    binder->Refresh();
    // These states mirror the checks in Delete and Move: one question cannot be deleted, the first
    // cannot go up and the last cannot go down.
    deleteButton->setEnabled(count > 1);
    upButton->setEnabled(current > 0);
    downButton->setEnabled(current < count - 1);
}

} // namespace kavro::editor
