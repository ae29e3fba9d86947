/*
 * Turns Windows-1251 bytes into strings for Qt widgets and gives text views their font. Titles are
 * split at their line ends first, so that only the other control characters are left to be made
 * visible; plain texts are converted whole and their line ends replaced afterwards. The multi-line
 * forms pass through BreakLongRuns last, the caption form does not.
 */
#include "gui/widgets/DisplayText.h"

#include "files/FontSpec.h"
#include "gui/widgets/FontConvert.h"
#include "texts/Cp1251.h"

#include <QStringList>
#include <QTextEdit>

namespace kavro {

namespace {

constexpr QChar ZeroWidthSpace(0x200B);

// The first pass only looks for a run over the limit, so ordinary text returns unchanged. A run of
// 130 gets breaks after its 64th and 128th characters, one of exactly 64 none.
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

// The lines of a text whose line ends are CR LF, CR or LF, each shown with its control characters visible.
QStringList LinesShowingControls(std::string_view text) {
    QStringList lines;
    for (;;) {
        const size_t end = text.find_first_of("\r\n");
        lines << FromCp1251ShowingControls(text.substr(0, end));
        if (end == std::string_view::npos)
            return lines;
        // A lone CR at the very end compares unequal and is skipped as one character. A text
        // ending in a line break yields a last, empty line.
        const size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
}

} // namespace

QString ToDisplayTitle(std::string_view text) {
    return BreakLongRuns(LinesShowingControls(text).join(QLatin1Char('\n')));
}

QString ToCaptionTitle(std::string_view text) {
    return LinesShowingControls(text).join(QLatin1Char(' '));
}

QString ToDisplayText(std::string_view text) {
    QString shown = FromCp1251(text);
    // Pairs go first: otherwise each CR LF would become two line feeds.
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
