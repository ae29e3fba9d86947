#include "gui/widgets/DisplayText.h"

#include "files/FontSpec.h"
#include "gui/widgets/FontConvert.h"
#include "texts/Cp1251.h"

#include <QTextEdit>

namespace kavro {

namespace {

constexpr QChar ZeroWidthSpace(0x200B);

QString BreakLongRuns(const QString& text) {
    int run = 0;
    bool needed = false;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > MaxUnbrokenRun) {
            needed = true;
            break;
        }
    }
    if (!needed)
        return text;
    QString broken;
    broken.reserve(text.size() + text.size() / MaxUnbrokenRun + 1);
    run = 0;
    for (const QChar c : text) {
        if (c.isSpace()) {
            run = 0;
        } else if (run == MaxUnbrokenRun) {
            broken += ZeroWidthSpace;
            run = 0;
        }
        if (!c.isSpace())
            ++run;
        broken += c;
    }
    return broken;
}

} // namespace

QString ToDisplayText(std::string_view text) {
    QString shown = FromCp1251(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return BreakLongRuns(shown);
}

void ApplyViewFont(QTextEdit* view, const FontSpec& spec) {
    ApplyFont(view, spec);
    view->document()->setDefaultFont(ToQFont(spec));
    view->setTextColor(ToQColor(spec.Color, view->palette()));
}

} // namespace kavro
