#include "gui/widgets/DisplayText.h"

#include "files/FontSpec.h"
#include "texts/Cp1251.h"
#include "gui/widgets/FontConvert.h"

#include <QTextEdit>

namespace kavro {

QString ToDisplayText(std::string_view text) {
    QString shown = FromCp1251(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void ApplyViewFont(QTextEdit* view, const FontSpec& spec) {
    ApplyFont(view, spec);
    view->document()->setDefaultFont(ToQFont(spec));
    view->setTextColor(ToQColor(spec.color, view->palette()));
}

} // namespace kavro
