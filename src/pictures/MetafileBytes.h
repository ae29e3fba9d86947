#pragma once
// Bounds-checked little-endian reads over a metafile's bytes. A read outside the view throws
// MetafileDamaged; the public entry points catch it and answer "no picture".

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kavro::metafile {

struct MetafileDamaged {};

class ByteView {
public:
    ByteView() = default;
    ByteView(const char* data, size_t size) : data_(reinterpret_cast<const uint8_t*>(data)), size_(size) {}
    explicit ByteView(std::string_view bytes) : ByteView(bytes.data(), bytes.size()) {}

    size_t Size() const { return size_; }
    const uint8_t* Data() const { return data_; }

    bool Has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
    void Need(size_t offset, size_t count) const {
        if (!Has(offset, count))
            throw MetafileDamaged{};
    }

    uint8_t U8(size_t offset) const {
        Need(offset, 1);
        return data_[offset];
    }
    uint16_t U16(size_t offset) const {
        Need(offset, 2);
        return uint16_t(data_[offset] | (data_[offset + 1] << 8));
    }
    int16_t I16(size_t offset) const { return int16_t(U16(offset)); }
    uint32_t U32(size_t offset) const {
        Need(offset, 4);
        return uint32_t(data_[offset]) | (uint32_t(data_[offset + 1]) << 8) | (uint32_t(data_[offset + 2]) << 16) |
               (uint32_t(data_[offset + 3]) << 24);
    }
    int32_t I32(size_t offset) const { return int32_t(U32(offset)); }
    float F32(size_t offset) const {
        uint32_t bits = U32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    /// The part [offset, offset + count); throws when it does not lie inside.
    ByteView Sub(size_t offset, size_t count) const {
        Need(offset, count);
        return ByteView(reinterpret_cast<const char*>(data_ + offset), count);
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace kavro::metafile
