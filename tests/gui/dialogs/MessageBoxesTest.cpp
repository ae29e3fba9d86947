/*
 * Checks the message box functions in two ways: through MessageBoxSeam, which answers from a queue
 * and records what would have been shown, and against real QMessageBox windows. A real box blocks
 * its caller, so a BoxDriver must be created before the call; its timer fires inside the box's
 * event loop, copies the box's state and then closes it. The tests read that copy once the call
 * has returned. Texts go in as CP1251 strings and are compared with Qt strings on the widget side.
 */
#include "gui/dialogs/MessageBoxes.h"
#include "texts/Cp1251.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace kavro;

namespace {

// The functions under test take CP1251 bytes, so the literals are converted once here and passed
// as they are.
const std::string Warning = ToCp1251(QStringLiteral("Внимание"));
const std::string Question = ToCp1251(QStringLiteral("Закончить тестирование?"));

// Acts on the real message box once it is on screen, from inside its own event loop.
class BoxDriver {
public:
    // The timer callback holds a pointer to this driver, so the driver has to outlive the blocking
    // call it serves. Destroying it destroys the timer and with it the connection.
    explicit BoxDriver(std::function<void(QMessageBox&)> act) {
        QObject::connect(&poll, &QTimer::timeout, [this, act] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // An active modal box may not be visible yet; the timer then tries again 10 ms later
            // instead of acting too early.
            if (!box || !box->isVisible())
                return;
            // Stopped before act runs, so that a tick delivered while act processes events cannot
            // act on the box a second time.
            poll.stop();
            shown = true;
            // Everything is copied before act, because act usually closes the box and the box need
            // not exist after the call returns.
            icon = box->icon();
            title = box->windowTitle();
            text = box->text();
            // standardButton needs a real button, so a box without a default is reported as
            // NoButton.
            defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
            buttons = box->standardButtons();
            act(*box);
        });
        poll.start(10);
    }

    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButtons buttons;

private:
    QTimer poll;
};

} // namespace

TEST(MessageBoxes, PreparedAnswersStandInForTheBoxesAndEveryBoxIsRecorded) {
    MessageBoxSeam seam;
    // One answer is taken per box, in call order: the two error boxes use up true and true, the
    // warning false, the questions true and false. The sixth value stays in the queue, which shows
    // that no call takes more than one.
    seam.answers = {true, true, false, true, false, true};
    ShowErrorBox("", "text 1");
    ShowErrorMessage("text 2");
    EXPECT_FALSE(ShowWarningBox(Warning, "text 3"));
    EXPECT_TRUE(ConfirmWarningBox(Warning, Question));
    EXPECT_FALSE(ConfirmInformationBox(Warning, "text 5"));
    EXPECT_EQ(seam.answers, std::deque<bool>{true});

    // ShowErrorMessage gets no caption from its caller, yet its record carries one; ShowErrorBox
    // keeps the empty caption it was given.
    const std::vector<std::tuple<MessageBoxKind, std::string, std::string>> expected{
        {MessageBoxKind::Error, "", "text 1"},
        {MessageBoxKind::Error, "\xCE\xF8\xE8\xE1\xEA\xE0", "text 2"},
        {MessageBoxKind::Warning, Warning, "text 3"},
        {MessageBoxKind::ConfirmWarning, Warning, Question},
        {MessageBoxKind::ConfirmInformation, Warning, "text 5"},
    };
    // A fatal check, since the loop below indexes the records by the expected count.
    ASSERT_EQ(seam.records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seam.records[i].Kind, std::get<0>(expected[i])) << i;
        EXPECT_EQ(seam.records[i].Caption, std::get<1>(expected[i])) << i;
        EXPECT_EQ(seam.records[i].Text, std::get<2>(expected[i])) << i;
    }
}

TEST(MessageBoxes, OkBoxesShowTheirKindAndAnswerOkHoweverClosed) {
    struct Case {
        std::function<bool()> call;
        QMessageBox::Icon icon;
        QString title;
    };
    // The comma expression drops each function's own result, so three different calls fit one
    // bool() type; the results for Escape and close are checked after the loop.
    const Case cases[] = {
        {[] { return ShowWarningBox(Warning, "Wrong password"), true; }, QMessageBox::Warning,
         QStringLiteral("Внимание")},
        {[] { return ShowErrorBox("", "Cannot open file x"), true; }, QMessageBox::Critical, QString()},
        {[] { return ShowErrorMessage(Question), true; }, QMessageBox::Critical, QStringLiteral("Ошибка")},
    };
    for (const auto& c : cases) {
        BoxDriver driver([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        c.call();
        EXPECT_TRUE(driver.shown);
        EXPECT_EQ(driver.icon, c.icon);
        EXPECT_EQ(driver.title, c.title) << "an empty caption is not replaced";
        EXPECT_EQ(driver.buttons, QMessageBox::Ok);
        EXPECT_EQ(driver.defaultButton, QMessageBox::Ok);
    }

    BoxDriver escape([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_TRUE(ShowWarningBox(Warning, "Escape"));
    // The escape driver is still alive here but has stopped its timer, so only this one acts on
    // the second box.
    BoxDriver closeButton([](QMessageBox& box) { box.close(); });
    EXPECT_TRUE(ShowWarningBox(Warning, "closed"));
}

TEST(MessageBoxes, QuestionBoxesCloseOnlyWithYesOrNo) {
    for (const bool yes : {true, false}) {
        bool stayedOpen = false;
        // Escape and close are tried first, and visibility is read before the button click ends
        // the box; reading it after the call would always find the box gone.
        BoxDriver driver([&](QMessageBox& box) {
            QTest::keyClick(&box, Qt::Key_Escape);
            box.close();
            stayedOpen = box.isVisible();
            box.button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(ConfirmWarningBox(Warning, Question), yes);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(driver.icon, QMessageBox::Warning);
        EXPECT_EQ(driver.text, FromCp1251(Question));
        EXPECT_EQ(driver.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(driver.defaultButton, QMessageBox::Yes);
    }

    BoxDriver enter([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_TRUE(ConfirmInformationBox(Warning, "Password already registered")) << "Yes is the default";
    EXPECT_EQ(enter.icon, QMessageBox::Information);
}

TEST(MessageBoxes, AnEmptyAnswerQueueShowsTheRealBoxWhenAsked) {
    MessageBoxSeam seam;
    // With an empty queue the seam still suppresses the box: a plain box counts as acknowledged
    // and returns true, a question returns false.
    EXPECT_TRUE(ShowWarningBox(Warning, "unanswered"));
    EXPECT_FALSE(ConfirmWarningBox(Warning, Question)) << "without a prepared answer a question means No";
    seam.showRealBoxWhenEmpty = true;
    // From here the question opens a real box, so a driver has to be waiting or the call would not
    // return.
    BoxDriver driver([](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
    EXPECT_FALSE(ConfirmWarningBox(Warning, Question));
    EXPECT_TRUE(driver.shown);
    // Two suppressed boxes and one real one: a box is recorded even when it is really shown.
    EXPECT_EQ(seam.records.size(), 3u);
}
