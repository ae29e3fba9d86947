/*
 * Turns the bytes of a picture into a QImage, with the decoder chosen by the suffix of the name
 * alone, not by the content. BMP and ICO go straight to Qt, JPEG and metafiles to decoders of
 * their own, PNG and GIF through a size check first. A null image is the one sign of failure here,
 * and PictureDecodes looks for it after a complete decode, so it costs as much as showing the
 * picture.
 */
#include "pictures/PictureDecoder.h"

#include "pictures/JpegDecoder.h"
#include "pictures/Metafile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace kavro {

namespace {

// The bounds of the JPEG decoder, so that no format lets a small file ask for a huge image.
constexpr int MaxSide = 32768;
// 67,108,864 pixels: 8192 x 8192 just fits, and a side of 32768 leaves 2048 for the other.
constexpr qint64 MaxPixels = qint64{64} << 20;

QImage ReadBounded(const QByteArray& data, const char* format) {
    // libpng writes its complaints to standard error itself: what is no PNG at all never reaches it.
    if (qstrcmp(format, "PNG") == 0 && !data.startsWith("\x89PNG\r\n\x1a\n"))
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Asked before read(), so that an oversized picture is refused before its pixels are decoded;
    // a size the reader cannot tell is invalid and refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxSide || size.height() > MaxSide ||
        qint64{size.width()} * size.height() > MaxPixels)
        return {};
    return reader.read();
}

} // namespace

PictureFormat PictureFormatOf(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("bmp"))
        return PictureFormat::Bitmap;
    if (suffix == QLatin1String("ico"))
        return PictureFormat::Icon;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return PictureFormat::Jpeg;
    if (suffix == QLatin1String("png"))
        return PictureFormat::Png;
    if (suffix == QLatin1String("gif"))
        return PictureFormat::Gif;
    if (suffix == QLatin1String("wmf") || suffix == QLatin1String("emf"))
        return PictureFormat::Metafile;
    return PictureFormat::None;
}

QImage DecodePicture(const std::string& bytes, const QString& name) {
    // Wraps the bytes without copying them, so `data` must not outlive `bytes`; the decoding is
    // over before this function returns.
    const auto data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QImage image;
    switch (PictureFormatOf(name)) {
    case PictureFormat::Bitmap:
        image.loadFromData(data, "BMP");
        break;
    case PictureFormat::Icon:
        image.loadFromData(data, "ICO");
        break;
    case PictureFormat::Jpeg:
        image = DecodeJpeg(bytes);
        break;
    case PictureFormat::Png:
        image = ReadBounded(data, "PNG");
        break;
    case PictureFormat::Gif:
        image = ReadBounded(data, "GIF");
        break;
    case PictureFormat::Metafile:
        image = RenderMetafile(bytes, QSize());
        break;
    case PictureFormat::None:
        break;
    }
    return image;
}

bool PictureDecodes(const std::string& bytes, const QString& name) {
    return !DecodePicture(bytes, name).isNull();
}

} // namespace kavro
