#pragma once
// The application object: no exception may cross Qt's event loop, so one that escapes an event handler
// ends that handler and is shown in an error box with its message.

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
    /// The general error display: an error box with the provided caption and `message`.
    void ShowException(const std::string& message);

private:
    std::function<std::string()> captionProvider;
};

} // namespace kavro
