#pragma once
// The application object: no exception may cross Qt's event loop, so one that escapes an event handler
// ends that handler and is shown by the general error display (gui/dialogs/GeneralError). Slots catch
// their own exceptions through ConnectGuarded; this is the last resort for every other handler.

#include "util/EventWaiter.h"

#include <QApplication>
#include <functional>
#include <string>

namespace kavro {

class GuiApplication : public QApplication {
public:
    GuiApplication(int& argc, char** argv);

    /// Supplies the caption of the error box (normally the interface text U_ERROR); "Ошибка" while unset.
    void SetErrorCaptionProvider(std::function<std::string()> provider);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    ScopedEventWaiter waiter; ///< the core's waits let the interface's events run
};

} // namespace kavro
