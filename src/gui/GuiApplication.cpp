#include "gui/GuiApplication.h"

#include "gui/QtTranslation.h"
#include "gui/dialogs/GeneralError.h"

namespace kavro {

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The built-in interface texts are Russian, so Qt's own words are too from the first dialog on (the
    // open dialog and the boxes shown before any exam is loaded), until an exam's language says otherwise.
    UseQtTranslation(QtLanguage::Russian);
}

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
