/*
 * Tests the floating picture preview and the ImageView that supplies its picture. ShowPreview
 * replaces the preview that is open, PreviewOpen tells whether there is one, and ClosePreview ends
 * it; this state is shared by the whole process, so a test should not leave a preview behind.
 * Preview objects are deleted later, from the event loop, so the tests hold them in QPointer and
 * wait for it to become null.
 */
#include "gui/dialogs/PicturePreview.h"

#include "gui/widgets/ImageView.h"
#include "pictures/MetafileWriter.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace kavro {
namespace {

// A view showing a plain picture of that size (none for 0 x 0), as the question rows hold them.
std::unique_ptr<ImageView> Picture(int width, int height) {
    // For 0 x 0 the view is returned without a picture, which is the case of a preview that has
    // nothing to show.
    auto view = std::make_unique<ImageView>();
    if (width > 0 && height > 0) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        view->SetPicture(image);
    }
    return view;
}

// A 20 x 20 pixel metafile holding one vertical hairline down its middle.
std::string HairlineWmf() {
    test::WmfWriter w(QRect(0, 0, 20, 20), 96);
    w.Select(w.CreatePen(0, 0, test::Ref(0, 0, 0)));
    w.MoveTo(10, 0);
    w.LineTo(10, 20);
    return w.Finish();
}

// Sends the move straight to the widget, so the real mouse pointer plays no part. The position is
// local to the target and the global one is computed at the time of the call, so it follows a
// window that has already moved. A move event has no button of its own; the held ones go in
// buttons.
void Move(QWidget* target, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                      modifiers);
    QCoreApplication::sendEvent(target, &event);
}

TEST(Preview, OneWindowAtItsPictureSizeThatAPictureLessPreviewCloses) {
    QWidget owner;
    // The view is a temporary, gone after this statement, so the preview must not depend on it
    // afterwards.
    QPointer<PicturePreview> first = ShowPreview(*Picture(400, 300), &owner);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(400, 300));
    EXPECT_TRUE(PreviewOpen());
    QPointer<PicturePreview> second = ShowPreview(*Picture(40, 30), &owner);
    // qWaitFor runs the event loop, which the deferred deletion needs; a direct check here could
    // still find the old window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000)) << "the first preview is replaced";
    EXPECT_TRUE(PreviewOpen());

    QPointer<PicturePreview> empty = ShowPreview(*Picture(0, 0), &owner);
    EXPECT_TRUE(QTest::qWaitFor([&] { return empty.isNull(); }, 2000)) << "nothing to show: it closes at once";
    EXPECT_FALSE(PreviewOpen());
}

TEST(Preview, APictureLargerThanTheScreenIsScaledDownToFit) {
    QWidget owner;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Three times the available width forces scaling whatever the screen. On 800 x 600 the picture
    // is 2400 x 600, which fits as 800 x 200, and the ratio of 4 is kept.
    QPointer<PicturePreview> preview = ShowPreview(*Picture(available.width() * 3, available.height()), &owner);
    ASSERT_TRUE(preview);
    EXPECT_LE(preview->width(), available.width());
    EXPECT_LE(preview->height(), available.height());
    // The tolerance covers rounding to whole pixels.
    EXPECT_NEAR(double(preview->width()) / preview->height(), 3.0 * available.width() / available.height(), 0.05);
    ClosePreview();
}

// A metafile shown larger than its frame is drawn at that size, not enlarged as a bitmap: its one-pixel
// lines stay one pixel wide.
TEST(PictureView, MetafilesAreDrawnAtTheSizeTheyAreShown) {
    ImageView view;
    ASSERT_TRUE(view.SetPictureBytes(HairlineWmf(), QStringLiteral("lines.WMF")));
    ASSERT_EQ(view.Picture().size(), QSize(20, 20));
    view.SetStretch(true);
    view.resize(400, 400);
    const QImage shown = view.grab().toImage();
    int inked = 0;
    // Counts the dark pixels across the middle row. The line at 10 of 20 lands near column 200 of
    // 400; scaled as a bitmap, one pixel would become 400 / 20 = 20.
    for (int x = 0; x < shown.width(); ++x)
        inked += qGray(shown.pixel(x, 200)) < 160;
    // The lower bound matters too: a view that drew nothing would otherwise pass.
    EXPECT_GE(inked, 1);
    EXPECT_LE(inked, 3) << "a line enlarged as a bitmap would be about 20 pixels wide";
}

TEST(Preview, DraggedByTheLeftButtonAloneAndClosedOnRequest) {
    QWidget owner;
    QPointer<PicturePreview> preview = ShowPreview(*Picture(200, 100), &owner);
    ASSERT_TRUE(preview);
    QWidget* image = preview->Image();
    const QPoint start = preview->pos();
    // A move without buttons sets the starting point. The next one, with the left button held,
    // goes from (10, 10) to (30, 25), so the window shifts by (20, 15).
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
    // PreviewOpen is false at once, while the window object itself goes only when the event loop
    // runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isNull(); }, 2000));
}

} // namespace
} // namespace kavro
