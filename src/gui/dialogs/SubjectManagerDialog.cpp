/*
 * Lets the examinee pick one subject from a manager file and hands the path of its exam back to
 * the caller. The constructor builds the widgets and connects them, then Reset loads the file into
 * a SubjectManager, which holds the choice while the widgets mirror it. A user's action runs
 * through a slot into that model, and ShowSubjects or ShowMarks writes the model's state back to
 * the list. Those writes emit the same signals, so `updating` is raised around them and the slots
 * ignore them. ChooseSubject reads the result once the modal loop has ended.
 */
#include "gui/dialogs/SubjectManagerDialog.h"

#include "files/ManagerFile.h"
#include "gui/dialogs/DialogFocus.h"
#include "gui/dialogs/MessageBoxes.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/ProgramValues.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kavro {

namespace {

constexpr int ClientWidth = 536;
// Banner, subject group box and subject box take 60 + 45 + 180 = 285 pixels; the remaining 30 hold
// the buttons, 24 high once PlaceBoxes has taken its gaps.
constexpr int ClientHeight = 315;
constexpr int BannerHeight = 60;
constexpr int SubjectGroupHeight = 45;
constexpr int SubjectHeight = 180;
constexpr int Margin = 4;
// More characters than a row of the dialog can show: the row elides the caption as before, while laying
// out the whole of a caption of megabytes would take Qt seconds and dozens of bytes per character.
constexpr size_t MaxShownText = 1024;

// Cuts first and converts after, so the cost depends on the limit and not on the caption's length.
// Cp1251 has one byte per character, so the cut cannot split one.
QString ShownText(std::string_view cp1251) {
    return FromCp1251(cp1251.substr(0, MaxShownText));
}

template <typename T> T* Named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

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

// Keeps a reference to `examServices`, which must therefore outlive the dialog. Reset comes last
// because it fills and places the widgets made here.
SubjectManagerDialog::SubjectManagerDialog(ShareService& examServices, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      services(examServices) {
    setObjectName(QStringLiteral("subjectManagerDialog"));
    setWindowTitle(QStringLiteral("Manager Kavro"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);

    ManagerPicture = Named<QLabel>(this, "managerPicture");
    ManagerPicture->setText(QStringLiteral("Kavro"));
    ManagerPicture->setIndent(16);
    ManagerPicture->setStyleSheet(
        QStringLiteral("QLabel { color: white; font-size: 22pt; font-weight: bold; background: "
                       "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #000080, stop:1 #4a7ab8); }"));

    SubjectGroupFrame = TitledBox(this, "subjectGroupFrame", QStringLiteral("The specification"));
    SubjectGroupField = Named<QComboBox>(SubjectGroupFrame, "subjectGroupField");
    SubjectGroupField->setEditable(false);
    // The box's bold title font is inherited by its children; the dialog's own font brings the
    // entries back to normal weight.
    SubjectGroupField->setFont(font());
    auto* subjectGroupLayout = new QVBoxLayout(SubjectGroupFrame);
    subjectGroupLayout->setContentsMargins(6, 0, 6, 2);
    subjectGroupLayout->addWidget(SubjectGroupField);
    SubjectGroupFrame->hide();

    SubjectsFrame = TitledBox(this, "subjectsFrame", QStringLiteral("Choose a subject of examination"));
    SubjectList = Named<QListWidget>(SubjectsFrame, "subjectList");
    QPalette listPalette = SubjectList->palette();
    listPalette.setColor(QPalette::Text, Qt::black);
    SubjectList->setPalette(listPalette);
    auto* subjectLayout = new QVBoxLayout(SubjectsFrame);
    subjectLayout->setContentsMargins(6, 2, 6, 6);
    subjectLayout->addWidget(SubjectList);

    StartButton = Named<QPushButton>(this, "startButton");
    StartButton->setText(QStringLiteral("Start"));
    StartButton->setEnabled(false);
    StartButton->setDefault(true);
    CancelButton = Named<QPushButton>(this, "cancelButton");
    CancelButton->setText(QStringLiteral("Cancel"));
    for (QPushButton* button : {StartButton, CancelButton})
        button->setAutoDefault(false);

    connect(SubjectGroupField, &QComboBox::currentIndexChanged, this, &SubjectManagerDialog::OnSubjectGroupChanged);
    // A selection, not the current row: the list makes its first row current when it merely gets focus.
    connect(SubjectList, &QListWidget::itemSelectionChanged, this, &SubjectManagerDialog::OnSubjectClicked);
    // A click on the row already selected changes no selection, so only this signal reports it. A
    // click on another row may reach the slot through both signals, the second time with the same
    // row.
    connect(SubjectList, &QListWidget::itemClicked, this, &SubjectManagerDialog::OnSubjectClicked);
    connect(SubjectList, &QListWidget::itemChanged, this, &SubjectManagerDialog::OnSubjectChecked);
    connect(SubjectList, &QListWidget::itemDoubleClicked, this, &SubjectManagerDialog::OnStart);
    SubjectList->installEventFilter(this);
    // The list shows where the keyboard is from the first moment: a frame nobody can miss.
    SubjectList->setStyleSheet(QStringLiteral("QListWidget:focus { border: 2px solid #1f4fbf; }"));
    connect(StartButton, &QPushButton::clicked, this, &SubjectManagerDialog::OnStart);
    connect(CancelButton, &QPushButton::clicked, this, &SubjectManagerDialog::OnCancel);

    Reset();
}

// Expects an empty combo box, as the constructor leaves it, since the groups are appended. After a
// KavroError the Start button stays disabled, because ShowMarks is not reached.
void SubjectManagerDialog::Reset() {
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
    // Adding the first item to an empty combo box makes it current and emits currentIndexChanged.
    // Unguarded, the slot would choose group 0 in the model before SubjectGroup() is read below,
    // and the group set by loading would be lost.
    updating = true;
    for (const std::string& subjectGroup : subjects.SubjectGroups())
        SubjectGroupField->addItem(ShownText(subjectGroup));
    SubjectGroupField->setCurrentIndex(subjects.SubjectGroup());
    updating = false;
    PlaceBoxes();
    ShowSubjects();
}

void SubjectManagerDialog::PlaceBoxes() {
    const bool subjectGroups = !subjects.SubjectGroups().empty();
    SubjectGroupFrame->setVisible(subjectGroups);
    const int width = ClientWidth - 2 * Margin;
    ManagerPicture->setGeometry(0, 0, ClientWidth, BannerHeight);
    SubjectGroupFrame->setGeometry(Margin, BannerHeight, width, SubjectGroupHeight);
    // Without subject groups the subject list takes the subject group box's room.
    const int top = BannerHeight + (subjectGroups ? SubjectGroupHeight : 0);
    // With groups the list box starts at 105 and is 180 high; without them it starts at 60 and is
    // 225 high. Both end at 285, so the buttons keep their place.
    SubjectsFrame->setGeometry(Margin, top, width, SubjectHeight + (subjectGroups ? 0 : SubjectGroupHeight));
    const int buttonTop = BannerHeight + SubjectGroupHeight + SubjectHeight;
    const int buttonHeight = ClientHeight - buttonTop - Margin;
    CancelButton->setGeometry(ClientWidth - Margin - 100, buttonTop + 2, 100, buttonHeight - 2);
    StartButton->setGeometry(ClientWidth - 2 * Margin - 200, buttonTop + 2, 100, buttonHeight - 2);
}

// Adds the rows in the order of Shown(i), so a row number is also the model's index; the slots
// rely on this when they pass a row on.
void SubjectManagerDialog::ShowSubjects() {
    updating = true;
    SubjectList->clear();
    QFont bold = SubjectList->font();
    bold.setBold(true);
    for (int i = 0; i < subjects.ShownCount(); ++i) {
        auto* item = new QListWidgetItem(ShownText(subjects.Shown(i).Caption), SubjectList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setFont(bold);
    }
    SubjectList->setCurrentRow(-1);
    updating = false;
    ShowMarks();
}

// Rewrites the mark of each row, not just the touched one, so that the list shows what the model
// made of the last action. `updating` is a plain flag that this method lowers at its end: call it
// after a guarded stretch, not inside one.
void SubjectManagerDialog::ShowMarks() {
    updating = true;
    for (int i = 0; i < SubjectList->count() && i < subjects.ShownCount(); ++i)
        SubjectList->item(i)->setCheckState(subjects.Checked(i) ? Qt::Checked : Qt::Unchecked);
    StartButton->setEnabled(subjects.StartEnabled());
    updating = false;
}

void SubjectManagerDialog::OnSubjectGroupChanged(int index) {
    if (updating)
        return;
    subjects.ChooseSubjectGroup(index);
    ShowSubjects();
}

void SubjectManagerDialog::OnSubjectClicked() {
    const QList<QListWidgetItem*> selected = SubjectList->selectedItems();
    // Losing the selection emits the signal too, and front() needs an item. The list's default
    // mode selects one row at most, so the first item is the choice.
    if (updating || selected.isEmpty())
        return;
    subjects.ItemSelected(SubjectList->row(selected.front()));
    ShowMarks();
}

void SubjectManagerDialog::OnSubjectChecked(QListWidgetItem* item) {
    if (updating || !item)
        return;
    const int row = SubjectList->row(item);
    // The item already carries its new state when itemChanged arrives. The model may decide
    // otherwise, so ShowMarks follows and sets the box to the model's answer.
    subjects.MarkToggled(row, item->checkState() == Qt::Checked);
    ShowMarks();
    // Marking a subject is choosing it, as a click on its caption is.
    if (subjects.SelectedEntry() == row)
        SubjectList->setCurrentRow(row);
}

// Without a path the dialog stays open for another choice. A double click comes here even while
// the Start button is disabled, so the model's answer decides, not the button.
void SubjectManagerDialog::OnStart() {
    const std::optional<QString> path = subjects.Start(Program(), services);
    if (!path)
        return;
    ExamChosen = true;
    ChosenExamPath = *path;
    accept();
}

// Escape and the close box go straight to reject(); they give the same result because Reset has
// already set ExamChosen to false.
void SubjectManagerDialog::OnCancel() {
    ExamChosen = false;
    reject();
}

void SubjectManagerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ShowFocusFromTheStart(this);
    // The keyboard starts in the list, so the first arrow key reaches eventFilter.
    SubjectList->setFocus(Qt::OtherFocusReason);
}

bool SubjectManagerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SubjectList && event->type() == QEvent::KeyPress && SubjectList->selectedItems().isEmpty() &&
        SubjectList->count() > 0) {
        // The list makes its first row current on focus without choosing it: the first arrow chooses the
        // first (or, up, the last) subject instead of moving past it.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // With five subjects, Down chooses row 0 and Up row 4. Selecting the row emits
            // itemSelectionChanged, which carries the choice to the model; returning true keeps
            // the list from moving on by another row.
            SubjectList->setCurrentRow(key == Qt::Key_Down ? 0 : SubjectList->count() - 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<QString> ChooseSubject(ShareService& services, QWidget* parent) {
    SubjectManagerDialog dialog(services, parent);
    dialog.exec();
    if (!dialog.ExamChosen)
        return std::nullopt;
    return dialog.ChosenExamPath;
}

} // namespace kavro
