#pragma once
// The container of named streams that uniform exam files hold (optionally zlib-compressed as a whole).

#include "files/Limits.h"
#include "files/MemoryStream.h"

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

/// Compression level of a container writer.
enum class CompressionLevel { None, Fastest, Default, Max };

/// The bytes 0C 00 0D 0E "CODE" that open every container payload.
inline constexpr std::string_view ContainerSignature{"\x0C\x00\x0D\x0E\x43\x4F\x44\x45", 8};
/// First byte of a stored container whose rest is one zlib stream.
inline constexpr unsigned char CompressedFlag = 0x26;

/// A container of named byte streams, loaded from its stored form. Names compare case-insensitively
/// (Latin and Cyrillic letters, Windows-1251).
class StreamContainer {
public:
    StreamContainer() = default;
    StreamContainer(const StreamContainer&) = delete;
    StreamContainer& operator=(const StreamContainer&) = delete;
    StreamContainer(StreamContainer&&) = default;
    StreamContainer& operator=(StreamContainer&&) = default;

    /// Level used when writing; reading ignores it.
    CompressionLevel Method = CompressionLevel::Max;
    /// Whether the last successfully loaded container was compressed.
    bool Compressed = true;
    /// Called, when set, just before ECorruptFile is raised.
    std::function<void(StreamContainer&)> OnCorrupt;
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
                          CompressionLevel level = CompressionLevel::Max);

} // namespace kavro
