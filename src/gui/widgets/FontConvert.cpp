#include "gui/widgets/FontConvert.h"

#include "texts/Cp1251.h"

#include <QWidget>

namespace kavro {

QFont ToQFont(const FontSpec& spec) {
    QFont font(FromCp1251(spec.Name));
    // Old Windows bitmap faces are not on Linux; a style hint keeps the substitute close in kind.
    font.setStyleHint(spec.Pitch == 2 ? QFont::Monospace : QFont::SansSerif);
    font.setFixedPitch(spec.Pitch == 2);
    font.setPointSize(spec.Size > 0 ? spec.Size : 8);
    font.setBold(spec.Style & FontSpec::Bold);
    font.setItalic(spec.Style & FontSpec::Italic);
    font.setUnderline(spec.Style & FontSpec::Underline);
    font.setStrikeOut(spec.Style & FontSpec::StrikeOut);
    return font;
}

QColor ToQColor(int32_t color, const QPalette& palette) {
    const auto bits = static_cast<uint32_t>(color);
    if (bits & 0x80000000u) {
        switch (bits & 0xFFu) {
        case 1:  // desktop
        case 12: // application workspace
            return palette.color(QPalette::Dark);
        case 2:  // active caption
        case 13: // highlight
        case 29: // menu highlight
            return palette.color(QPalette::Highlight);
        case 9:  // caption text
        case 14: // highlight text
            return palette.color(QPalette::HighlightedText);
        case 4:  // menu
        case 15: // button face
        case 30: // menu bar
            return palette.color(QPalette::Button);
        case 5: // window
            return palette.color(QPalette::Base);
        case 16: // button shadow
            return palette.color(QPalette::Mid);
        case 17: // grey text
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 18: // button text
            return palette.color(QPalette::ButtonText);
        case 20: // button highlight
        case 22: // 3D light
            return palette.color(QPalette::Light);
        case 21: // 3D dark shadow
            return palette.color(QPalette::Shadow);
        case 23: // info text
            return palette.color(QPalette::ToolTipText);
        case 24: // info background
            return palette.color(QPalette::ToolTipBase);
        case 26: // hot light
            return palette.color(QPalette::Link);
        default: // 7 menu text, 8 window text and the rest
            return palette.color(QPalette::WindowText);
        }
    }
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

void ApplyFont(QWidget* widget, const FontSpec& spec) {
    widget->setFont(ToQFont(spec));
    QPalette palette = widget->palette();
    const QColor color = ToQColor(spec.Color, palette);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

} // namespace kavro
