/*
 * Turns on a window's keyboard focus mark and requests its repaint.
 */
#include "gui/dialogs/DialogFocus.h"

#include <QWidget>

namespace kavro {

void ShowFocusFromTheStart(QWidget* window) {
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    window->update();
}

} // namespace kavro
