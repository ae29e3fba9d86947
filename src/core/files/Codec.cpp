#include "files/Codec.h"

#include <cstring>
#include <stdexcept>

namespace kavro {
namespace {

// Sixteen bytes handled as one value; GCC and clang turn the operators below into SIMD instructions,
// so large files unscramble at memory speed without relying on the auto-vectoriser.
using Lane = unsigned char __attribute__((vector_size(16)));
constexpr size_t LaneSize = sizeof(Lane);

// The key schedule repeated over a whole number of key lengths and lanes, so the hot loop needs no
// modulo: lcm(L, 16) <= 4080, doubled until at least 4 KiB.
constexpr size_t MaxBlock = 8192;
constexpr size_t MinBlock = 4096;

struct KeyBlock {
    alignas(16) unsigned char Bytes[MaxBlock];
    size_t Length = 0;
};

void CheckKey(std::string_view key) {
    if (key.empty() || key.size() > MaxCodecText)
        throw std::invalid_argument("codec key must have 1 to 255 bytes");
}

void CheckMarker(std::string_view marker) {
    if (marker.size() > MaxCodecText)
        throw std::invalid_argument("plain marker must have at most 255 bytes");
}

size_t Gcd(size_t a, size_t b) {
    while (b != 0) {
        const size_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// An odd header keeps the key's order and an even one reverses it; an even variant negates every byte.
void BuildKeyBlock(std::string_view key, unsigned char header, int variant, KeyBlock& block) {
    const size_t length = key.size();
    unsigned char schedule[MaxCodecText];
    for (size_t i = 0; i < length; ++i) {
        const auto k = static_cast<unsigned char>(header % 2 == 1 ? key[i] : key[length - 1 - i]);
        schedule[i] = variant % 2 == 0 ? static_cast<unsigned char>(0u - k) : k;
    }
    size_t blockLength = length / Gcd(length, LaneSize) * LaneSize;
    while (blockLength < MinBlock)
        blockLength *= 2;
    block.Length = blockLength;
    for (size_t i = 0, j = 0; i < blockLength; ++i, j = (j + 1 == length) ? 0 : j + 1)
        block.Bytes[i] = schedule[j];
}

// The byte transforms; each works on one byte and on a lane alike, modulo 256.
struct XorKey {
    template <class T> T operator()(T a, T k) const { return T(a ^ k); }
};
struct NegateThenXor {
    template <class T> T operator()(T a, T k) const { return T(T(-a) ^ k); }
};
struct XorThenNegate {
    template <class T> T operator()(T a, T k) const { return T(-T(a ^ k)); }
};
struct AddKey {
    template <class T> T operator()(T a, T k) const { return T(a + k); }
};
struct SubtractKey {
    template <class T> T operator()(T a, T k) const { return T(a - k); }
};
struct KeyMinus {
    template <class T> T operator()(T a, T k) const { return T(k - a); }
};

template <class Op> void ApplyRun(const unsigned char* in, unsigned char* out, size_t count, const unsigned char* key) {
    const Op op;
    size_t i = 0;
    for (; i + LaneSize <= count; i += LaneSize) {
        Lane a;
        Lane k;
        std::memcpy(&a, in + i, LaneSize);
        std::memcpy(&k, key + i, LaneSize);
        const Lane r = op(a, k);
        std::memcpy(out + i, &r, LaneSize);
    }
    for (; i < count; ++i)
        out[i] = op(in[i], key[i]);
}

template <class Op> void Apply(const unsigned char* in, unsigned char* out, size_t count, const KeyBlock& block) {
    size_t done = 0;
    for (; count - done >= block.Length; done += block.Length)
        ApplyRun<Op>(in + done, out + done, block.Length, block.Bytes);
    ApplyRun<Op>(in + done, out + done, count - done, block.Bytes);
}

// Variants come in pairs sharing one transform: 1-2, 3-4, 5-6, 7-8, 9-10.
void Transform(bool scramble, int variant, const unsigned char* in, unsigned char* out, size_t count,
               const KeyBlock& block) {
    switch ((variant + 1) / 2) {
    case 1:
        Apply<XorKey>(in, out, count, block);
        break;
    case 2:
        scramble ? Apply<XorThenNegate>(in, out, count, block) : Apply<NegateThenXor>(in, out, count, block);
        break;
    case 3:
        scramble ? Apply<NegateThenXor>(in, out, count, block) : Apply<XorThenNegate>(in, out, count, block);
        break;
    case 4:
        scramble ? Apply<AddKey>(in, out, count, block) : Apply<SubtractKey>(in, out, count, block);
        break;
    default:
        Apply<KeyMinus>(in, out, count, block);
        break;
    }
}

// Sizes `out` and lets `fill` write every byte of it. Without a zero pass first: on a file of many
// megabytes that pass costs half as much again as the transform, which otherwise runs at memory speed.
template <class Fill> void FillAll(std::string& out, size_t size, Fill fill) {
#if defined(__cpp_lib_string_resize_and_overwrite)
    // The size is returned as asked: GCC 12's library may pass a larger one when it grows the buffer.
    out.resize_and_overwrite(size, [&fill, size](char* bytes, size_t) {
        fill(reinterpret_cast<unsigned char*>(bytes));
        return size;
    });
#else
    out.resize(size);
    fill(reinterpret_cast<unsigned char*>(out.data()));
#endif
}

void ScrambleInto(std::string_view plain, std::string_view key, unsigned char header, std::string& out) {
    out.clear();
    if (plain.empty())
        return;
    const int variant = ScrambleVariantOf(header);
    KeyBlock block;
    BuildKeyBlock(key, header, variant, block);
    FillAll(out, plain.size() + 1, [&](unsigned char* bytes) {
        bytes[0] = header;
        Transform(true, variant, reinterpret_cast<const unsigned char*>(plain.data()), bytes + 1, plain.size(), block);
    });
}

void UnscrambleInto(std::string_view scrambled, std::string_view key, std::string_view marker, std::string& out) {
    out.clear();
    if (!marker.empty() && scrambled.substr(0, marker.size()) == marker) {
        out.assign(scrambled);
        return;
    }
    if (scrambled.size() < 2)
        return;
    const auto header = static_cast<unsigned char>(scrambled[0]);
    const int variant = ScrambleVariantOf(header);
    if (variant == 0)
        return;
    KeyBlock block;
    BuildKeyBlock(key, header, variant, block);
    FillAll(out, scrambled.size() - 1, [&](unsigned char* bytes) {
        Transform(false, variant, reinterpret_cast<const unsigned char*>(scrambled.data() + 1), bytes,
                  scrambled.size() - 1, block);
    });
}

} // namespace

int ScrambleVariantOf(unsigned char header) {
    // Signed division truncating toward zero, cut to 8 bits, as the files' writers and readers agree.
    const auto v = static_cast<unsigned char>(((static_cast<int>(header) - 32) / 15) & 0xFF);
    return v > 10 ? 10 : v;
}

std::string ScrambleWithHeader(std::string_view plain, std::string_view key, unsigned char header) {
    CheckKey(key);
    if (header < 47 || header > 196)
        throw std::invalid_argument("scramble header must lie in 47..196");
    std::string out;
    ScrambleInto(plain, key, header, out);
    return out;
}

std::string UnscrambleBytes(std::string_view scrambled, std::string_view key, std::string_view marker) {
    CheckKey(key);
    CheckMarker(marker);
    std::string out;
    UnscrambleInto(scrambled, key, marker, out);
    return out;
}

void ScrambleStream(const MemoryStream& source, MemoryStream& destination, std::string_view key, Random& random) {
    CheckKey(key);
    if (source.Size() == 0)
        return;
    const int variant = 1 + random.Below(10);
    const int r = random.Below(15);
    const auto header = static_cast<unsigned char>(32 + 15 * variant + r);
    if (&source == &destination) {
        const std::string copy = source.Data();
        destination.Clear();
        ScrambleInto(copy, key, header, destination.Data());
    } else {
        destination.Clear();
        ScrambleInto(source.Data(), key, header, destination.Data());
    }
    destination.Seek(destination.Size());
}

void UnscrambleStream(const MemoryStream& source, MemoryStream& destination, std::string_view key,
                      std::string_view marker) {
    CheckKey(key);
    CheckMarker(marker);
    if (&source == &destination) {
        const std::string copy = source.Data();
        destination.Clear();
        UnscrambleInto(copy, key, marker, destination.Data());
    } else {
        // Refilling the caller's stream reuses its capacity.
        destination.Clear();
        UnscrambleInto(source.Data(), key, marker, destination.Data());
    }
    destination.Seek(destination.Size());
}

std::string UnscrambleToText(const MemoryStream& source, std::string_view key, std::string_view marker) {
    return UnscrambleBytes(source.Data(), key, marker);
}

} // namespace kavro
