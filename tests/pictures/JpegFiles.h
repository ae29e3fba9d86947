#pragma once
// Progressive JPEG files for tests, benchmarks and fuzz seeds, written with libjpeg: a clean picture,
// the same picture followed by thousands of empty scans, and one made of the longest progression the
// format allows (every coefficient of every component refined bit by bit).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h> // after <cstdio>: it uses FILE and size_t without including them

namespace kavro::test {

// Busy content (a noise-like pattern over gradients), so entropy data are of a photo's size.
inline std::vector<unsigned char> TestPixels(int width, int height) {
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    uint32_t seed = 2463534242u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            unsigned char* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
            p[0] = static_cast<unsigned char>((x * 255 / width + (seed & 31)) & 0xFF);
            p[1] = static_cast<unsigned char>((y * 255 / height + ((seed >> 8) & 31)) & 0xFF);
            p[2] = static_cast<unsigned char>(((x + y) & 0xFF) ^ ((seed >> 16) & 15));
        }
    return rgb;
}

/// The longest valid progression: DC and then each AC coefficient alone, first at the coarsest bit and
/// refined one bit per scan, for each of the three components (2,112 scans).
inline std::vector<jpeg_scan_info> LongestProgression() {
    constexpr int MaxBit = 10;
    std::vector<jpeg_scan_info> scans;
    for (int c = 0; c < 3; ++c) {
        scans.push_back({1, {c, 0, 0, 0}, 0, 0, 0, MaxBit});
        for (int bit = MaxBit; bit > 0; --bit)
            scans.push_back({1, {c, 0, 0, 0}, 0, 0, bit, bit - 1});
        for (int k = 1; k < 64; ++k) {
            scans.push_back({1, {c, 0, 0, 0}, k, k, 0, MaxBit});
            for (int bit = MaxBit; bit > 0; --bit)
                scans.push_back({1, {c, 0, 0, 0}, k, k, bit, bit - 1});
        }
    }
    return scans;
}

/// A progressive JPEG of the test pixels: libjpeg's usual ten scans, or `script`; `grey` makes it one
/// component.
inline std::string ProgressiveJpeg(int width, int height, const std::vector<jpeg_scan_info>* script = nullptr,
                                   bool grey = false) {
    const std::vector<unsigned char> rgb = TestPixels(width, height);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    if (grey)
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_simple_progression(&info);
    if (script) {
        info.scan_info = script->data();
        info.num_scans = static_cast<int>(script->size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(&rgb[static_cast<size_t>(info.next_scanline) * width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

/// `jpeg` with `count` empty scans before its end: each one an AC refinement of the first component
/// without any data.
inline std::string WithEmptyScans(std::string jpeg, int count) {
    jpeg.resize(jpeg.size() - 2); // the end marker
    const std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x01\x3F\x10", 10);
    jpeg.reserve(jpeg.size() + scan.size() * static_cast<size_t>(count) + 2);
    for (int i = 0; i < count; ++i)
        jpeg += scan;
    jpeg += "\xFF\xD9";
    return jpeg;
}

/// `jpeg` (one component, its last scan complete down to bit 0) with `count` more scans that are valid
/// and empty: each codes all AC coefficients of every block again, as one end-of-band run over the whole
/// picture, so each costs a pass over every block and no warning.
inline std::string WithEmptyAcScans(std::string jpeg, int width, int height, int count) {
    jpeg.resize(jpeg.size() - 2); // the end marker
    // An AC table of one symbol, EOB14 (a run of 2^14 plus 14 bits), coded as the 1-bit code 0.
    std::string table("\xFF\xC4\x00\x14\x11\x01", 6);
    table += std::string(15, '\0');
    table += '\xE0';
    jpeg += table;
    const long blocks = long((width + 7) / 8) * long((height + 7) / 8);
    std::string data;
    unsigned bits = 0;
    int used = 0;
    auto put = [&](unsigned value, int length) {
        for (int i = length - 1; i >= 0; --i) {
            bits = (bits << 1) | ((value >> i) & 1u);
            if (++used == 8) {
                data += static_cast<char>(bits);
                if (bits == 0xFF)
                    data += '\0'; // byte stuffing
                bits = 0;
                used = 0;
            }
        }
    };
    for (long left = blocks; left > 0;) {
        const long run = std::min(left, 32767L);
        put(0, 1);
        put(static_cast<unsigned>(std::max(run, 16384L) - 16384), 14);
        left -= std::max(run, 16384L);
    }
    while (used != 0)
        put(1, 1); // padding
    const std::string scan("\xFF\xDA\x00\x08\x01\x01\x01\x01\x3F\x00", 10);
    jpeg.reserve(jpeg.size() + (scan.size() + data.size()) * static_cast<size_t>(count) + 2);
    for (int i = 0; i < count; ++i)
        jpeg += scan + data;
    jpeg += "\xFF\xD9";
    return jpeg;
}

} // namespace kavro::test
