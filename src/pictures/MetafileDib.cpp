#include "pictures/MetafileDib.h"

#include <bit>

namespace kavro::metafile {
namespace {

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;
// Caps a claimed bitmap before anything is allocated; the rows must be present in the file anyway.
constexpr int64_t MaxSide = 1 << 15;
constexpr int64_t MaxPixels = int64_t(1) << 25;

struct DibInfo {
    int64_t width = 0;
    int64_t height = 0; // negative: rows top-down
    int bitCount = 0;
    uint32_t compression = BiRgb;
    uint32_t masks[3] = {0, 0, 0};
    size_t tableOffset = 0;
    size_t tableEntrySize = 4;
    size_t tableCount = 0;
    size_t headerAndTable = 0;
};

bool ReadInfo(ByteView header, DibInfo& info) {
    uint32_t headerSize = header.U32(0);
    if (headerSize == 12) {
        info.width = header.U16(4);
        info.height = header.U16(6);
        info.bitCount = header.U16(10);
        info.tableEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 1024) {
        info.width = header.I32(4);
        info.height = header.I32(8);
        info.bitCount = header.U16(14);
        info.compression = header.U32(16);
        uint32_t used = header.U32(32);
        if (info.bitCount <= 8)
            info.tableCount = used == 0 || used > (1u << info.bitCount) ? (1u << info.bitCount) : used;
        if (info.compression == BiBitfields) {
            // A plain 40-byte header is followed by the three masks; longer headers hold them.
            size_t at = 40;
            for (uint32_t& mask : info.masks)
                mask = header.U32(at), at += 4;
        }
    } else {
        return false;
    }
    if (headerSize == 12 && info.bitCount <= 8)
        info.tableCount = size_t(1) << info.bitCount;
    size_t afterHeader = headerSize == 40 && info.compression == BiBitfields ? 52 : headerSize;
    info.tableOffset = afterHeader;
    info.headerAndTable = afterHeader + info.tableCount * info.tableEntrySize;
    bool depthOk = info.bitCount == 1 || info.bitCount == 4 || info.bitCount == 8 || info.bitCount == 16 ||
                   info.bitCount == 24 || info.bitCount == 32;
    bool compressionOk = info.compression == BiRgb || (info.compression == BiBitfields && info.bitCount >= 16);
    int64_t rows = info.height < 0 ? -info.height : info.height;
    return depthOk && compressionOk && info.width > 0 && rows > 0 && info.width <= MaxSide && rows <= MaxSide &&
           info.width * rows <= MaxPixels;
}

// Expands a mask's field to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    int width = std::popcount(mask >> shift);
    uint32_t value = (pixel & mask) >> shift;
    if (width >= 8)
        return value >> (width - 8);
    uint32_t max = (1u << width) - 1;
    return (value * 255 + max / 2) / max;
}

} // namespace

QImage DecodeDib(ByteView header, ByteView bits) {
    DibInfo info;
    if (!ReadInfo(header, info))
        return {};
    header.Need(0, info.headerAndTable);
    int64_t rows = info.height < 0 ? -info.height : info.height;
    int64_t stride = ((info.width * info.bitCount + 31) / 32) * 4;
    if (!bits.Has(0, size_t(stride * rows)))
        return {};

    QRgb table[256] = {};
    for (size_t i = 0; i < info.tableCount; ++i) {
        size_t at = info.tableOffset + i * info.tableEntrySize;
        table[i] = qRgb(header.U8(at + 2), header.U8(at + 1), header.U8(at));
    }
    uint32_t masks[3] = {info.masks[0], info.masks[1], info.masks[2]};
    if (info.compression == BiRgb && info.bitCount == 16)
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;

    QImage image(int(info.width), int(rows), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const uint8_t* data = bits.Data();
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* row = data + (info.height > 0 ? rows - 1 - y : y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (int64_t x = 0; x < info.width; ++x) {
            switch (info.bitCount) {
            case 1:
                out[x] = table[(row[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                out[x] = table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
                break;
            case 8:
                out[x] = table[row[x]];
                break;
            case 24:
                out[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
                break;
            case 16:
            case 32: {
                uint32_t pixel = info.bitCount == 16
                                     ? uint32_t(row[x * 2] | (row[x * 2 + 1] << 8))
                                     : uint32_t(row[x * 4]) | (uint32_t(row[x * 4 + 1]) << 8) |
                                           (uint32_t(row[x * 4 + 2]) << 16) | (uint32_t(row[x * 4 + 3]) << 24);
                if (info.compression == BiRgb && info.bitCount == 32)
                    out[x] = qRgb((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255);
                else
                    out[x] = qRgb(Channel(pixel, masks[0]), Channel(pixel, masks[1]), Channel(pixel, masks[2]));
                break;
            }
            }
        }
    }
    return image;
}

QImage DecodePackedDib(ByteView packed) {
    DibInfo info;
    if (!ReadInfo(packed, info) || !packed.Has(0, info.headerAndTable))
        return {};
    return DecodeDib(packed, packed.Sub(info.headerAndTable, packed.Size() - info.headerAndTable));
}

} // namespace kavro::metafile
