#pragma once
// How much memory one hostile file may make the program spend. Each limit is a setting: a built-in
// default that the environment can override (a count of bytes, optionally with K, M or G for KiB, MiB,
// GiB), read by the program and kavro-pack alike.

#include <cstddef>

namespace kavro {

/// Largest payload a compressed container may inflate to; KAVRO_INFLATE_LIMIT overrides 1 GiB.
std::size_t InflateLimit();
/// Largest picture that is read; a larger one counts as no picture. KAVRO_PICTURE_LIMIT overrides 256 MiB.
std::size_t PictureSizeLimit();

/// The value of a size setting: "123", "64K", "300M", "1G" (letter case ignored); 0 for anything else.
std::size_t ParseSizeSetting(const char* text);

} // namespace kavro
