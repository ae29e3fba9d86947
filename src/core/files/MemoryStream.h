#pragma once
// An in-memory byte stream with a position, as the file formats read and write them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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

} // namespace kavro
