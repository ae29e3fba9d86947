#pragma once
// Dialogs show where the keyboard is from the moment they open.

class QWidget;

namespace kavro {

/// Makes `window` draw its focus mark before any key was pressed: Qt's styles draw it only after a
/// keyboard focus change, and an examinee without a mouse must see from the start where Enter will go.
void ShowFocusFromTheStart(QWidget* window);

} // namespace kavro
