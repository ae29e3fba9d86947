#include "gui/GuiApplication.h"

#include "gui/dialogs/GeneralError.h"

namespace kavro {

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void GuiApplication::SetErrorCaptionProvider(std::function<std::string()> provider) {
    SetGeneralErrorCaption(std::move(provider));
}

bool GuiApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCaughtException();
    }
    return false;
}

} // namespace kavro
