// The codec's file entry points, on the shared-file layer (local files and shares alike).

#include "files/Codec.h"

#include "util/FileBackends.h"
#include "util/WholeFileWrites.h"

namespace kavro {

std::string LoadUnscrambledText(const QString& fileName, std::string_view key, std::string_view marker) {
    return UnscrambleBytes(ReadWholeFile(fileName), key, marker);
}

std::string LoadUnscrambledTextShared(const QString& fileName, std::string_view key, std::string_view marker) {
    // Another workstation may be writing the file: wait for it, but a file that stays held, or that
    // cannot be read, reads as empty.
    const std::unique_ptr<SharedFile> file = OpenWithRetries(fileName, ReadShareNone);
    if (!file)
        return {};
    const std::optional<std::string> bytes = file->ReadAll();
    if (!bytes || bytes->size() < 2)
        return {};
    return UnscrambleBytes(*bytes, key, marker);
}

void ScrambleStreamToFile(const MemoryStream& source, const QString& fileName, std::string_view key, Random& random) {
    MemoryStream scrambled;
    ScrambleStream(source, scrambled, key, random);
    if (scrambled.Size() == 0)
        return;
    // Written beside and renamed over, so a full disk or a lost share never leaves a cut file that
    // would unscramble into a shorter text without complaint.
    WriteWholeFile(fileName, scrambled.Data());
}

} // namespace kavro
