#pragma once
// Fonts and colours of exam files turned into Qt's. Texts reach widgets as Unicode, so the Windows
// character-set number of a font selects nothing here: the glyphs come from the font's Unicode cmap.

#include "files/FontSpec.h"

#include <QColor>
#include <QFont>
#include <QPalette>

namespace kavro {

QFont ToQFont(const FontSpec& spec);

/// 0x00BBGGRR, or 0x80000000 + a Windows system colour index, taken from the palette.
QColor ToQColor(int32_t color, const QPalette& palette);

/// Font and text colour of a widget from a FontSpec.
void ApplyFont(QWidget* widget, const FontSpec& spec);

} // namespace kavro
