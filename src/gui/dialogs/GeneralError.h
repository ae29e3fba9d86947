#pragma once
// The general error display: an exception that ends a handler is shown in an error box with its
// message, and the program goes on. Debian's Qt Widgets and Gui are built without unwind tables, so an
// exception must never travel through a Qt frame: every slot that can throw is connected through
// ConnectGuarded, which catches at the slot's own boundary; GuiApplication::notify is the last resort.

#include <QObject>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace kavro {

/// Supplies the caption of the error box (normally the interface text U_ERROR); "Ошибка" while unset
/// or when the provider fails.
void SetGeneralErrorCaption(std::function<std::string()> provider);

/// Shows `message` in the error box of the general error display; never throws.
void ShowGeneralError(const std::string& message);

/// Shows the exception being handled (call it inside a catch block) in the error box; never throws.
void ShowCaughtException();

/// Runs `action`; an exception it throws is shown by ShowCaughtException and goes no further.
template <typename Action> void RunGuarded(Action&& action) noexcept {
    try {
        std::forward<Action>(action)();
    } catch (...) {
        ShowCaughtException();
    }
}

/// QObject::connect for a slot that may throw: `slot` (a member function of `receiver` or a callable)
/// gets the signal's arguments when it takes them, and an exception it throws is shown, not passed on.
template <typename Sender, typename SignalClass, typename... Args, typename Receiver, typename Slot>
QMetaObject::Connection ConnectGuarded(Sender* sender, void (SignalClass::*signal)(Args...), Receiver* receiver,
                                       Slot slot) {
    return QObject::connect(sender, signal, receiver, [receiver, slot](Args... args) {
        static_cast<void>(receiver); // only the member-function branches call it; clang warns in the others
        RunGuarded([&] {
            if constexpr (std::is_member_function_pointer_v<Slot>) {
                if constexpr (std::is_invocable_v<Slot, Receiver*, Args...>)
                    (receiver->*slot)(args...);
                else
                    (receiver->*slot)();
            } else if constexpr (std::is_invocable_v<Slot, Args...>) {
                slot(args...);
            } else {
                slot();
            }
        });
    });
}

} // namespace kavro
