#pragma once
// A text of the title page, drawn over its picture: plain lines, aligned, wrapped at words or not.
// It keeps its text laid out for its font and width, so that finding its size and painting it share one
// layout; and a window not yet on the screen can have its texts drawn on worker threads while it is being
// shown, since loading the glyphs of large fonts is the dearest part of the title page's first painting.

#include <QColor>
#include <QFont>
#include <QTextLayout>
#include <QWidget>
#include <future>
#include <optional>

class QThreadPool;

namespace kavro {

class TitleText : public QWidget {
    Q_OBJECT
public:
    /// `wrap`: lines break at words to the width of the text; otherwise only where the text breaks them.
    TitleText(Qt::Alignment alignment, bool wrap, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return shown; }

    /// The text's own size: its longest line, and the height of all its lines.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return wrap; }
    int heightForWidth(int width) const override;

    /// Draws the text for its present size, font and colour on `workers`; the next painting shows that
    /// drawing when it is done and still fits, and draws the text itself otherwise.
    void DrawAhead(QThreadPool& workers);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// What a drawing depends on.
    struct Look {
        QSize Size;
        qreal Ratio = 1;
        QString Text;
        QFont Font;
        QColor Color;
        bool operator==(const Look&) const = default;
    };
    Look Current() const;
    /// Lays the lines out for `width` (unbounded when not wrapping); the shaping is kept across widths.
    void LayOut(int width) const;

    const Qt::Alignment alignment;
    const bool wrap;
    QString shown;
    mutable QTextLayout layout;
    mutable int laidOutWidth = -1; ///< the width of the present lines; -1: none laid out
    mutable QSizeF laidOutSize;
    std::optional<std::pair<Look, std::future<QImage>>> ahead;
};

} // namespace kavro
