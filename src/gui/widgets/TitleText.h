#pragma once
// A text of the title page, drawn over its picture: plain lines, aligned, wrapped at words or not.
// It keeps its text laid out for its font and width, so that finding its size and painting it share one
// layout; and a window not yet on the screen can have its texts measured and drawn on worker threads,
// since loading large fonts and their glyphs is the dearest part of showing the title page first.

#include <QColor>
#include <QFont>
#include <QTextLayout>
#include <QWidget>
#include <future>
#include <optional>
#include <span>
#include <utility>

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

    /// Measures and draws each text for its font and colour on `workers`, in its box (a side of 0 or less:
    /// as wide or as high as the text is there). Until a text, its font or colour changes, its size for that
    /// box (sizeHint for QSize(), heightForWidth for a width and 0) is the worker's measure, waited for, and
    /// a painting at that size shows the worker's drawing. Texts of one font share a worker.
    static void DrawAhead(QThreadPool& workers, std::span<const std::pair<TitleText*, QSize>> texts);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// What a drawing depends on.
    struct Look {
        QSize Box;
        qreal Ratio = 1;
        QString Text;
        QFont Font;
        QColor Color;
        bool operator==(const Look&) const = default;
    };
    struct Drawing {
        Look For;
        std::shared_future<QSize> Size;   ///< known before the drawing is done
        std::shared_future<QImage> Image; ///< kept for later paintings of the same look
    };
    Look Current(QSize box) const;
    /// The size the worker measured for `box`, when its drawing is for this text and font.
    std::optional<QSize> AheadSize(QSize box) const;
    /// Lays the lines out for `width` (unbounded when not wrapping); the shaping is kept across widths.
    void LayOut(int width) const;

    const Qt::Alignment alignment;
    const bool wrap;
    QString shown;
    mutable QTextLayout layout;
    mutable int laidOutWidth = -1; ///< the width of the present lines; -1: none laid out
    mutable QSizeF laidOutSize;
    std::optional<Drawing> ahead;
};

} // namespace kavro
