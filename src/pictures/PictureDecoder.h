#pragma once
// Pictures of questions, answers and the title page, decoded by the extension of their name.

#include <QImage>
#include <QString>
#include <string>

namespace kavro {

enum class PictureFormat { None, Bitmap, Icon, Jpeg, Png, Gif, Metafile };

/// The format a picture name stands for: ".BMP", ".ICO", ".JPG"/".JPEG", ".PNG", ".GIF", ".WMF"/".EMF"
/// (any case).
PictureFormat PictureFormatOf(const QString& name);

/// Decodes `bytes` as the format of `name`; a null image when the format is unknown or the bytes are
/// damaged. Metafiles are drawn at the size of their own frame; a GIF gives its first frame.
QImage DecodePicture(const std::string& bytes, const QString& name);

/// Whether `bytes` decode as the format of `name`: a picture for which this is false shows as an empty
/// area, and a window offers no magnifier for it.
bool PictureDecodes(const std::string& bytes, const QString& name);

} // namespace kavro
