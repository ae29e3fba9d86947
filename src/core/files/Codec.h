#pragma once
// The scrambled form of the system's files: one header byte choosing one of ten reversible byte
// transforms and the key order, then the data transformed with a repeating text key. Readers can be
// given a plain marker: data that starts with it is taken as it is.

#include "files/MemoryStream.h"
#include "util/Random.h"

#include <QString>
#include <string>
#include <string_view>

namespace kavro {

/// Longest key or plain marker: both are length-prefixed texts.
inline constexpr size_t MaxCodecText = 255;

/// Scrambles the whole source (from its start) into the destination, which is cleared first and left
/// positioned at its end, with a variant drawn from `random`. An empty source changes nothing.
/// Raises std::invalid_argument for a key of 0 or more than 255 bytes.
void ScrambleStream(const MemoryStream& source, MemoryStream& destination, std::string_view key,
                    Random& random = ProgramRandom());

/// Scrambles the source and writes it to the file, creating or replacing it ("Cannot create file %s"
/// when it cannot be created). An empty source writes no file.
void ScrambleStreamToFile(const MemoryStream& source, const QString& fileName, std::string_view key,
                          Random& random = ProgramRandom());

/// Unscrambles the whole source into the destination, which is cleared first and left positioned at
/// its end. Source data that begins with a non-empty `marker` is copied unchanged.
void UnscrambleStream(const MemoryStream& source, MemoryStream& destination, std::string_view key,
                      std::string_view marker);

/// The plain data of the source as text (one character per byte).
std::string UnscrambleToText(const MemoryStream& source, std::string_view key, std::string_view marker);

/// Reads the whole file and unscrambles it; "Cannot open file %s" when it cannot be opened.
std::string LoadUnscrambledText(const QString& fileName, std::string_view key, std::string_view marker);

/// The plain text of a file that other workstations write: opened with retries and no sharing; a file
/// that stays held, cannot be read or is shorter than 2 bytes gives an empty text.
std::string LoadUnscrambledTextShared(const QString& fileName, std::string_view key, std::string_view marker);

/// The scrambled form of `plain` with the given header byte (47..196, else std::invalid_argument);
/// for tools and tests that need a fixed output. Empty input gives empty output.
std::string ScrambleWithHeader(std::string_view plain, std::string_view key, unsigned char header);

/// The plain data of scrambled bytes, as UnscrambleToText does for a stream.
std::string UnscrambleBytes(std::string_view scrambled, std::string_view key, std::string_view marker);

/// The variant a header byte selects when reading (0..10; 0 yields no data).
int ScrambleVariantOf(unsigned char header);

} // namespace kavro
