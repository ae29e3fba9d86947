// The subject manager on the offscreen platform, controls found by object name.
#include "gui/dialogs/SubjectManagerDialog.h"

#include "gui/dialogs/MessageBoxes.h"
#include "support/ExamFiles.h"
#include "texts/Cp1251.h"
#include "util/ProgramValues.h"
#include "util/WholeFileWrites.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace kavro {
namespace {

// Stands in for the network: it notes the calls in order and touches no share. A connection
// attempt is answered as unreachable, so the tests see how the dialog goes on after a failure.
struct ShareRecorder : ShareService {
    std::vector<std::string> calls;
    int ConnectNetworkShare(const QString& path, const std::string& user, const std::string& password) override {
        calls.push_back("connect " + path.toStdString() + " " + user + " " + password);
        return ShareNotReachable;
    }
    void DisconnectNetworkShare(const QString& path) override { calls.push_back("disconnect " + path.toStdString()); }
    bool NetworkShareConnected(const QString&) override { return false; }
};

// Each test works in its own program directory with a manager file it writes itself. A line of
// that file reads name@path@user@password@group, and trailing fields may be left out.
class SubjectManagerDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        test::UseProgramDir(dir.path());
    }

    // The dialog takes its file from Program().StartFilePath, so the file is written and the path
    // set before it is constructed. A second call replaces the dialog, and references to the
    // earlier one are then no longer valid.
    SubjectManagerDialog& Open(const std::string& utf8Lines) {
        const QString path = dir.filePath(QStringLiteral("subjects.fqm"));
        test::WriteManagerFile(path, utf8Lines);
        Program().StartFilePath = path;
        dialog = std::make_unique<SubjectManagerDialog>(shares);
        dialog->show();
        // Lets the show and layout events run, since the tests read geometry and click at
        // positions taken from it.
        QCoreApplication::processEvents();
        return *dialog;
    }

    // Looked up on each use, because the dialog may have been replaced since the last one.
    QListWidget& List() { return *dialog->findChild<QListWidget*>(QStringLiteral("subjectList")); }
    QPushButton& Start() { return *dialog->findChild<QPushButton*>(QStringLiteral("startButton")); }
    // Gives only the rows listed now; with subject groups these are the subjects of the current
    // group.
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        for (int i = 0; i < List().count(); ++i)
            items.push_back(List().item(i)->text().toStdString());
        return items;
    }
    std::vector<bool> Marks() {
        std::vector<bool> marks;
        for (int i = 0; i < List().count(); ++i)
            marks.push_back(List().item(i)->checkState() == Qt::Checked);
        return marks;
    }
    void ClickItem(int row) {
        const QRect rect = List().visualItemRect(List().item(row));
        // Clicks at three quarters of the row's width, away from the check box: in a row 400
        // pixels wide starting at 0, that is x = 300. This tests choosing by the row itself, not
        // by its mark.
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, rect.center() + QPoint(rect.width() / 4, 0));
    }
    void ClickMark(int row) {
        // The check box sits at the item's left edge.
        const QRect rect = List().visualItemRect(List().item(row));
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 10, rect.center().y()));
    }
    // With KAVRO_GRAB set to a directory, the dialog's picture is saved there for a look.
    void Grab(const char* name) {
        if (qEnvironmentVariableIsSet("KAVRO_GRAB"))
            dialog->grab().save(qEnvironmentVariable("KAVRO_GRAB") + QLatin1Char('/') + QLatin1String(name));
    }

    QTemporaryDir dir;
    MessageBoxSeam boxes;
    // Declared before the dialog, which is given a reference to it; members are destroyed in
    // reverse order, so the dialog goes first.
    ShareRecorder shares;
    std::unique_ptr<SubjectManagerDialog> dialog;
};

TEST_F(SubjectManagerDialogTest, WithoutSubjectGroupsEverySubjectIsListedInTheTallerBox) {
    // Three forms of line are accepted: name and path, the same with empty trailing fields, and a
    // name alone. None of them names a group, so the group box stays hidden and the subject box
    // takes its height.
    SubjectManagerDialog& d = Open("Алгебра@a.fkv\nГеометрия@g.fkv@@@\nКороткая\n");
    Grab("manager-plain.png");
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Manager Kavro"));
    EXPECT_EQ(d.size(), QSize(536, 315));
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(d.findChild<QGroupBox*>(QStringLiteral("subjectGroupFrame"))->isVisible());
    auto* subjects = d.findChild<QGroupBox*>(QStringLiteral("subjectsFrame"));
    EXPECT_EQ(subjects->title(), QStringLiteral("Choose a subject of examination"));
    EXPECT_EQ(subjects->height(), 225);
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("managerPicture"))->geometry(), QRect(0, 0, 536, 60));
    EXPECT_EQ(Items(), (std::vector<std::string>{"Алгебра", "Геометрия", "Короткая"}));
    EXPECT_TRUE(List().item(0)->font().bold());
    EXPECT_FALSE(Start().isEnabled());
    EXPECT_EQ(Start().text(), QStringLiteral("Start"));

    // The list fills its box, and the buttons sit below it inside the window.
    const QRect list = QRect(List().mapTo(&d, QPoint()), List().size());
    // A minimum rather than an exact height, because the list's frame and the box title depend on
    // the style and font.
    EXPECT_GE(list.height(), 180);
    EXPECT_LE(list.bottom(), subjects->geometry().bottom());
    for (const char* name : {"startButton", "cancelButton"}) {
        const QRect button = d.findChild<QPushButton*>(QLatin1String(name))->geometry();
        EXPECT_GT(button.top(), subjects->geometry().bottom()) << name;
        EXPECT_TRUE(d.rect().contains(button)) << name;
        EXPECT_GE(button.height(), 20) << name;
    }

    // Nothing is chosen yet, so the button is disabled, and click on a disabled button has no
    // effect.
    Start().click();
    EXPECT_TRUE(d.isVisible()) << "Start before a choice does nothing";
    ClickItem(1);
    EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(Start().isEnabled());
    Grab("manager-chosen.png");
    Start().click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.ExamChosen);
    // The path is handed over as it stands in the file; the dialog does not join it with the
    // directory.
    EXPECT_EQ(d.ChosenExamPath, QStringLiteral("g.fkv"));
}

TEST_F(SubjectManagerDialogTest, ClickingMarksKeepsExactlyTheChosenSubjectMarked) {
    // The last line has no line break and still counts as a subject.
    Open("A@a.fkv\nB@b.fkv\nC@c.fkv");
    ClickMark(2);
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(Start().isEnabled());
    // A check box would normally lose its mark on a second click; here the mark shows the choice,
    // so it has to stay.
    ClickMark(2);
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, true})) << "the chosen subject keeps its mark";
    ClickMark(0);
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false}));
    // Changing the current row in code takes the path of a keyboard move, with no click involved,
    // and the mark must follow it.
    List().setCurrentRow(1); // the keyboard
    EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false}));
    const QRect rect = List().visualItemRect(List().item(1));
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(dialog->ExamChosen) << "a double click starts";
    EXPECT_EQ(dialog->ChosenExamPath, QStringLiteral("b.fkv"));
}

TEST_F(SubjectManagerDialogTest, SubjectGroupsChooseTheListedSubjects) {
    // Групп order follows the file: Физика is met first, then Математика. The spelling ФИЗИКА adds
    // no third entry, and its subject Оптика is not listed under Физика. The subject without a
    // group is not listed under either of them.
    SubjectManagerDialog& d =
        Open("Механика@m.fkv@@@Физика\nБез группы@x.fkv\nОптика@o.fkv@@@ФИЗИКА\nАлгебра@a.fkv@@@Математика\n"
             "Электричество@e.fkv@@@Физика");
    d.move(0, 0);
    Grab("manager-subjectGroups.png");
    auto* subjectGroups = d.findChild<QGroupBox*>(QStringLiteral("subjectGroupFrame"));
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("subjectGroupField"));
    EXPECT_TRUE(subjectGroups->isVisible());
    EXPECT_EQ(subjectGroups->title(), QStringLiteral("The specification"));
    EXPECT_EQ(subjectGroups->height(), 45);
    EXPECT_EQ(d.findChild<QGroupBox*>(QStringLiteral("subjectsFrame"))->height(), 180);
    EXPECT_FALSE(combo->isEditable());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Физика"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Математика"));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(Items(), (std::vector<std::string>{"Механика", "Электричество"}));

    // A subject is chosen first, so that the change of group has a choice to clear; otherwise
    // Start would be disabled anyway.
    ClickItem(1);
    ASSERT_TRUE(Start().isEnabled());
    combo->setCurrentIndex(1);
    EXPECT_EQ(Items(), (std::vector<std::string>{"Алгебра"}));
    EXPECT_FALSE(Start().isEnabled()) << "another subjectGroup starts with nothing chosen";
    EXPECT_EQ(Marks(), (std::vector<bool>{false}));
}

TEST_F(SubjectManagerDialogTest, AShareIsConnectedWithTheEntrysCredentialsThatNeverShow) {
    // Stands for the share of an exam already running when the manager is opened.
    Program().ExamShare = QStringLiteral("\\\\old\\share");
    SubjectManagerDialog& d = Open("Физика@\\\\srv\\exams\\ph.ukv@ivanov@Sekr3t-pw\n");
    // Opening the manager must not disconnect anything: the user may still cancel and go on with
    // the running exam.
    EXPECT_TRUE(shares.calls.empty()) << "the running exam's share stays while the manager is open";
    EXPECT_TRUE(Program().ReleaseExamShare);
    // Goes through the child widgets and gathers tooltips, status tips and accessible names, plus
    // the text of labels, buttons and edit fields, so that a password shown in one of these places
    // fails the test.
    for (const QWidget* widget : d.findChildren<QWidget*>()) {
        QString shown = widget->toolTip() + widget->statusTip() + widget->accessibleName();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            shown += label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            shown += button->text();
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            shown += edit->text();
        EXPECT_FALSE(shown.contains(QStringLiteral("Sekr3t"))) << widget->objectName().toStdString();
    }
    // List rows are items and not widgets, so the loop above does not reach their text.
    EXPECT_FALSE(List().item(0)->text().contains(QStringLiteral("Sekr3t")));
    ClickItem(0);
    Start().click();
    // Only the last call is compared. The share is the server and first folder of the path:
    // \\srv\exams\ph.ukv gives \\srv\exams. User and password come from the entry's third and
    // fourth fields.
    EXPECT_EQ(shares.calls.back(), "connect \\\\srv\\exams ivanov Sekr3t-pw");
    // The new share is stored even though the recorder refused the connection; only the release
    // flag tells that there is nothing to disconnect.
    EXPECT_EQ(Program().ExamShare, QStringLiteral("\\\\srv\\exams"));
    EXPECT_FALSE(Program().ReleaseExamShare) << "a share that did not connect is not released later";
    EXPECT_TRUE(d.ExamChosen) << "an unreachable exam is reported by the caller, not here";
}

TEST_F(SubjectManagerDialogTest, UnreadableOrEmptyFilesLeaveOnlyCancel) {
    Program().StartFilePath = dir.filePath(QStringLiteral("missing.fqm"));
    dialog = std::make_unique<SubjectManagerDialog>(shares);
    // The missing file is reported by the constructor, before the dialog is shown.
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].Text, "Cannot open file " + ToCp1251(Program().StartFilePath));
    EXPECT_EQ(dialog->findChild<QListWidget*>(QStringLiteral("subjectList"))->count(), 0);

    // Both files can be opened but hold no subject: one is empty, the other a single byte.
    for (const std::string& content : {std::string(), std::string("\x01")}) {
        const QString path = dir.filePath(QStringLiteral("short.fqm"));
        WriteWholeFile(path, content);
        Program().StartFilePath = path;
        dialog = std::make_unique<SubjectManagerDialog>(shares);
        dialog->show();
        EXPECT_EQ(List().count(), 0);
        // There is no row to aim at, so the double click goes to the middle of the empty list.
        const QRect rect = List().viewport()->rect();
        QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, rect.center());
        EXPECT_FALSE(dialog->ExamChosen) << "a double click on an empty list does nothing";
        dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(dialog->ExamChosen);
    }
    // Still the one box from the missing file: the files without subjects are not reported.
    EXPECT_EQ(boxes.records.size(), 1u);
}

TEST_F(SubjectManagerDialogTest, HugeLinesAreShown) {
    // The fifth field is empty, so this subject has no group; the 10000 further fields must
    // neither hide it nor disturb its path.
    std::string manyFields = "Много полей@a.fkv@@@";
    for (int i = 0; i < 10000; ++i)
        manyFields += "@f";
    // The second name has 1 << 20 = 1048576 characters, of which the row is expected to hold the
    // first 1024.
    SubjectManagerDialog& d = Open(manyFields + "\n" + std::string(1 << 20, 'c') + "@b.fkv\n");
    ASSERT_EQ(List().count(), 2);
    // The row elides it either way; laying out all of it would cost seconds and hundreds of megabytes.
    EXPECT_EQ(List().item(1)->text(), QString(1024, QLatin1Char('c'))) << "no more is shown than a row holds";
    ClickItem(0);
    Start().click();
    EXPECT_EQ(d.ChosenExamPath, QStringLiteral("a.fkv"));
}

// By keyboard alone: the list has the focus, drawn from the start, and the first arrow down chooses the
// first subject (the list had made it current without choosing it); Enter starts it.
TEST_F(SubjectManagerDialogTest, TheFirstArrowDownChoosesTheFirstSubject) {
    // Down starts at the top and Up at the bottom, so the first press gives row 0 or row 2. The
    // second press moves one row on in the same direction and reaches row 1 either way.
    for (const Qt::Key arrow : {Qt::Key_Down, Qt::Key_Up}) {
        SubjectManagerDialog& d = Open("Физика@a.fkv\nХимия@b.fkv\nБиология@c.fkv\n");
        // The list must have the focus when the dialog opens, or the arrow would go to another
        // control for a real user; keyClick sends it to the list directly and would not show that.
        EXPECT_EQ(d.focusWidget(), &List());
        EXPECT_TRUE(d.testAttribute(Qt::WA_KeyboardFocusChange)) << "the focus is drawn before any key";
        QTest::keyClick(&List(), arrow);
        const int first = arrow == Qt::Key_Down ? 0 : 2;
        // With no groups in the file, the entry index equals the row number.
        EXPECT_EQ(d.Subjects().SelectedEntry(), first);
        EXPECT_EQ(Marks(), (std::vector<bool>{first == 0, false, first == 2}));
        QTest::keyClick(&List(), arrow);
        EXPECT_EQ(d.Subjects().SelectedEntry(), 1);
        EXPECT_TRUE(Start().isEnabled());
        // Enter goes to the list, not to the Start button, so the list has to pass it on for the
        // exam to start.
        QTest::keyClick(&List(), Qt::Key_Return);
        EXPECT_TRUE(d.ExamChosen) << "Enter starts the subject chosen";
        EXPECT_TRUE(d.ChosenExamPath.endsWith(QStringLiteral("b.fkv"))) << d.ChosenExamPath.toStdString();
    }
}

TEST_F(SubjectManagerDialogTest, TheCloseBoxLeavesWithoutAnExam) {
    SubjectManagerDialog& d = Open("A@a.fkv");
    // A subject is chosen before closing, so the test shows that a choice alone does not set
    // ExamChosen; starting it does.
    ClickItem(0);
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.ExamChosen);
}

} // namespace
} // namespace kavro
