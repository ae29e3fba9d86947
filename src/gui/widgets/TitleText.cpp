#include "gui/widgets/TitleText.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTextOption>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kavro {
namespace {

void Prepare(QTextLayout& layout, const QString& text, bool wrap) {
    QTextOption option(Qt::AlignLeft); // each line is placed by the alignment when drawn
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(lines);
}

// Lays `layout` out in lines of `width`; the size the lines take.
QSizeF LayOutLines(QTextLayout& layout, int width) {
    qreal bottom = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // As a label spaces its lines: the font's leading between them, each line on a whole pixel.
        if (line.lineNumber() > 0)
            bottom += line.leading();
        bottom = std::ceil(bottom);
        line.setPosition(QPointF(0, bottom));
        bottom += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, bottom};
}

void DrawLines(QPainter& painter, const QTextLayout& layout, QSizeF linesSize, QSize box, Qt::Alignment alignment) {
    const qreal free = box.height() - linesSize.height();
    const qreal top = alignment & Qt::AlignBottom ? free : alignment & Qt::AlignVCenter ? free / 2 : 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal room = box.width() - line.naturalTextWidth();
        const qreal left = alignment & Qt::AlignRight ? room : alignment & Qt::AlignHCenter ? room / 2 : 0;
        line.draw(&painter, QPointF(left, top));
    }
}

// The size of a text whose lines take `lines` in `box`: the box's sides, or the lines' where the box gives
// none (a side of 0 or less).
QSize SizeIn(QSize box, QSizeF lines) {
    return {box.width() > 0 ? box.width() : static_cast<int>(std::ceil(lines.width())),
            box.height() > 0 ? box.height() : static_cast<int>(std::ceil(lines.height()))};
}

// Hands the exception being handled to whoever waits on `promise`, unless it has its value already.
template <typename T> void Fail(std::promise<T>& promise) {
    try {
        promise.set_exception(std::current_exception());
    } catch (const std::future_error&) {
    }
}

} // namespace

TitleText::TitleText(Qt::Alignment alignment, bool wrap, QWidget* parent)
    : QWidget(parent), alignment(alignment), wrap(wrap) {
    Prepare(layout, QString(), wrap);
    layout.setFont(font());
}

void TitleText::setText(const QString& text) {
    if (text == shown)
        return;
    shown = text;
    Prepare(layout, text, wrap);
    laidOutWidth = -1;
    updateGeometry();
    update();
}

void TitleText::LayOut(int width) const {
    width = wrap ? std::max(width, 0) : QWIDGETSIZE_MAX;
    if (width == laidOutWidth)
        return;
    laidOutSize = LayOutLines(layout, width);
    laidOutWidth = width;
}

QSize TitleText::sizeHint() const {
    if (const std::optional<QSize> measured = AheadSize(QSize()))
        return *measured;
    LayOut(QWIDGETSIZE_MAX);
    return SizeIn(QSize(), laidOutSize);
}

int TitleText::heightForWidth(int width) const {
    if (const std::optional<QSize> measured = AheadSize(QSize(width, 0)))
        return measured->height();
    LayOut(width);
    return SizeIn(QSize(width, 0), laidOutSize).height();
}

TitleText::Look TitleText::Current(QSize box) const {
    return {box, devicePixelRatioF(), shown, font(), palette().color(foregroundRole())};
}

std::optional<QSize> TitleText::AheadSize(QSize box) const {
    if (!ahead || ahead->For != Current(box))
        return std::nullopt;
    return ahead->Size.get();
}

void TitleText::DrawAhead(QThreadPool& workers, std::span<const std::pair<TitleText*, QSize>> texts) {
    struct Job {
        Look For;
        Qt::Alignment Alignment;
        bool Wrap;
        std::promise<QSize> Size;
        std::promise<QImage> Image;
    };
    // Texts of one font share a worker, which loads that font once: Qt loads fonts one at a time, whichever
    // thread asks, and the window's own thread waits behind every load.
    std::vector<std::pair<QFont, std::vector<std::shared_ptr<Job>>>> byFont;
    for (const auto& [text, box] : texts) {
        Look look = text->Current(box);
        if (text->ahead && text->ahead->For == look)
            continue;
        auto job = std::make_shared<Job>(Job{look, text->alignment, text->wrap, {}, {}});
        text->ahead.emplace(Drawing{std::move(look), job->Size.get_future().share(), job->Image.get_future().share()});
        std::vector<std::shared_ptr<Job>>* group = nullptr;
        for (auto& [font, jobs] : byFont)
            if (font == job->For.Font)
                group = &jobs;
        if (!group)
            group = &byFont.emplace_back(job->For.Font, std::vector<std::shared_ptr<Job>>{}).second;
        group->push_back(std::move(job));
    }
    for (auto& [shared, jobs] : byFont) {
        // The worker's own copy: a font shared with this thread's widgets would have its engines loaded
        // into it from two threads at once.
        QFont font;
        font.fromString(shared.toString());
        workers.start([font, jobs = std::move(jobs)] {
            try {
                // All are measured before any is drawn: the window waits for the sizes to place the texts.
                std::vector<QTextLayout> lines(jobs.size());
                std::vector<QSizeF> linesSizes;
                std::vector<QSize> sizes;
                for (std::size_t i = 0; i < jobs.size(); ++i) {
                    const Job& job = *jobs[i];
                    const QSize box = job.For.Box;
                    Prepare(lines[i], job.For.Text, job.Wrap);
                    lines[i].setFont(font);
                    linesSizes.push_back(
                        LayOutLines(lines[i], job.Wrap && box.width() > 0 ? box.width() : QWIDGETSIZE_MAX));
                    sizes.push_back(SizeIn(box, linesSizes[i]));
                    jobs[i]->Size.set_value(sizes[i]);
                }
                for (std::size_t i = 0; i < jobs.size(); ++i) {
                    const qreal ratio = jobs[i]->For.Ratio;
                    QImage image(sizes[i] * ratio, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(ratio);
                    image.fill(Qt::transparent);
                    QPainter painter(&image);
                    painter.setPen(jobs[i]->For.Color);
                    DrawLines(painter, lines[i], linesSizes[i], sizes[i], jobs[i]->Alignment);
                    painter.end();
                    jobs[i]->Image.set_value(std::move(image));
                }
            } catch (...) {
                // The window's thread meets the failure where it waits for a measure or a drawing.
                for (const std::shared_ptr<Job>& job : jobs) {
                    Fail(job->Size);
                    Fail(job->Image);
                }
            }
        });
    }
}

void TitleText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        layout.setFont(font());
        laidOutWidth = -1;
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

void TitleText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (ahead && ahead->For == Current(ahead->For.Box) && ahead->Size.get() == size()) {
        // Under way: waiting is sooner than loading the fonts and glyphs here again.
        painter.drawImage(QPoint(0, 0), ahead->Image.get());
        return;
    }
    ahead.reset();
    LayOut(width());
    painter.setPen(palette().color(foregroundRole()));
    DrawLines(painter, layout, laidOutSize, size(), alignment);
}

} // namespace kavro
