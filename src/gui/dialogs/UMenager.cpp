/*
 * Shows the subjects of a manager file in a modal window and yields the exam path of the one
 * started. TFmMenKV leaves the choice to `subjects`: its slots pass on group indexes and rows,
 * then ShowSubjects or ShowMarks redraws the list from there. FormCreate loads the file at the end
 * of construction, when widgets and connections exist, and after a successful load has the
 * previous exam's share released. Signals caused by the redrawing are dropped by means of
 * `updating`. ChooseSubject runs the window and turns ExamChosen and ChosenExamPath into its
 * answer.
 */
#include "gui/dialogs/UMenager.h"

#include "files/ManagerFile.h"
#include "gui/dialogs/UError.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/ProgramValues.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kavro {

namespace {

constexpr int ClientWidth = 536;
constexpr int ClientHeight = 315;
constexpr int BannerHeight = 60;
constexpr int SubjectGroupHeight = 45;
constexpr int SubjectHeight = 180;
constexpr int Margin = 4;

// The parent owns and deletes the new widget, so the dialog's raw pointers need no cleanup.
template <typename T> T* Named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Font and palette are changed on copies and set back, so only the weight and the title colour
// differ from what the box had. Child widgets inherit the bold font unless they set their own.
QGroupBox* TitledBox(QWidget* parent, const char* name, const QString& title) {
    auto* box = Named<QGroupBox>(parent, name);
    box->setTitle(title);
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    box->setPalette(palette);
    return box;
}

} // namespace

TFmMenKV::TFmMenKV(ShareService& examServices, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      services(examServices) {
    setObjectName(QStringLiteral("FmMenKV"));
    setWindowTitle(QStringLiteral("Manager Kavro"));
    setModal(true);
    // The dialog has no layout of its own; PlaceBoxes positions its direct children from the same
    // constants, so the size has to stay fixed.
    setFixedSize(ClientWidth, ClientHeight);

    Image1 = Named<QLabel>(this, "Image1");
    Image1->setText(QStringLiteral("Kavro"));
    Image1->setIndent(16);
    Image1->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 22pt; font-weight: bold; background: "
                                         "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #000080, stop:1 #4a7ab8); }"));

    GroupBox2 = TitledBox(this, "GroupBox2", QStringLiteral("The specification"));
    ComboBox1 = Named<QComboBox>(GroupBox2, "ComboBox1");
    ComboBox1->setEditable(false);
    ComboBox1->setFont(font());
    auto* subjectGroupLayout = new QVBoxLayout(GroupBox2);
    subjectGroupLayout->setContentsMargins(6, 0, 6, 2);
    subjectGroupLayout->addWidget(ComboBox1);
    GroupBox2->hide();

    GroupBox1 = TitledBox(this, "GroupBox1", QStringLiteral("Choose a subject of examination"));
    CheckListBox1 = Named<QListWidget>(GroupBox1, "CheckListBox1");
    QPalette listPalette = CheckListBox1->palette();
    listPalette.setColor(QPalette::Text, Qt::black);
    CheckListBox1->setPalette(listPalette);
    auto* subjectLayout = new QVBoxLayout(GroupBox1);
    subjectLayout->setContentsMargins(6, 2, 6, 6);
    subjectLayout->addWidget(CheckListBox1);

    ButStart = Named<QPushButton>(this, "ButStart");
    ButStart->setText(QStringLiteral("Start"));
    ButStart->setEnabled(false);
    ButStart->setDefault(true);
    ButCancel = Named<QPushButton>(this, "ButCancel");
    ButCancel->setText(QStringLiteral("Cancel"));
    // With auto-default off, Enter on a focused Cancel button is not taken as a press of it but
    // goes to the dialog's default button, Start.
    for (QPushButton* button : {ButStart, ButCancel})
        button->setAutoDefault(false);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TFmMenKV::ComboBox1Change);
    // A selection, not the current row: the list makes its first row current when it merely gets focus.
    connect(CheckListBox1, &QListWidget::itemSelectionChanged, this, &TFmMenKV::CheckListBox1Click);
    connect(CheckListBox1, &QListWidget::itemClicked, this, &TFmMenKV::CheckListBox1Click);
    // itemChanged reports changes made by code as well as by the user, so filling the list and
    // setting marks must happen under `updating`.
    connect(CheckListBox1, &QListWidget::itemChanged, this, &TFmMenKV::CheckListBox1ClickCheck);
    connect(CheckListBox1, &QListWidget::itemDoubleClicked, this, &TFmMenKV::ButStartClick);
    connect(ButStart, &QPushButton::clicked, this, &TFmMenKV::ButStartClick);
    connect(ButCancel, &QPushButton::clicked, this, &TFmMenKV::ButCancelClick);

    FormCreate();
}

// Reading and loading share one try block, so a KavroError from either ends the same way: message,
// boxes placed, no subjects shown and Start disabled.
void TFmMenKV::FormCreate() {
    ExamChosen = false;
    ChosenExamPath.clear();
    ProgramValues& program = Program();
    try {
        subjects.Load(ReadManagerFile(program.StartFilePath.left(255)), program.StartFilePath);
    } catch (const KavroError& error) {
        // Only Cancel is left: the list stays empty.
        ShowErrorMessage(error.what());
        PlaceBoxes();
        return;
    }
    // The first addItem makes index 0 current and emits a change. The flag keeps that from
    // replacing the group in `subjects` before it is used to set the index.
    updating = true;
    for (const std::string& subjectGroup : subjects.SubjectGroups())
        ComboBox1->addItem(FromCp1251(subjectGroup));
    ComboBox1->setCurrentIndex(subjects.SubjectGroup());
    updating = false;
    PlaceBoxes();
    ShowSubjects();
    // Reached only when the manager file was loaded; after an error the method has returned and
    // this release is not made.
    ReleasePreviousExamShare(program, services);
}

void TFmMenKV::PlaceBoxes() {
    const bool subjectGroups = !subjects.SubjectGroups().empty();
    GroupBox2->setVisible(subjectGroups);
    const int width = ClientWidth - 2 * Margin;
    Image1->setGeometry(0, 0, ClientWidth, BannerHeight);
    GroupBox2->setGeometry(Margin, BannerHeight, width, SubjectGroupHeight);
    // Without subject groups the subject list takes the subject group box's room.
    const int top = BannerHeight + (subjectGroups ? SubjectGroupHeight : 0);
    GroupBox1->setGeometry(Margin, top, width, SubjectHeight + (subjectGroups ? 0 : SubjectGroupHeight));
    const int buttonTop = BannerHeight + SubjectGroupHeight + SubjectHeight;
    const int buttonHeight = ClientHeight - buttonTop - Margin;
    // Counted from the right edge: Cancel starts at 536 - 4 - 100 = 432, and Start at 536 - 8 -
    // 200 = 328, ending at 428 with a gap of 4 pixels between them.
    ButCancel->setGeometry(ClientWidth - Margin - 100, buttonTop + 2, 100, buttonHeight - 2);
    ButStart->setGeometry(ClientWidth - 2 * Margin - 200, buttonTop + 2, 100, buttonHeight - 2);
}

void TFmMenKV::ShowSubjects() {
    updating = true;
    CheckListBox1->clear();
    QFont bold = CheckListBox1->font();
    bold.setBold(true);
    for (int i = 0; i < subjects.ShownCount(); ++i) {
        auto* item = new QListWidgetItem(FromCp1251(subjects.Shown(i).Caption), CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // An item shows a check box only once it has a check state, so even an unmarked one is
        // set; ShowMarks then puts in the real mark.
        item->setCheckState(Qt::Unchecked);
        item->setFont(bold);
    }
    CheckListBox1->setCurrentRow(-1);
    // Lowered before ShowMarks, which raises and lowers the flag itself.
    updating = false;
    ShowMarks();
}

void TFmMenKV::ShowMarks() {
    updating = true;
    for (int i = 0; i < CheckListBox1->count() && i < subjects.ShownCount(); ++i)
        CheckListBox1->item(i)->setCheckState(subjects.Checked(i) ? Qt::Checked : Qt::Unchecked);
    // The button follows the model after each redraw and is not switched by the slots themselves.
    ButStart->setEnabled(subjects.StartEnabled());
    updating = false;
}

void TFmMenKV::ComboBox1Change(int index) {
    if (updating)
        return;
    // Another group means other rows, so the whole list is rebuilt, not just its marks.
    subjects.ChooseSubjectGroup(index);
    ShowSubjects();
}

void TFmMenKV::CheckListBox1Click() {
    const QList<QListWidgetItem*> selected = CheckListBox1->selectedItems();
    // Clearing the list can empty the selection and emit the signal; without this test front()
    // would be called on an empty list.
    if (updating || selected.isEmpty())
        return;
    subjects.ItemSelected(CheckListBox1->row(selected.front()));
    ShowMarks();
}

void TFmMenKV::CheckListBox1ClickCheck(QListWidgetItem* item) {
    if (updating || !item)
        return;
    // The row is taken once and stays valid, since ShowMarks changes check states but neither adds
    // nor removes items. Making it current afterwards can run CheckListBox1Click for the same row.
    const int row = CheckListBox1->row(item);
    subjects.MarkToggled(row, item->checkState() == Qt::Checked);
    ShowMarks();
    // Marking a subject is choosing it, as a click on its caption is.
    if (subjects.SelectedEntry() == row)
        CheckListBox1->setCurrentRow(row);
}

void TFmMenKV::ButStartClick() {
    // No path means no start: the window stays open and the result fields keep their values. With
    // a path they are filled before accept() ends the modal loop.
    const std::optional<QString> path = subjects.Start(Program(), services);
    if (!path)
        return;
    ExamChosen = true;
    ChosenExamPath = *path;
    accept();
}

void TFmMenKV::ButCancelClick() {
    ExamChosen = false;
    reject();
}

void TFmMenKV::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The dialog lives on the stack, so its fields can still be read after exec() returns. Cancel,
// Escape, the close box and a failed load all give nullopt.
std::optional<QString> ChooseSubject(ShareService& services, QWidget* parent) {
    TFmMenKV dialog(services, parent);
    dialog.exec();
    if (!dialog.ExamChosen)
        return std::nullopt;
    return dialog.ChosenExamPath;
}

} // namespace kavro
