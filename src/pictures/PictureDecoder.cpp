#include "pictures/PictureDecoder.h"

#include "pictures/JpegDecoder.h"
#include "pictures/Metafile.h"

#include <QFileInfo>

namespace kavro {

PictureFormat PictureFormatOf(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("bmp"))
        return PictureFormat::Bitmap;
    if (suffix == QLatin1String("ico"))
        return PictureFormat::Icon;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return PictureFormat::Jpeg;
    if (suffix == QLatin1String("wmf") || suffix == QLatin1String("emf"))
        return PictureFormat::Metafile;
    return PictureFormat::None;
}

QImage DecodePicture(const std::string& bytes, const QString& name) {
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
    case PictureFormat::Metafile:
        image = RenderMetafile(bytes, QSize());
        break;
    case PictureFormat::None:
        break;
    }
    return image;
}

} // namespace kavro
