/*
 * Decodes uncompressed bitmaps of 1 to 32 bits per pixel into RGB32 images. ReadInfo turns either
 * header form into one DibInfo and rejects unsupported depths and sizes; DecodeDib then checks
 * that the table and rows are present, allocates the image and converts it row by row. A packed
 * bitmap is split after its colour table and takes the same path. Unsupported input gives a null
 * image, while a header read past its view throws MetafileDamaged.
 */
#include "pictures/MetafileDib.h"

#include <bit>

namespace kavro::metafile {
namespace {

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;
// Caps a claimed bitmap before anything is allocated; the rows must be present in the file anyway.
constexpr int64_t MaxSide = 1 << 15;
// At four bytes a pixel this bounds the image to 128 MiB.
constexpr int64_t MaxPixels = int64_t(1) << 25;

struct DibInfo {
    int64_t Width = 0;
    int64_t Height = 0; // negative: rows top-down
    int BitCount = 0;
    uint32_t Compression = BiRgb;
    uint32_t Masks[3] = {0, 0, 0};
    size_t TableOffset = 0;
    size_t TableEntrySize = 4;
    size_t TableCount = 0;
    size_t HeaderAndTable = 0;
};

bool ReadInfo(ByteView header, DibInfo& info) {
    uint32_t headerSize = header.U32(0);
    // The old 12-byte header has unsigned 16-bit sides, so its rows are always bottom-up, and its
    // table entries take three bytes instead of four.
    if (headerSize == 12) {
        info.Width = header.U16(4);
        info.Height = header.U16(6);
        info.BitCount = header.U16(10);
        info.TableEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 1024) {
        info.Width = header.I32(4);
        info.Height = header.I32(8);
        info.BitCount = header.U16(14);
        info.Compression = header.U32(16);
        uint32_t used = header.U32(32);
        // Zero or an excessive count means the full table: 16 colours at 4 bits. The count thus
        // never exceeds 256, the size of the table in DecodeDib.
        if (info.BitCount <= 8)
            info.TableCount = used == 0 || used > (1u << info.BitCount) ? (1u << info.BitCount) : used;
        if (info.Compression == BiBitfields) {
            // A plain 40-byte header is followed by the three masks; longer headers hold them.
            size_t at = 40;
            for (uint32_t& mask : info.Masks)
                mask = header.U32(at), at += 4;
        }
    } else {
        return false;
    }
    if (headerSize == 12 && info.BitCount <= 8)
        info.TableCount = size_t(1) << info.BitCount;
    // Three masks of four bytes after a 40-byte header put the next data at 52.
    size_t afterHeader = headerSize == 40 && info.Compression == BiBitfields ? 52 : headerSize;
    info.TableOffset = afterHeader;
    info.HeaderAndTable = afterHeader + info.TableCount * info.TableEntrySize;
    bool depthOk = info.BitCount == 1 || info.BitCount == 4 || info.BitCount == 8 || info.BitCount == 16 ||
                   info.BitCount == 24 || info.BitCount == 32;
    bool compressionOk = info.Compression == BiRgb || (info.Compression == BiBitfields && info.BitCount >= 16);
    // In 64 bits even the lowest 32-bit height can be negated without overflow.
    int64_t rows = info.Height < 0 ? -info.Height : info.Height;
    return depthOk && compressionOk && info.Width > 0 && rows > 0 && info.Width <= MaxSide && rows <= MaxSide &&
           info.Width * rows <= MaxPixels;
}

// Expands a mask's field to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    // A zero mask has no lowest set bit, and the shift below would be by 32, which is undefined.
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    int width = std::popcount(mask >> shift);
    uint32_t value = (pixel & mask) >> shift;
    if (width >= 8)
        return value >> (width - 8);
    uint32_t max = (1u << width) - 1;
    // Scales with rounding so that a full field gives 255: for 5 bits, 31 becomes 255 and 16
    // becomes 132.
    return (value * 255 + max / 2) / max;
}

} // namespace

QImage DecodeDib(ByteView header, ByteView bits) {
    DibInfo info;
    if (!ReadInfo(header, info))
        return {};
    header.Need(0, info.HeaderAndTable);
    int64_t rows = info.Height < 0 ? -info.Height : info.Height;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, stored in 16 bytes.
    int64_t stride = ((info.Width * info.BitCount + 31) / 32) * 4;
    // Checked before allocating, so the unchecked row reads below stay inside the data.
    if (!bits.Has(0, size_t(stride * rows)))
        return {};

    QRgb table[256] = {};
    // Entries are stored blue, green, red; a fourth byte is skipped. Indexes beyond the stored
    // colours find zeros and show as black.
    for (size_t i = 0; i < info.TableCount; ++i) {
        size_t at = info.TableOffset + i * info.TableEntrySize;
        table[i] = qRgb(header.U8(at + 2), header.U8(at + 1), header.U8(at));
    }
    uint32_t masks[3] = {info.Masks[0], info.Masks[1], info.Masks[2]};
    // Without masks of their own, 16-bit pixels hold five bits per colour with the top bit unused.
    if (info.Compression == BiRgb && info.BitCount == 16)
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;

    QImage image(int(info.Width), int(rows), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const uint8_t* data = bits.Data();
    for (int64_t y = 0; y < rows; ++y) {
        // A positive height means the last stored row is the top one.
        const uint8_t* row = data + (info.Height > 0 ? rows - 1 - y : y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (int64_t x = 0; x < info.Width; ++x) {
            switch (info.BitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted by 5.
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
                uint32_t pixel = info.BitCount == 16
                                     ? uint32_t(row[x * 2] | (row[x * 2 + 1] << 8))
                                     : uint32_t(row[x * 4]) | (uint32_t(row[x * 4 + 1]) << 8) |
                                           (uint32_t(row[x * 4 + 2]) << 16) | (uint32_t(row[x * 4 + 3]) << 24);
                // The fourth byte is ignored here, so the pixel comes out opaque.
                if (info.Compression == BiRgb && info.BitCount == 32)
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
    // The size check must come before the split, or the subtraction for the remaining length would
    // wrap around.
    if (!ReadInfo(packed, info) || !packed.Has(0, info.HeaderAndTable))
        return {};
    return DecodeDib(packed, packed.Sub(info.HeaderAndTable, packed.Size() - info.HeaderAndTable));
}

} // namespace kavro::metafile
