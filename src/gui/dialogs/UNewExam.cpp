/*
 * Asks who sits the next run and where its subject comes from, and keeps the answers in the
 * program-wide values. FormCreate presets the buttons from ManagerUsed during construction, and
 * ButOkClick writes KeepExaminee and ManagerUsed back. Leaving the dialog in another way changes
 * neither value, and Accepted() stays false.
 */
#include "gui/dialogs/UNewExam.h"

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

template <typename T> T* Named(QWidget* parent, const char* name, const QString& text) {
    auto* widget = new T(text, parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TFmNewExam::TFmNewExam(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FmNewExam"));
    setWindowTitle(QStringLiteral("New Exam"));
    setModal(true);

    // Each group box holds its own pair of exclusive radio buttons.
    GBox1 = Named<QGroupBox>(this, "GBox1", QStringLiteral("User"));
    RB11 = Named<QRadioButton>(GBox1, "RB11", QStringLiteral(u"Новый"));
    RB12 = Named<QRadioButton>(GBox1, "RB12", QStringLiteral(u"Текущий (тот же)"));
    auto* userLayout = new QVBoxLayout(GBox1);
    userLayout->addWidget(RB11);
    userLayout->addWidget(RB12);

    GBox2 = Named<QGroupBox>(this, "GBox2", QStringLiteral("Exam"));
    RB21 = Named<QRadioButton>(GBox2, "RB21", QStringLiteral(u"Вызов менеджера загрузки тем"));
    RB22 = Named<QRadioButton>(GBox2, "RB22", QStringLiteral(u"Текущая тема"));
    auto* examLayout = new QVBoxLayout(GBox2);
    examLayout->addWidget(RB21);
    examLayout->addWidget(RB22);

    ButOk = Named<QPushButton>(this, "ButOk", QStringLiteral("Ok"));
    ButOk->setDefault(true);
    ButCancel = Named<QPushButton>(this, "ButCancel", QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButOk);
    buttons->addWidget(ButCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GBox1);
    layout->addWidget(GBox2);
    layout->addLayout(buttons);
    // Ties the window to the size its layout asks for, so it fits the captions in the current font
    // and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Escape and the close box reject through QDialog; only Ok accepts.
    connect(ButOk, &QPushButton::clicked, this, &TFmNewExam::ButOkClick);
    connect(ButCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

// Needs the buttons to exist, so the constructor calls it last. When no manager was used, RB21 is
// disabled and RB22 is the preset, so the disabled choice is never the checked one.
void TFmNewExam::FormCreate() {
    accepted = false;
    RB11->setChecked(true);
    const bool manager = Program().ManagerUsed;
    RB21->setEnabled(manager);
    (manager ? RB21 : RB22)->setChecked(true);
}

void TFmNewExam::ButOkClick() {
    accepted = true;
    ProgramValues& program = Program();
    // One button of each pair is checked from the start, so reading one tells the other: RB12
    // unchecked means a new examinee, RB21 unchecked the current subject.
    program.KeepExaminee = RB12->isChecked();
    program.ManagerUsed = RB21->isChecked();
    accept();
}

void TFmNewExam::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace kavro
