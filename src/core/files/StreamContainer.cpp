#include "files/StreamContainer.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace kavro {

void StreamContainer::FreeDeleter::operator()(char* p) const {
    std::free(p);
}

namespace {

// malloc-backed bytes: growing with realloc lets glibc remap large blocks instead of copying them,
// and nothing is zero-filled before zlib writes it.
struct Buffer {
    char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { std::free(data); }

    void Reserve(size_t newCapacity) {
        if (newCapacity <= capacity)
            return;
        char* grown = static_cast<char*>(std::realloc(data, newCapacity));
        if (grown == nullptr)
            throw std::bad_alloc();
        data = grown;
        capacity = newCapacity;
    }
    void ShrinkToFit() {
        if (size == 0 || size == capacity)
            return;
        if (char* shrunk = static_cast<char*>(std::realloc(data, size))) {
            data = shrunk;
            capacity = size;
        }
    }
    char* Release() {
        char* p = data;
        data = nullptr;
        size = capacity = 0;
        return p;
    }
};

uint32_t ReadLe(const char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

void AppendLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Inflates one zlib stream straight into `out`, doubling its capacity when full but never past
// `limit` + 1 bytes. Returns false on any zlib failure (bad data, wrong Adler-32, truncated stream) and
// when the payload would exceed `limit`; bytes after the stream are ignored.
bool Inflate(const char* in, size_t inSize, size_t limit, Buffer& out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw std::bad_alloc();
    struct End {
        z_stream* zs;
        ~End() { inflateEnd(zs); }
    } end{&zs};

    // One byte over the limit is enough to tell that the payload is too large.
    const size_t ceiling = limit < SIZE_MAX ? limit + 1 : limit;
    // Mixed exam content inflates to a few times its size; zeros by up to 1032:1, reached by doubling.
    constexpr size_t minimumStart = size_t(64) << 10;
    out.Reserve(std::min(ceiling, std::max(minimumStart, std::min(inSize, SIZE_MAX / 8) * 4)));
    size_t inLeft = inSize;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    for (;;) {
        if (out.size == out.capacity) {
            if (out.capacity >= ceiling)
                return false;
            out.Reserve(out.capacity > ceiling / 2 ? ceiling : out.capacity * 2);
        }
        // zlib counts in 32 bits; feed larger spans piecewise.
        const uInt inChunk = static_cast<uInt>(std::min<size_t>(inLeft, UINT_MAX));
        const uInt outChunk = static_cast<uInt>(std::min<size_t>(out.capacity - out.size, UINT_MAX));
        zs.avail_in = inChunk;
        zs.next_out = reinterpret_cast<Bytef*>(out.data + out.size);
        zs.avail_out = outChunk;
        const int ret = inflate(&zs, Z_NO_FLUSH);
        inLeft -= inChunk - zs.avail_in;
        out.size += outChunk - zs.avail_out;
        if (out.size > limit)
            return false;
        if (ret == Z_STREAM_END)
            return true;
        if (ret == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (ret == Z_BUF_ERROR && zs.avail_out == 0)
            continue; // only the output was full
        if (ret != Z_OK || (inLeft == 0 && zs.avail_out != 0))
            return false; // an error, or the input ended inside the stream
    }
}

} // namespace

void StreamContainer::ClearStreams() {
    entries.clear();
    payload.reset();
}

void StreamContainer::Corrupt() {
    if (OnCorrupt)
        OnCorrupt(*this);
    throw ECorruptFile();
}

void StreamContainer::LoadContainer(const MemoryStream& stored) {
    const std::string& bytes = stored.Data();
    if (bytes.empty())
        throw EReadError();
    const bool compressed = static_cast<unsigned char>(bytes[0]) == CompressedFlag;
    const char* rest = bytes.data() + 1;
    const size_t restSize = bytes.size() - 1;

    Buffer buffer;
    if (compressed) {
        bool ok = false;
        try {
            ok = Inflate(rest, restSize, PayloadLimit, buffer);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (!ok)
            Corrupt();
        buffer.ShrinkToFit();
    } else {
        buffer.Reserve(std::max<size_t>(restSize, 1));
        std::memcpy(buffer.data, rest, restSize);
        buffer.size = restSize;
    }
    if (buffer.size < ContainerSignature.size() ||
        std::memcmp(buffer.data, ContainerSignature.data(), ContainerSignature.size()) != 0)
        Corrupt();

    // Past the signature the old exam is gone whatever follows; a damaged entry leaves nothing behind,
    // so no half-read container is ever handed out.
    ClearStreams();
    std::map<std::string, Entry> loaded;
    ReadEntries(buffer.data, buffer.size, loaded);
    payload.reset(buffer.Release());
    entries = std::move(loaded);
    Compressed = compressed;
}

void StreamContainer::ReadEntries(const char* bytes, size_t size, std::map<std::string, Entry>& target) {
    size_t at = ContainerSignature.size();
    // Every length is checked against what is left before it is used, so a small file cannot make us
    // reserve or walk past memory it does not hold.
    auto need = [&](size_t count) {
        if (size - at < count)
            Corrupt();
    };
    need(4);
    const int32_t count = static_cast<int32_t>(ReadLe(bytes + at, 4));
    at += 4;
    for (int32_t i = 0; i < count; ++i) {
        need(2);
        const size_t nameLength = ReadLe(bytes + at, 2);
        at += 2;
        need(nameLength);
        std::string name(bytes + at, nameLength);
        at += nameLength;
        need(4);
        const int32_t dataSize = static_cast<int32_t>(ReadLe(bytes + at, 4));
        at += 4;
        if (dataSize < 0)
            Corrupt();
        need(static_cast<size_t>(dataSize));
        // A later duplicate replaces the content and keeps the first spelling of the name.
        Entry& entry = target[FoldedCopy(name)];
        if (entry.Name.empty())
            entry.Name = std::move(name);
        entry.Offset = at;
        entry.Size = static_cast<size_t>(dataSize);
        at += static_cast<size_t>(dataSize);
    }
}

void StreamContainer::GetStream(std::string_view name, MemoryStream& destination) const {
    if (name.empty())
        return;
    auto found = entries.find(FoldedCopy(name));
    if (found != entries.end()) {
        // Appended after what the destination holds, so a second call leaves the bytes there twice.
        destination.Seek(destination.Size());
        destination.Write(std::string_view(payload.get() + found->second.Offset, found->second.Size));
    }
    destination.Seek(0);
}

size_t StreamContainer::StreamSize(std::string_view name) const {
    const auto found = entries.find(FoldedCopy(name));
    return found == entries.end() ? 0 : found->second.Size;
}

std::vector<std::string> StreamContainer::Names() const {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& [folded, entry] : entries)
        names.push_back(entry.Name);
    return names;
}

std::string SaveContainer(const std::vector<std::pair<std::string, std::string>>& entries, bool compressed,
                          CompressionLevel level) {
    size_t total = ContainerSignature.size() + 4;
    for (const auto& [name, data] : entries) {
        if (name.size() > 0xFFFF)
            throw std::invalid_argument("container entry name longer than 65535 bytes");
        if (data.size() > static_cast<size_t>(INT32_MAX))
            throw std::invalid_argument("container entry larger than 2^31-1 bytes");
        total += 2 + name.size() + 4 + data.size();
    }
    if (entries.size() > static_cast<size_t>(INT32_MAX))
        throw std::invalid_argument("too many container entries");

    std::string payload;
    payload.reserve(total);
    payload.append(ContainerSignature);
    AppendLe(payload, static_cast<uint32_t>(entries.size()), 4);
    for (const auto& [name, data] : entries) {
        AppendLe(payload, static_cast<uint32_t>(name.size()), 2);
        payload.append(name);
        AppendLe(payload, static_cast<uint32_t>(data.size()), 4);
        payload.append(data);
    }
    if (!compressed)
        return std::string(1, '\0') + payload;

    int zlibLevel = Z_BEST_COMPRESSION;
    switch (level) {
    case CompressionLevel::None:
        zlibLevel = Z_NO_COMPRESSION;
        break;
    case CompressionLevel::Fastest:
        zlibLevel = Z_BEST_SPEED;
        break;
    case CompressionLevel::Default:
        zlibLevel = Z_DEFAULT_COMPRESSION;
        break;
    case CompressionLevel::Max:
        zlibLevel = Z_BEST_COMPRESSION;
        break;
    }
    uLongf packedSize = compressBound(static_cast<uLong>(payload.size()));
    std::string stored(1 + packedSize, '\0');
    stored[0] = static_cast<char>(CompressedFlag);
    const int ret =
        compress2(reinterpret_cast<Bytef*>(stored.data() + 1), &packedSize,
                  reinterpret_cast<const Bytef*>(payload.data()), static_cast<uLong>(payload.size()), zlibLevel);
    if (ret == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (ret != Z_OK)
        throw std::runtime_error("zlib compression failed");
    stored.resize(1 + packedSize);
    return stored;
}

} // namespace kavro
