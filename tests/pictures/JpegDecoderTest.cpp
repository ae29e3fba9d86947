#include "pictures/JpegDecoder.h"
#include "pictures/PictureDecoder.h"

#include "pictures/JpegFiles.h"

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

// A difference of a few levels per channel on average: the same picture, give or take rounding.
bool SamePicture(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return false;
    long long diff = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            diff += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return diff < 3LL * a.width() * a.height() * 4;
}

TEST(JpegDecoder, ScanBombsEndAtTheirFirstBadScanOrWhenTheirWorkIsDone) {
    const std::string clean = test::ProgressiveJpeg(96, 64);
    JpegDecodeInfo read;
    const QImage picture = DecodeJpeg(clean, &read);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(read.Scans, 10);
    EXPECT_FALSE(read.Cut);

    // Empty scans after the picture: the first one is a corrupt-data warning and ends the data there.
    const QImage bombed = DecodeJpeg(test::WithEmptyScans(clean, 20000), &read);
    EXPECT_TRUE(read.Cut);
    EXPECT_LE(read.Scans, 11);
    EXPECT_TRUE(SamePicture(bombed, picture));

    // A valid file of 2,112 scans is read up to the limit of its work; what came before it is shown.
    const std::vector<jpeg_scan_info> script = test::LongestProgression();
    const QImage longest = DecodeJpeg(test::ProgressiveJpeg(96, 64, &script), &read);
    EXPECT_TRUE(read.Cut);
    EXPECT_LE(read.Scans, MaxJpegScans + 1);
    EXPECT_LE(read.Blocks, MaxJpegPasses * read.PictureBlocks);
    EXPECT_GT(read.Blocks, (MaxJpegPasses - 1) * read.PictureBlocks);
    EXPECT_EQ(longest.size(), picture.size());

    // Valid empty scans over a large picture: each one is a pass over every block and raises no warning,
    // so only the work done so far can end them.
    const std::string grey = test::ProgressiveJpeg(4000, 4000, nullptr, true);
    const QImage greyPicture = DecodeJpeg(grey, &read);
    ASSERT_FALSE(greyPicture.isNull());
    EXPECT_FALSE(read.Cut);
    const int greyScans = read.Scans;
    const QImage emptied = DecodeJpeg(test::WithEmptyAcScans(grey, 4000, 4000, 20000), &read);
    EXPECT_TRUE(read.Cut);
    EXPECT_LE(read.Blocks, MaxJpegPasses * read.PictureBlocks);
    EXPECT_LT(read.Scans, greyScans + MaxJpegPasses);
    EXPECT_TRUE(SamePicture(emptied, greyPicture)) << "the empty scans change nothing";

    // A picture cut short keeps the rows it had.
    const QImage truncated = DecodeJpeg(std::string_view(clean).substr(0, clean.size() * 3 / 4), &read);
    EXPECT_TRUE(read.Cut);
    EXPECT_EQ(truncated.size(), picture.size());
}

} // namespace
} // namespace kavro
