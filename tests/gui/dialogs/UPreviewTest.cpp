/*
 * Checks that one preview is open at a time: ShowPreview replaces the open one, and a null picture
 * or ClosePreview takes it away. Windows are destroyed later by the event loop, so the tests hold
 * QPointers and wait for them to turn null.
 */
#include "gui/dialogs/UPreview.h"

#include "gui/widgets/ImageView.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace kavro {
namespace {

QImage Picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

// Sends the move straight to the widget and returns once it is handled, so the window position can
// be read right after. The real mouse pointer stays where it is.
void Move(QWidget* target, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                      modifiers);
    QCoreApplication::sendEvent(target, &event);
}

TEST(Preview, OneWindowAtItsPictureSizeThatAPictureLessPreviewCloses) {
    QWidget owner;
    QPointer<TFmPreview> first = ShowPreview(Picture(400, 300), &owner);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(400, 300));
    EXPECT_TRUE(PreviewOpen());
    QPointer<TFmPreview> second = ShowPreview(Picture(40, 30), &owner);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000)) << "the first preview is replaced";
    EXPECT_TRUE(PreviewOpen());

    QPointer<TFmPreview> empty = ShowPreview(QImage(), &owner);
    EXPECT_TRUE(QTest::qWaitFor([&] { return empty.isNull(); }, 2000)) << "nothing to show: it closes at once";
    EXPECT_FALSE(PreviewOpen());
}

TEST(Preview, DraggedByTheLeftButtonAloneAndClosedOnRequest) {
    QWidget owner;
    QPointer<TFmPreview> preview = ShowPreview(Picture(200, 100), &owner);
    ASSERT_TRUE(preview);
    QWidget* image = preview->Image();
    const QPoint start = preview->pos();
    // The move without a button sets the point the drag starts from: (30, 25) less (10, 10) moves
    // the window by (20, 15).
    Move(image, QPoint(10, 10), Qt::NoButton);
    Move(image, QPoint(30, 25), Qt::LeftButton);
    EXPECT_EQ(preview->pos(), start + QPoint(20, 15));
    const QPoint moved = preview->pos();
    Move(image, QPoint(50, 50), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(preview->pos(), moved) << "Shift held: no drag";
    Move(image, QPoint(50, 50), Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(preview->pos(), moved) << "two buttons: no drag";

    ClosePreview();
    EXPECT_FALSE(PreviewOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isNull(); }, 2000));
}

} // namespace
} // namespace kavro
