#pragma once
// Writes that land whole or not at all: a file replaced through a temporary file and a rename, a new
// file that claims its name only when complete, and the clean-up of temporaries whose writers died.

#include "util/FileBackends.h"

#include <QString>
#include <memory>
#include <string_view>

namespace kavro {

/// Replaces the file by `bytes` through a temporary file beside it and a rename, so that a crash never
/// leaves a torn file (on a share: written into the held file, see CanReplaceHeldFile); throws
/// EFCreateError on failure (the old file then stays as it was).
void WriteWholeFile(const QString& path, std::string_view bytes);

/// A temporary file in `dir`, created new and held exclusively while it is written, so that
/// RemoveStaleTemporaries can tell that its writer is alive. `path` is empty when none could be created.
struct TemporaryFile {
    QString Path;
    std::unique_ptr<SharedFile> File;
};
TemporaryFile CreateTemporaryFile(const QString& dir);
/// True when a file can be created in `dir`: a temporary file is made there and removed again.
bool CanCreateFilesIn(const QString& dir);
/// Removes the temporary files of `dir` whose writers are gone (killed before they could finish).
void RemoveStaleTemporaries(const QString& dir);

/// How WriteNewFile ended.
enum class NewFile { Written, NameTaken, Failed };
/// Writes `bytes` as the new file `path`, which appears with its whole content or not at all: a
/// temporary file is written first and then claims the name, unless a file of that name exists. The
/// temporary file goes to `temporaryDir`, which must be on the file system of `path` (a folder inside
/// its directory is), or, when that is empty, beside `path`.
NewFile WriteNewFile(const QString& path, std::string_view bytes, const QString& temporaryDir = {});

} // namespace kavro
