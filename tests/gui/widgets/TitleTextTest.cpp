// The title page's texts and picture, measured and drawn on worker threads ahead of their first painting:
// what the painting then shows must be what it would have drawn itself, the sizes the window places them by
// what it would have measured, and a drawing that no longer fits (another text, size or font since) must not
// be shown.
#include "gui/widgets/TitleText.h"
#include "gui/widgets/ImageView.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <cstdlib>
#include <gtest/gtest.h>

namespace kavro {
namespace {

const QString TwoLines = QStringLiteral("Фигуры, числа и время\n(пример экзамена)");
const QString LongLine = QStringLiteral("Нажмите «Далее>>», чтобы перейти к правилам экзамена по физике и химии");

// The text as it is seen: painted over a white page.
QImage Shown(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The largest difference of a colour channel between two pictures of one size.
int Difference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max(
                {most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

int InkIn(const QImage& image, QRect area) {
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

std::unique_ptr<TitleText> Text(const QString& text, Qt::Alignment alignment, bool wrap, QSize size) {
    auto shown = std::make_unique<TitleText>(alignment, wrap);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSize(24);
    font.setBold(true);
    shown->setFont(font);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
    shown->setPalette(palette);
    shown->setText(text);
    shown->resize(size);
    return shown;
}

void Ahead(QThreadPool& workers, TitleText& text, QSize box) {
    const std::pair<TitleText*, QSize> texts[] = {{&text, box}};
    TitleText::DrawAhead(workers, texts);
}

struct Case {
    const char* Name;
    QString Text;
    Qt::Alignment Alignment;
    bool Wrap;
};

TEST(TitleTextTest, ATextDrawnAheadIsShownAsItWouldBeDrawnWhenPainted) {
    const Case cases[] = {
        {"centred lines", TwoLines, Qt::AlignCenter, true},
        {"wrapped at words", LongLine, Qt::AlignHCenter | Qt::AlignTop, true},
        {"right-aligned lines", TwoLines, Qt::AlignRight | Qt::AlignVCenter, false},
    };
    QThreadPool workers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto here = Text(c.Text, c.Alignment, c.Wrap, QSize(600, 240));
        const QImage drawnHere = Shown(*here);
        const auto ahead = Text(c.Text, c.Alignment, c.Wrap, QSize(600, 240));
        Ahead(workers, *ahead, ahead->size());
        workers.waitForDone();
        const QImage drawnAhead = Shown(*ahead);
        EXPECT_GT(InkIn(drawnHere, drawnHere.rect()), 500) << "the text is drawn";
        EXPECT_LE(Difference(drawnHere, drawnAhead), 2);
    }
}

TEST(TitleTextTest, ADrawingThatNoLongerFitsIsNotShown) {
    QThreadPool workers;
    const auto text = Text(TwoLines, Qt::AlignCenter, true, QSize(600, 240));
    Ahead(workers, *text, text->size());
    workers.waitForDone();
    text->setText(QStringLiteral("Другая тема"));
    const auto expected = Text(QStringLiteral("Другая тема"), Qt::AlignCenter, true, QSize(600, 240));
    EXPECT_LE(Difference(Shown(*text), Shown(*expected)), 2) << "another text";

    Ahead(workers, *text, text->size());
    workers.waitForDone();
    text->resize(400, 300);
    expected->resize(400, 300);
    EXPECT_LE(Difference(Shown(*text), Shown(*expected)), 2) << "another size";
}

// The window places the texts by the sizes the workers measure: they must be the sizes measured here, for
// the box asked for, and a text changed since is measured anew.
TEST(TitleTextTest, SizesMeasuredAheadAreThoseMeasuredHere) {
    struct Measure {
        const char* Name;
        QString Text;
        Qt::Alignment Alignment;
        bool Wrap;
        QSize Box;
    };
    const Measure cases[] = {
        {"lines as long as they are", TwoLines, Qt::AlignRight | Qt::AlignVCenter, false, QSize()},
        {"wrapped to a width", LongLine, Qt::AlignHCenter | Qt::AlignTop, true, QSize(300, 0)},
    };
    // In one call, as the window asks: texts of one font are measured and drawn by one worker.
    std::vector<std::unique_ptr<TitleText>> here, ahead;
    std::vector<std::pair<TitleText*, QSize>> boxes;
    for (const Measure& c : cases) {
        here.push_back(Text(c.Text, c.Alignment, c.Wrap, QSize(10, 10)));
        ahead.push_back(Text(c.Text, c.Alignment, c.Wrap, QSize(10, 10)));
        boxes.emplace_back(ahead.back().get(), c.Box);
    }
    QThreadPool workers;
    TitleText::DrawAhead(workers, boxes);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Measure& c = cases[i];
        SCOPED_TRACE(c.Name);
        const auto sizeFor = [&c](const TitleText& text) {
            return c.Box.isValid() ? QSize(c.Box.width(), text.heightForWidth(c.Box.width())) : text.sizeHint();
        };
        const QSize size = sizeFor(*here[i]);
        EXPECT_EQ(sizeFor(*ahead[i]), size);
        here[i]->resize(size);
        ahead[i]->resize(size);
        EXPECT_GT(InkIn(Shown(*here[i]), QRect(QPoint(), size)), 500) << "the text is drawn";
        EXPECT_LE(Difference(Shown(*here[i]), Shown(*ahead[i])), 2);
    }
    const auto wrapped = Text(LongLine, Qt::AlignHCenter | Qt::AlignTop, true, QSize(10, 10));
    Ahead(workers, *wrapped, QSize(300, 0));
    EXPECT_EQ(wrapped->heightForWidth(600), Text(LongLine, Qt::AlignHCenter, true, QSize(10, 10))->heightForWidth(600))
        << "another width";
    const auto changed = Text(TwoLines, Qt::AlignRight | Qt::AlignVCenter, false, QSize(10, 10));
    Ahead(workers, *changed, QSize());
    changed->setText(QStringLiteral("Тема"));
    EXPECT_EQ(changed->sizeHint(), Text(QStringLiteral("Тема"), Qt::AlignRight, false, QSize(10, 10))->sizeHint())
        << "another text";
    workers.waitForDone();
}

// Sizes as a label of the same font and text finds them: the title page places its texts by them.
TEST(TitleTextTest, ItMeasuresItsLinesAsALabelDoes) {
    QLabel label(TwoLines);
    const auto lines = Text(TwoLines, Qt::AlignRight | Qt::AlignVCenter, false, QSize(10, 10));
    label.setFont(lines->font());
    EXPECT_LE(std::abs(lines->sizeHint().width() - label.sizeHint().width()), 1);
    EXPECT_LE(std::abs(lines->sizeHint().height() - label.sizeHint().height()), 1);

    QLabel wrapping(LongLine);
    wrapping.setWordWrap(true);
    const auto wrapped = Text(LongLine, Qt::AlignHCenter | Qt::AlignTop, true, QSize(10, 10));
    wrapping.setFont(wrapped->font());
    for (const int width : {300, 600, 2000})
        EXPECT_LE(std::abs(wrapped->heightForWidth(width) - wrapping.heightForWidth(width)), 1) << width;
    EXPECT_GT(wrapped->heightForWidth(300), 2 * wrapped->heightForWidth(2000)) << "narrower, more lines";
}

TEST(TitleTextTest, APictureStretchedAheadIsTheOneStretchedWhenPainted) {
    QImage picture(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    QThreadPool workers;
    ImageView here;
    ImageView ahead;
    for (ImageView* view : {&here, &ahead}) {
        view->SetStretch(true);
        view->SetPicture(picture);
        view->resize(500, 300);
    }
    ahead.ScaleAhead(workers);
    workers.waitForDone();
    EXPECT_EQ(Difference(Shown(here), Shown(ahead)), 0);
    // Stretched for a size the view no longer has: the painting stretches it again.
    ahead.ScaleAhead(workers);
    ahead.resize(200, 400);
    here.resize(200, 400);
    EXPECT_EQ(Difference(Shown(here), Shown(ahead)), 0);
}

// Starting the pool's threads ahead holds none for long when one of them is kept busy elsewhere: work given
// to the pool afterwards still runs while that one is busy.
TEST(TitleTextTest, StartingThePoolsThreadsAheadHoldsNoneWhileOneIsBusy) {
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    QSemaphore busy;
    QSemaphore ran;
    pool.start([&busy] { busy.acquire(); });
    ImageView::StartScalingThreads(pool);
    // Once every thread is taken, the work below comes after the starting.
    for (int waited = 0; pool.activeThreadCount() < pool.maxThreadCount() && waited < 10000; waited += 5)
        QThread::msleep(5);
    pool.start([&ran] { ran.release(); });
    EXPECT_TRUE(ran.tryAcquire(1, 10000));
    busy.release();
    pool.waitForDone();
}

} // namespace
} // namespace kavro
