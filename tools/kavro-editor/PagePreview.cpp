/*
 * Reads the texts that name a page and a screen size, giving nullopt for one that does not fit its
 * pattern or its range.
 */
#include "PagePreview.h"

#include "files/QuestionCount.h"

#include <QRegularExpression>

namespace kavro::editor {

std::optional<PageId> ParsePageId(const QString& text) {
    if (text == QLatin1String("title"))
        return PageId{PageId::Kind::Title, 0};
    if (text == QLatin1String("instructions"))
        return PageId{PageId::Kind::Instructions, 0};
    static const QRegularExpression question(QStringLiteral("^question:(\\d{1,4})$"));
    const QRegularExpressionMatch match = question.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Four digits at most reach toInt(), so it cannot overflow, and "007" gives 7. Whether the
    // document has that question is not checked here.
    const int number = match.captured(1).toInt();
    if (number > MaxLastQuestion)
        return std::nullopt;
    return PageId{PageId::Kind::Question, number};
}

std::optional<QSize> ParseScreenSize(const QString& text) {
    static const QRegularExpression size(QStringLiteral("^(\\d{3,4})x(\\d{3,4})$"));
    const QRegularExpressionMatch match = size.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSize screen(match.captured(1).toInt(), match.captured(2).toInt());
    // The pattern alone admits 000 to 9999: 320x7680 passes, 319x768 does not.
    const auto inRange = [](int v) { return v >= 320 && v <= 7680; };
    if (!inRange(screen.width()) || !inRange(screen.height()))
        return std::nullopt;
    return screen;
}

} // namespace kavro::editor
