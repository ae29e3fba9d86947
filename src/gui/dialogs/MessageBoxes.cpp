#include "gui/dialogs/MessageBoxes.h"

#include "gui/dialogs/DialogFocus.h"

#include "texts/Cp1251.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace kavro {

namespace {

MessageBoxSeam* activeSeam = nullptr;

const std::string ErrorCaption = "\xCE\xF8\xE8\xE1\xEA\xE0"; // "Ошибка"

// A Yes/No box that only Yes or No closes: Escape and the window's close button do nothing.
class QuestionBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// True when the box answered with its first button (OK, or Yes).
bool Show(MessageBoxKind kind, const std::string& caption, const std::string& text) {
    if (activeSeam) {
        activeSeam->records.push_back({kind, caption, text});
        if (!activeSeam->answers.empty()) {
            const bool answer = activeSeam->answers.front();
            activeSeam->answers.pop_front();
            return answer;
        }
    }
    const bool question = kind == MessageBoxKind::ConfirmWarning || kind == MessageBoxKind::ConfirmInformation;
    // A test that did not prepare an answer must not hang on a box nobody will close.
    if (activeSeam && !activeSeam->showRealBoxWhenEmpty)
        return !question;
    const QMessageBox::Icon icon = kind == MessageBoxKind::Error                ? QMessageBox::Critical
                                   : kind == MessageBoxKind::ConfirmInformation ? QMessageBox::Information
                                                                                : QMessageBox::Warning;
    // Owned by the active window and modal to the whole program; exec() gives the focus back afterwards.
    QWidget* owner = QApplication::activeWindow();
    std::unique_ptr<QMessageBox> box =
        question ? std::make_unique<QuestionBox>(owner) : std::make_unique<QMessageBox>(owner);
    box->setIcon(icon);
    box->setWindowTitle(FromCp1251(caption));
    box->setText(FromCp1251(text));
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    QPushButton* first = nullptr;
    if (question) {
        first = box->addButton(QMessageBox::Yes);
        box->addButton(QMessageBox::No);
        box->setWindowFlag(Qt::WindowCloseButtonHint, false);
    } else {
        first = box->addButton(QMessageBox::Ok);
        box->setEscapeButton(first);
    }
    box->setDefaultButton(first);
    ShowFocusFromTheStart(box.get());
    box->exec();
    // An OK box reports OK however it was closed, as the platform's OK-only box does.
    return !question || box->clickedButton() == first;
}

} // namespace

void ShowErrorBox(const std::string& caption, const std::string& text) {
    Show(MessageBoxKind::Error, caption, text);
}

void ShowErrorMessage(const std::string& text) {
    Show(MessageBoxKind::Error, ErrorCaption, text);
}

bool ShowWarningBox(const std::string& caption, const std::string& text) {
    return Show(MessageBoxKind::Warning, caption, text);
}

bool ConfirmWarningBox(const std::string& caption, const std::string& text) {
    return Show(MessageBoxKind::ConfirmWarning, caption, text);
}

bool ConfirmInformationBox(const std::string& caption, const std::string& text) {
    return Show(MessageBoxKind::ConfirmInformation, caption, text);
}

MessageBoxSeam::MessageBoxSeam() : previous(activeSeam) {
    activeSeam = this;
}

MessageBoxSeam::~MessageBoxSeam() {
    activeSeam = previous;
}

} // namespace kavro
