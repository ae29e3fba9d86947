/*
 * Throws exceptions out of event handlers and timers and checks the error box the application
 * shows for them, then checks the Russian button texts of Qt's own dialogs. The error tests place
 * a MessageBoxSeam in scope first, give it an answer, and read the box's kind, caption and text
 * from its records. The caption provider is state of the one shared application, so the tests that
 * set it put it back to null. The dialog test depends on a freshly started application, since it
 * checks the language before anything changes it.
 */
#include "gui/GuiApplication.h"
#include "gui/QtTranslation.h"
#include "gui/dialogs/MessageBoxes.h"
#include "util/KavroError.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace kavro;

namespace {

// An object whose handler for user events runs `handler`, which may throw.
class Thrower : public QObject {
public:
    std::function<void()> handler;
    bool finished = false;

protected:
    bool event(QEvent* event) override {
        // Other event types go to the base class, so only a deliberately sent User event runs the
        // handler.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        handler();
        // Reached only if the handler returns, so the flag stays false after a throw.
        finished = true;
        return true;
    }
};

GuiApplication& App() {
    // The cast is unchecked: the test program must have created a GuiApplication before any test
    // calls this.
    return *static_cast<GuiApplication*>(QCoreApplication::instance());
}

// The bytes are Windows-1251, one per letter, because captions are compared as byte strings.
const std::string ErrorCaption = "\xCE\xF8\xE8\xE1\xEA\xE0"; // "Ошибка"

} // namespace

TEST(GuiApplication, AnExceptionFromAHandlerStopsItAndIsShownInAnErrorBox) {
    struct Case {
        std::function<void()> thrower;
        std::string message;
    };
    // The cases cover the program's own exceptions, a standard one, and a thrown int, which
    // carries no message and so gets the fixed text.
    const Case cases[] = {
        {[] { throw EFOpenError("C:\\Exams\\a.fkv"); }, "Cannot open file C:\\Exams\\a.fkv"},
        {[] { throw ECorruptFile(); }, "The data are damaged."},
        {[] { throw std::runtime_error("plain failure"); }, "plain failure"},
        {[] { throw 42; }, "Unknown exception"},
    };
    for (const auto& c : cases) {
        // A new seam for each case starts with no records, so exactly one box is expected every
        // time.
        MessageBoxSeam seam;
        seam.answers = {true};
        Thrower receiver;
        receiver.handler = c.thrower;
        QEvent event(QEvent::User);
        // The handler would have returned true; false shows that the exception ended delivery and
        // did not reach the caller.
        EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
        EXPECT_FALSE(receiver.finished);
        ASSERT_EQ(seam.records.size(), 1u) << c.message;
        EXPECT_EQ(seam.records[0].Kind, MessageBoxKind::Error);
        EXPECT_EQ(seam.records[0].Caption, ErrorCaption);
        EXPECT_EQ(seam.records[0].Text, c.message);
    }
}

TEST(GuiApplication, TheEventLoopGoesOnAfterAThrowingTimer) {
    MessageBoxSeam seam;
    seam.answers = {true};
    App().SetErrorCaptionProvider([] { return std::string("U_ERROR text"); });
    bool laterTimerRan = false;
    // This timer is due first, so the later one can set its flag only if the event loop survives
    // the throw.
    QTimer::singleShot(0, [] { throw EReadError(); });
    QTimer::singleShot(20, [&] { laterTimerRan = true; });
    QTRY_VERIFY_WITH_TIMEOUT(laterTimerRan, 2000);
    // The reset comes before the ASSERT below, which leaves the test at once on failure and would
    // skip it.
    App().SetErrorCaptionProvider(nullptr);
    ASSERT_EQ(seam.records.size(), 1u);
    EXPECT_EQ(seam.records[0].Caption, "U_ERROR text");
    EXPECT_EQ(seam.records[0].Text, "Stream read error");
}

TEST(GuiApplication, AFailingCaptionProviderStillShowsTheError) {
    MessageBoxSeam seam;
    seam.answers = {true};
    // The provider fails while another error is being reported. The caption must fall back to the
    // default, and the text must stay that of the first error, not "no texts".
    App().SetErrorCaptionProvider([]() -> std::string { throw std::runtime_error("no texts"); });
    Thrower receiver;
    receiver.handler = [] { throw EReadError(); };
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &event);
    App().SetErrorCaptionProvider(nullptr);
    ASSERT_EQ(seam.records.size(), 1u);
    EXPECT_EQ(seam.records[0].Caption, ErrorCaption);
    EXPECT_EQ(seam.records[0].Text, "Stream read error");
}

// Each test runs in a process of its own, so this one sees the application as the program starts it:
// no exam loaded, no language section read.
TEST(GuiApplication, QtsOwnDialogsSpeakRussianBeforeAnyExamIsLoaded) {
    EXPECT_EQ(CurrentQtLanguage(), QtLanguage::Russian);
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    // The ampersand marks the keyboard shortcut letter and is part of the text that button()
    // returns.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral(u"&Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral(u"&Нет"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral(u"Отмена"));

    // The open dialog of an exam chosen at start-up, and the save dialog of the report.
    const struct {
        QFileDialog::AcceptMode mode;
        QDialogButtonBox::StandardButton accept;
        QString text;
    } dialogs[] = {{QFileDialog::AcceptOpen, QDialogButtonBox::Open, QStringLiteral(u"&Открыть")},
                   {QFileDialog::AcceptSave, QDialogButtonBox::Save, QStringLiteral(u"&Сохранить")}};
    for (const auto& d : dialogs) {
        QFileDialog dialog;
        // A native dialog belongs to the platform and has no Qt button box to find, so Qt's own
        // widgets are forced.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The mode must be set before the lookup, as it decides whether the box holds an Open or a
        // Save button.
        dialog.setAcceptMode(d.mode);
        const auto* dialogButtons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(dialogButtons, nullptr);
        ASSERT_NE(dialogButtons->button(d.accept), nullptr);
        EXPECT_EQ(dialogButtons->button(d.accept)->text(), d.text);
        EXPECT_EQ(dialogButtons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral(u"Отмена"));
    }
}
