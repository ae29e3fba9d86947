#pragma once
// JPEG pictures decoded with libjpeg straight into a QImage. Going through Qt's image plugins would
// first scan and load the plugin directory, which costs more than decoding a title picture.

#include <QImage>
#include <cstdint>
#include <string_view>

namespace kavro {

/// Scans read at most from one progressive picture. Each scan costs a pass over the whole picture, and
/// encoders write about ten; a file of thousands of tiny scans would otherwise hold the window for minutes.
inline constexpr int MaxJpegScans = 100;

/// Blocks decoded at most from one progressive picture, in passes over all of its blocks. Encoders' scans
/// come to about five; a large picture of many valid but empty scans costs a pass each, which the scan
/// limit alone would let run for seconds.
inline constexpr int MaxJpegPasses = 20;

/// What decoding read: how many scans and blocks, and whether the data were cut short (damaged data, or
/// more scans or blocks than the limits let through); the picture then is what had been decoded up to
/// that point.
struct JpegDecodeInfo {
    int Scans = 0;
    std::int64_t Blocks = 0;        ///< blocks of the scans consumed (a block read by two scans counts twice)
    std::int64_t PictureBlocks = 0; ///< blocks of one pass over every component
    bool Cut = false;
};

/// The picture, or a null image for damaged data. The first corrupt-data warning ends the picture, as
/// does the scan limit. Colour spaces libjpeg cannot turn into RGB (CMYK) go through Qt's JPEG plugin
/// instead.
QImage DecodeJpeg(std::string_view bytes, JpegDecodeInfo* info = nullptr);

} // namespace kavro
