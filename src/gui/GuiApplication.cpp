#include "gui/GuiApplication.h"

#include "gui/dialogs/UError.h"

#include <exception>

namespace kavro {

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void GuiApplication::SetErrorCaptionProvider(std::function<std::string()> provider) {
    captionProvider = std::move(provider);
}

bool GuiApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error.what());
    } catch (...) {
        ShowException("Unknown exception");
    }
    return false;
}

void GuiApplication::ShowException(const std::string& message) {
    std::string caption = "\xCE\xF8\xE8\xE1\xEA\xE0"; // "Ошибка"
    if (captionProvider) {
        try {
            caption = captionProvider();
        } catch (...) {
            // A failing provider must not take the error display down with it; the fixed caption stays.
        }
    }
    try {
        ShowErrorBox(caption, message);
    } catch (...) {
        // Nothing may leave notify(): an error while showing the box is dropped.
    }
}

} // namespace kavro
