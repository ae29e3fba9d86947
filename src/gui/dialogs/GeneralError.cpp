#include "gui/dialogs/GeneralError.h"

#include "gui/dialogs/MessageBoxes.h"

namespace kavro {

namespace {

std::function<std::string()>& CaptionProvider() {
    static std::function<std::string()> provider;
    return provider;
}

std::string Caption() {
    if (CaptionProvider()) {
        try {
            return CaptionProvider()();
        } catch (...) {
            // A failing provider must not take the error display down with it; the fixed caption stays.
        }
    }
    return "\xCE\xF8\xE8\xE1\xEA\xE0"; // "Ошибка"
}

std::string MessageOf(const std::exception_ptr& caught) {
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown exception";
    }
}

} // namespace

void SetGeneralErrorCaption(std::function<std::string()> provider) {
    CaptionProvider() = std::move(provider);
}

void ShowGeneralError(const std::string& message) {
    try {
        ShowErrorBox(Caption(), message);
    } catch (...) {
        // Nothing may leave the error display: an error while showing the box is dropped.
    }
}

void ShowCaughtException() {
    ShowGeneralError(MessageOf(std::current_exception()));
}

} // namespace kavro
