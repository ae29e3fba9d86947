// PNG and GIF pictures decode like the other formats, and within the same bounds.
#include "pictures/PictureDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <zlib.h>

namespace kavro {
namespace {

// The picture is one flat colour and PNG is lossless, so a decoded pixel can be compared exactly
// with the colour filled in here.
std::string Png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A PNG whose header claims `width` x `height`: the pixels are never needed to refuse it.
std::string PngHeader(uint32_t width, uint32_t height) {
    // PNG stores its numbers with the highest byte first: 40000, which is 0x9C40, becomes the
    // bytes 00 00 9C 40.
    auto be = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The length 5 has to be given, because the tail holds zero bytes and a string made from the
    // bare literal would end at the first of them.
    const std::string ihdr = "IHDR" + be(width) + be(height) + std::string("\x08\x02\x00\x00\x00", 5);
    // The checksum covers the chunk's type and data but not its length field. It is computed
    // properly so that a wrong checksum is no reason for refusing the picture.
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size()));
    // 13 is the size of the chunk's data alone: 4 bytes of width, 4 of height and the 5 that
    // follow, without the four letters of the type.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + ihdr + be(crc);
}

std::string ShippedGif() {
    QFile file(QStringLiteral(KAVRO_SOURCE_DIR "/examples/demo/hexagon.gif"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

TEST(PictureDecoderTest, PngAndGifDecodeByTheirExtension) {
    EXPECT_EQ(PictureFormatOf(QStringLiteral("a.PNG")), PictureFormat::Png);
    EXPECT_EQ(PictureFormatOf(QStringLiteral("C:/x/a.Gif")), PictureFormat::Gif);
    const QImage png = DecodePicture(Png(30, 20), QStringLiteral("shape.png"));
    EXPECT_EQ(png.size(), QSize(30, 20));
    EXPECT_EQ(png.pixelColor(5, 5), QColor(Qt::darkCyan));
    const QImage gif = DecodePicture(ShippedGif(), QStringLiteral("hexagon.gif"));
    EXPECT_EQ(gif.size(), QSize(160, 120));
    EXPECT_EQ(gif.pixelColor(80, 60), QColor(0, 128, 128)) << "the hexagon's colour in its middle";
    EXPECT_EQ(gif.pixelColor(1, 1), QColor(Qt::white));
}

TEST(PictureDecoderTest, DamagedOrHugePicturesDoNotDecode) {
    const std::string png = Png(30, 20);
    const std::string gif = ShippedGif();
    // The two made headers differ in kind: 40000 x 10 has one very long side but only 400,000
    // pixels, while 10000 x 10000 has shorter sides and 100 million pixels.
    const struct {
        const char* Name;
        std::string Bytes;
        const char* File;
    } cases[] = {
        {"png bytes named gif", png, "a.gif"},
        {"not a png", "not a png at all", "a.png"},
        {"png cut short", png.substr(0, png.size() / 2), "a.png"},
        {"gif cut to its header", gif.substr(0, 13), "a.gif"},
        {"png wider than any side allowed", PngHeader(40000, 10), "a.png"},
        {"png of too many pixels", PngHeader(10000, 10000), "a.png"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(DecodePicture(c.Bytes, QString::fromLatin1(c.File)).isNull()) << c.Name;
        // The check without a picture has to agree with the decoder on each case, or a picture
        // could pass the one and fail the other.
        EXPECT_FALSE(PictureDecodes(c.Bytes, QString::fromLatin1(c.File))) << c.Name;
    }
    // The same bytes that were refused as a.gif pass under the right extension, so it was the name
    // that made that case fail.
    EXPECT_TRUE(PictureDecodes(png, QStringLiteral("a.png")));
}

} // namespace
} // namespace kavro
