#include "gui/widgets/StyledTextView.h"

#include "gui/widgets/DisplayText.h"
#include "gui/widgets/FontConvert.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace kavro {

void ShowStyledText(QTextEdit* view, const StyledText& text) {
    // One edit block and no repaints while filling: a report of a thousand questions stays quick.
    view->setUpdatesEnabled(false);
    view->clear();
    QTextCursor cursor(view->document());
    cursor.beginEditBlock();
    const QPalette palette = view->palette();
    for (const StyledRun& run : text.Runs()) {
        QTextCharFormat format;
        format.setFont(ToQFont(run.Font));
        format.setForeground(ToQColor(run.Font.Color, palette));
        cursor.insertText(ToDisplayText(run.Text), format);
    }
    cursor.endEditBlock();
    view->moveCursor(QTextCursor::Start); // a report is read from its beginning
    view->setUpdatesEnabled(true);
}

} // namespace kavro
