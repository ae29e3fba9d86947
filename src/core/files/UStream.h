#pragma once
// In-memory byte streams and the container of named streams that uniform exam files hold
// (optionally zlib-compressed as a whole).

#include "files/Limits.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro {

/// A growable byte buffer with a position, like the platform's memory stream.
class MemoryStream {
public:
    MemoryStream() = default;
    /// A stream holding `bytes`, positioned at 0.
    explicit MemoryStream(std::string bytes) : data(std::move(bytes)) {}

    const std::string& Data() const { return data; }
    /// Direct access for bulk writers; keep the position within reason afterwards.
    std::string& Data() { return data; }
    size_t Size() const { return data.size(); }
    size_t Position() const { return position; }

    /// Empties the stream and sets the position to 0 (the capacity is kept for the next fill).
    void Clear();
    /// Moves the position; a position past the end is allowed, a later write fills the gap with zeros.
    void Seek(size_t newPosition) { position = newPosition; }
    /// Writes at the position, overwriting and extending as needed, and advances the position.
    void Write(std::string_view bytes);
    /// Reads exactly `count` bytes from the position; raises EReadError ("Stream read error") when
    /// fewer are left.
    void Read(void* target, size_t count);
    std::string ReadBytes(size_t count);
    uint8_t ReadByte();

private:
    std::string data;
    size_t position = 0;
};

/// Compression level of a container writer.
enum class TCompressionLevel { clNone, clFastest, clDefault, clMax };

/// The bytes 0C 00 0D 0E "CODE" that open every container payload.
inline constexpr std::string_view ContainerSignature{"\x0C\x00\x0D\x0E\x43\x4F\x44\x45", 8};
/// First byte of a stored container whose rest is one zlib stream.
inline constexpr unsigned char CompressedFlag = 0x26;

/// A container of named byte streams, loaded from its stored form. Names compare case-insensitively
/// (Latin and Cyrillic letters, Windows-1251).
class TListStreams {
public:
    TListStreams() = default;
    TListStreams(const TListStreams&) = delete;
    TListStreams& operator=(const TListStreams&) = delete;
    TListStreams(TListStreams&&) = default;
    TListStreams& operator=(TListStreams&&) = default;

    /// Level used when writing; reading ignores it.
    TCompressionLevel Method = TCompressionLevel::clMax;
    /// Whether the last successfully loaded container was compressed.
    bool Compressed = true;
    /// Called, when set, just before ECorruptFile is raised.
    std::function<void(TListStreams&)> OnCorrupt;
    /// Largest payload a compressed container may inflate to; one that would grow past it is damage,
    /// refused before that much memory is taken. The InflateLimit setting when the container is made.
    size_t PayloadLimit = InflateLimit();

    /// Frees all entries.
    void ClearStreams();
    /// Replaces all entries with those of `stored` (the unscrambled bytes of a uniform exam file).
    /// Damage raises ECorruptFile; an empty stored form raises EReadError. A bad signature leaves
    /// the old entries; damage found after it leaves the container empty.
    void LoadContainer(const MemoryStream& stored);
    /// Writes the content of entry `name` at the destination's position, then positions it at 0.
    /// An empty name does nothing; a missing name only resets the position.
    void GetStream(std::string_view name, MemoryStream& destination) const;

    /// Size of entry `name` in bytes; 0 when there is none.
    size_t StreamSize(std::string_view name) const;

    /// Entry names in container order (case-folded order), each in the letter case it was loaded with.
    std::vector<std::string> Names() const;
    size_t Count() const { return entries.size(); }

private:
    struct Entry {
        std::string Name;
        size_t Offset = 0; // into payload
        size_t Size = 0;
    };
    struct FreeDeleter {
        void operator()(char* p) const;
    };

    [[noreturn]] void Corrupt();
    void ReadEntries(const char* bytes, size_t size, std::map<std::string, Entry>& target);

    // Entries are slices of one payload buffer, so loading copies no entry bytes.
    std::unique_ptr<char, FreeDeleter> payload;
    std::map<std::string, Entry> entries; // by case-folded name
};

/// Builds the stored form of a container holding `entries` in the given order (duplicates kept):
/// flag 0x26 and one zlib stream of the payload when `compressed`, else flag 0 and the payload.
/// Raises std::invalid_argument for a name over 65535 bytes or data over 2^31-1 bytes.
std::string SaveContainer(const std::vector<std::pair<std::string, std::string>>& entries, bool compressed,
                          TCompressionLevel level = TCompressionLevel::clMax);

} // namespace kavro
