/*
 * Asks how the next run starts: with a new or the same examinee, and with the subject manager or
 * the current subject. The constructor builds the widgets and has Reset set the opening choices
 * from Program(). The answers go back to Program() only in OnOk, so a cancelled dialog leaves the
 * values there as they were.
 */
#include "gui/dialogs/NewRunDialog.h"

#include "gui/dialogs/DialogFocus.h"
#include "util/ProgramValues.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kavro {

namespace {

// The parent owns the widget, so nothing here deletes it. T needs a constructor taking a text and
// a parent, and the name must be plain Latin-1.
template <typename T> T* Named(QWidget* parent, const char* name, const QString& text) {
    auto* widget = new T(text, parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

NewRunDialog::NewRunDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("newRunDialog"));
    setWindowTitle(QStringLiteral("New Exam"));
    setModal(true);

    // Each group box holds its own pair of exclusive radio buttons.
    ExamineeChoice = Named<QGroupBox>(this, "examineeChoice", QStringLiteral("User"));
    NewExamineeChoice = Named<QRadioButton>(ExamineeChoice, "newExamineeChoice", QStringLiteral(u"Новый"));
    SameExamineeChoice = Named<QRadioButton>(ExamineeChoice, "sameExamineeChoice", QStringLiteral(u"Текущий (тот же)"));
    auto* userLayout = new QVBoxLayout(ExamineeChoice);
    userLayout->addWidget(NewExamineeChoice);
    userLayout->addWidget(SameExamineeChoice);

    ExamChoice = Named<QGroupBox>(this, "examChoice", QStringLiteral("Exam"));
    ManagerExamChoice =
        Named<QRadioButton>(ExamChoice, "managerExamChoice", QStringLiteral(u"Вызов менеджера загрузки тем"));
    SameExamChoice = Named<QRadioButton>(ExamChoice, "sameExamChoice", QStringLiteral(u"Текущая тема"));
    auto* examLayout = new QVBoxLayout(ExamChoice);
    examLayout->addWidget(ManagerExamChoice);
    examLayout->addWidget(SameExamChoice);

    OkButton = Named<QPushButton>(this, "okButton", QStringLiteral("Ok"));
    OkButton->setDefault(true);
    CancelButton = Named<QPushButton>(this, "cancelButton", QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ExamineeChoice);
    layout->addWidget(ExamChoice);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so it grows with longer texts but cannot be
    // resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Escape and the close box reject through QDialog; only Ok accepts.
    connect(OkButton, &QPushButton::clicked, this, &NewRunDialog::OnOk);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    Reset();
}

// Reads ManagerUsed while the dialog is being constructed, so that value must be set before then.
// When it is false, the manager choice is greyed out and the current subject is checked instead.
void NewRunDialog::Reset() {
    accepted = false;
    NewExamineeChoice->setChecked(true);
    const bool manager = Program().ManagerUsed;
    ManagerExamChoice->setEnabled(manager);
    (manager ? ManagerExamChoice : SameExamChoice)->setChecked(true);
}

// ManagerUsed is both read by Reset and overwritten here. If it was false, the manager button was
// disabled and false is written back; if it was true, choosing the current subject turns it false.
// Both values are stored before accept() closes the dialog, so whoever opened it finds them in
// place.
void NewRunDialog::OnOk() {
    accepted = true;
    ProgramValues& program = Program();
    program.KeepExaminee = SameExamineeChoice->isChecked();
    program.ManagerUsed = ManagerExamChoice->isChecked();
    accept();
}

// Centres on the area left free by taskbars. For a free area of 1920x1040 at the origin and a
// 300x200 dialog, (959, 519) minus (149, 99) puts it at (810, 420).
void NewRunDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ShowFocusFromTheStart(this);
}

} // namespace kavro
