#pragma once
// Local paths (and shares the desktop mounted itself): POSIX files whose Windows-style sharing modes are
// emulated with whole-file flock locks taken without blocking.

#include "util/FileBackends.h"

#include <memory>

namespace kavro {

/// The one backend of local paths.
std::shared_ptr<FileBackend> LocalFileBackend();

} // namespace kavro
