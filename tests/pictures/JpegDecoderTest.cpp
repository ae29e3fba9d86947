#include "pictures/JpegDecoder.h"
#include "pictures/PictureDecoder.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace kavro {
namespace {

std::string Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes.toStdString();
}

QImage Halves(QImage::Format format) {
    QImage image(64, 32, format);
    image.fill(Qt::white);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixelColor(x, y, format == QImage::Format_Grayscale8 ? QColor(40, 40, 40) : QColor(200, 30, 30));
    return image;
}

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

TEST(JpegDecoder, DecodesColourAndGreyPicturesLikeTheirSource) {
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_Grayscale8}) {
        const QImage source = Halves(format);
        const QImage decoded = DecodeJpeg(Encode(source, "JPEG"));
        ASSERT_EQ(decoded.size(), source.size());
        EXPECT_TRUE(Near(decoded.pixelColor(8, 16), source.pixelColor(8, 16)));
        EXPECT_TRUE(Near(decoded.pixelColor(56, 16), Qt::white));
    }
}

TEST(JpegDecoder, DamagedDataNeverCrashesAndGarbageGivesNoPicture) {
    const std::string good = Encode(Halves(QImage::Format_RGB32), "JPEG");
    for (size_t cut = 0; cut < good.size(); cut += 7)
        DecodeJpeg(std::string_view(good).substr(0, cut)); // a cut stream may give a partial picture, never a crash
    EXPECT_TRUE(DecodeJpeg("not a jpeg at all").isNull());
    EXPECT_TRUE(DecodeJpeg(good.substr(0, 2)).isNull());
}

TEST(PictureDecoder, FormatFollowsTheNameWithoutRegardToCase) {
    const std::string bmp = Encode(Halves(QImage::Format_RGB32), "BMP");
    EXPECT_FALSE(DecodePicture(bmp, QStringLiteral("a.Bmp")).isNull());
    EXPECT_TRUE(DecodePicture(bmp, QStringLiteral("a.png")).isNull()) << "only the exam formats are read";
    EXPECT_TRUE(DecodePicture(bmp, QStringLiteral("a.jpg")).isNull()) << "the name decides the format";
    EXPECT_FALSE(DecodePicture(Encode(Halves(QImage::Format_RGB32), "JPEG"), QStringLiteral("b.JPEG")).isNull());
    EXPECT_EQ(PictureFormatOf(QStringLiteral("x.ICO")), PictureFormat::Icon);
    EXPECT_EQ(PictureFormatOf(QStringLiteral("x.emf")), PictureFormat::Metafile);
}

} // namespace
} // namespace kavro
