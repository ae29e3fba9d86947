#pragma once
// JPEG pictures decoded with libjpeg straight into a QImage. Going through Qt's image plugins would
// first scan and load the plugin directory, which costs more than decoding a title picture.

#include <QImage>
#include <string_view>

namespace kavro {

/// Scans read at most from one progressive picture. Each scan costs a pass over the whole picture, and
/// encoders write about ten; a file of thousands of tiny scans would otherwise hold the window for minutes.
inline constexpr int MaxJpegScans = 100;

/// What decoding read: how many scans, and whether the data were cut short (damaged data, or more scans
/// than MaxJpegScans); the picture then is what had been decoded up to that point.
struct JpegDecodeInfo {
    int Scans = 0;
    bool Cut = false;
};

/// The picture, or a null image for damaged data. The first corrupt-data warning ends the picture, as
/// does the scan limit. Colour spaces libjpeg cannot turn into RGB (CMYK) go through Qt's JPEG plugin
/// instead.
QImage DecodeJpeg(std::string_view bytes, JpegDecodeInfo* info = nullptr);

} // namespace kavro
