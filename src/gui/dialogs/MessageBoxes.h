#pragma once
// The five message boxes through which the program shows every message outside its own windows.
// Captions and texts are Windows-1251 bytes. Tests answer the boxes in advance through the seam below.

#include <deque>
#include <string>
#include <vector>

namespace kavro {

/// An error box (stop sign, OK).
void ShowErrorBox(const std::string& caption, const std::string& text);
/// An error box with the fixed caption "Ошибка".
void ShowErrorMessage(const std::string& text);
/// A warning box (exclamation, OK); true when closed with OK, which Escape and the close button also mean.
bool ShowWarningBox(const std::string& caption, const std::string& text);
/// A warning question (Yes, No); true for Yes. It cannot be closed without choosing.
bool ConfirmWarningBox(const std::string& caption, const std::string& text);
/// An information question (Yes, No); true for Yes. It cannot be closed without choosing.
bool ConfirmInformationBox(const std::string& caption, const std::string& text);

enum class MessageBoxKind { Error, Warning, ConfirmWarning, ConfirmInformation };

/// One box that was asked for.
struct MessageBoxRecord {
    MessageBoxKind Kind;
    std::string Caption;
    std::string Text;
};

/// While one exists, every box asked for is recorded, and while `answers` is not empty its front is
/// taken as the box's answer instead of showing the box (for boxes without an answer it is dropped).
class MessageBoxSeam {
public:
    MessageBoxSeam();
    ~MessageBoxSeam();
    MessageBoxSeam(const MessageBoxSeam&) = delete;
    MessageBoxSeam& operator=(const MessageBoxSeam&) = delete;

    std::deque<bool> answers;
    std::vector<MessageBoxRecord> records;
    /// With no prepared answer left: show the real box (true), or answer OK / No without one (false).
    bool showRealBoxWhenEmpty = false;

private:
    MessageBoxSeam* previous;
};

} // namespace kavro
