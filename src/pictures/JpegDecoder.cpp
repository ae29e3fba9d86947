#include "pictures/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace kavro {

namespace {

constexpr JDIMENSION MaxSide = 32768;
constexpr uint64_t MaxPixels = 64ull << 20;

struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void Fail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}
void Quiet(j_common_ptr, int) {}

// Everything that lives across setjmp is plain data owned by the caller, so the long jump out of
// libjpeg skips no destructor.
bool Decode(std::string_view bytes, jpeg_decompress_struct& info, ErrorTrap& trap, QImage& image, bool& needsPlugin) {
    if (setjmp(trap.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        needsPlugin = true;
        return false;
    }
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > MaxSide || info.image_height > MaxSide ||
        uint64_t(info.image_width) * info.image_height > MaxPixels)
        return false;
    info.out_color_space = JCS_EXT_BGRX; // the byte order of QImage::Format_RGB32 in memory
    image = QImage(static_cast<int>(info.image_width), static_cast<int>(info.image_height), QImage::Format_RGB32);
    if (image.isNull())
        return false;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

QImage DecodeJpeg(std::string_view bytes) {
    jpeg_decompress_struct info{};
    ErrorTrap trap{};
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = Fail;
    trap.manager.emit_message = Quiet;
    QImage image;
    bool needsPlugin = false;
    const bool decoded = Decode(bytes, info, trap, image, needsPlugin);
    jpeg_destroy_decompress(&info);
    if (decoded)
        return image;
    if (needsPlugin) {
        QImage viaPlugin;
        viaPlugin.loadFromData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), "JPEG");
        return viaPlugin;
    }
    return {};
}

} // namespace kavro
