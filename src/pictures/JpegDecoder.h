#pragma once
// JPEG pictures decoded with libjpeg straight into a QImage. Going through Qt's image plugins would
// first scan and load the plugin directory, which costs more than decoding a title picture.

#include <QImage>
#include <string_view>

namespace kavro {

/// The picture, or a null image for damaged data. Colour spaces libjpeg cannot turn into RGB (CMYK)
/// go through Qt's JPEG plugin instead.
QImage DecodeJpeg(std::string_view bytes);

} // namespace kavro
