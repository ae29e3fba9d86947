#include "pictures/JpegDecoder.h"

#include "pictures/PictureBuffers.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

namespace kavro {

namespace {

constexpr JDIMENSION MaxSide = 32768;
constexpr uint64_t MaxPixels = 64ull << 20;

struct ErrorTrap {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    jpeg_progress_mgr Progress;
    JpegDecodeInfo Read;
    int CountedScan = 0; ///< the last scan whose blocks are in Read.Blocks
};

ErrorTrap& TrapOf(j_common_ptr info) {
    return *reinterpret_cast<ErrorTrap*>(info->err);
}

[[noreturn]] void Fail(j_common_ptr info) {
    std::longjmp(TrapOf(info).Jump, 1);
}

// Ends the data where it is: the memory source then reports the end of the file, and libjpeg finishes
// the picture from what it has read, without another pass for every scan still to come.
void CutInput(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    TrapOf(info).Read.Cut = true;
    decompress->src->bytes_in_buffer = 0;
}

void OnMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return; // trace messages
    switch (info->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
        return; // about the metadata, not the picture
    default:
        // Corrupt data: libjpeg would carry on through whatever follows, as far as the file goes.
        CutInput(info);
    }
}

// The blocks one scan decodes: every block of its component, or of each MCU of an interleaved scan.
std::int64_t BlocksOfScan(const jpeg_decompress_struct& info) {
    if (info.comps_in_scan == 1) {
        const jpeg_component_info& component = *info.cur_comp_info[0];
        const auto columns = (component.downsampled_width + DCTSIZE - 1) / DCTSIZE;
        const auto rows = (component.downsampled_height + DCTSIZE - 1) / DCTSIZE;
        return std::int64_t(columns) * rows;
    }
    return std::int64_t(info.MCUs_per_row) * info.MCU_rows_in_scan * info.blocks_in_MCU;
}

// Called before each step of the input; a scan is counted, and refused, before its blocks are decoded.
void OnProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    ErrorTrap& trap = TrapOf(info);
    trap.Read.Scans = decompress->input_scan_number;
    if (trap.Read.Cut || decompress->input_scan_number == trap.CountedScan || decompress->comps_in_scan <= 0)
        return;
    trap.CountedScan = decompress->input_scan_number;
    const std::int64_t blocks = BlocksOfScan(*decompress);
    if (decompress->input_scan_number > MaxJpegScans ||
        trap.Read.Blocks + blocks > std::int64_t(MaxJpegPasses) * trap.Read.PictureBlocks) {
        CutInput(info);
        return;
    }
    trap.Read.Blocks += blocks;
}

// Everything that lives across setjmp is plain data owned by the caller, so the long jump out of
// libjpeg skips no destructor.
bool Decode(std::string_view bytes, jpeg_decompress_struct& info, ErrorTrap& trap, QImage& image, bool& needsPlugin) {
    if (setjmp(trap.Jump))
        return false;
    jpeg_create_decompress(&info);
    info.progress = &trap.Progress;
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
    for (int c = 0; c < info.num_components; ++c)
        trap.Read.PictureBlocks += std::int64_t(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    info.out_color_space = JCS_EXT_BGRX; // the byte order of QImage::Format_RGB32 in memory
    image = NewRgb32Picture(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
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

QImage DecodeJpeg(std::string_view bytes, JpegDecodeInfo* read) {
    jpeg_decompress_struct info{};
    ErrorTrap trap{};
    info.err = jpeg_std_error(&trap.Manager);
    trap.Manager.error_exit = Fail;
    trap.Manager.emit_message = OnMessage;
    trap.Progress.progress_monitor = OnProgress;
    QImage image;
    bool needsPlugin = false;
    const bool decoded = Decode(bytes, info, trap, image, needsPlugin);
    trap.Read.Scans = std::max(trap.Read.Scans, info.input_scan_number);
    jpeg_destroy_decompress(&info);
    if (read)
        *read = trap.Read;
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
