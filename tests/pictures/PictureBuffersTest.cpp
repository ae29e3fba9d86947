#include "pictures/PictureBuffers.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

TEST(PictureBuffers, ReleasedMemoryGoesToTheNextPictureOfItsSizeOnly) {
    const uchar* first = nullptr;
    {
        QImage picture = NewRgb32Picture(640, 480);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.format(), QImage::Format_RGB32);
        EXPECT_EQ(picture.bytesPerLine(), 640 * 4);
        picture.fill(Qt::red);
        first = picture.constBits();
    }
    QImage again = NewRgb32Picture(640, 480);
    EXPECT_EQ(again.constBits(), first) << "the released buffer is used again";

    // A buffer in use, even by a copy only, is nobody else's; one far too large is not handed out.
    const QImage copy = again;
    again = QImage();
    const QImage other = NewRgb32Picture(640, 480);
    EXPECT_NE(other.constBits(), copy.constBits());
    const QImage small = NewRgb32Picture(64, 48);
    EXPECT_NE(small.constBits(), first);

    // Writing to a shared picture gives the writer its own pixels and leaves the other's alone.
    QImage writer = copy;
    writer.fill(Qt::blue);
    EXPECT_NE(writer.constBits(), copy.constBits());
    EXPECT_EQ(copy.pixel(0, 0), QColor(Qt::red).rgb());

    EXPECT_TRUE(NewRgb32Picture(0, 10).isNull());
}

} // namespace
} // namespace kavro
