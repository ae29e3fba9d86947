/*
 * Keeps a byte string and a position that reads and writes share and advance. Reads check the
 * remaining length first, so a failed read leaves the position unchanged.
 */
#include "files/MemoryStream.h"

#include "util/KavroError.h"

#include <cstring>

namespace kavro {

void MemoryStream::Clear() {
    data.clear();
    position = 0;
}

void MemoryStream::Write(std::string_view bytes) {
    if (position > data.size())
        data.resize(position, '\0');
    // With 10 bytes held and position 8, writing 5 bytes replaces 2, appends 3 and ends at 13.
    const size_t overlap = std::min(bytes.size(), data.size() - position);
    data.replace(position, overlap, bytes.data(), overlap);
    data.append(bytes.data() + overlap, bytes.size() - overlap);
    position += bytes.size();
}

void MemoryStream::Read(void* target, size_t count) {
    // The position is tested first because the unsigned subtraction would otherwise wrap.
    if (position > data.size() || data.size() - position < count)
        throw EReadError();
    if (count > 0)
        std::memcpy(target, data.data() + position, count);
    position += count;
}

std::string MemoryStream::ReadBytes(size_t count) {
    if (position > data.size() || data.size() - position < count)
        throw EReadError();
    std::string bytes = data.substr(position, count);
    position += count;
    return bytes;
}

uint8_t MemoryStream::ReadByte() {
    uint8_t b = 0;
    Read(&b, 1);
    return b;
}

} // namespace kavro
