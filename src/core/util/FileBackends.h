#pragma once
// The one way the system opens files that workstations share (exams, journals, the password register,
// report and manager files), and the registry of the backends that serve them. Each path is served by a backend: local
// paths by the local backend (util/LocalFileBackend); UNC paths (\\server\share\...) by a backend registered at run
// time (net/SmbFileBackend; without it such paths fail to open).

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

/// What this program does with an open file.
enum class FileAccess { Read, Write, ReadWrite };

/// What other programs may do with the file while this program holds it open.
enum class FileShare { None, Read, ReadWrite };

/// What an open does when the file exists or is missing.
enum class FileDisposition {
    OpenExisting, ///< fail when missing, never create
    OpenAlways,   ///< create an empty file when missing
    CreateAlways, ///< create when missing, empty it when present (only once the lock is held)
    CreateNew,    ///< fail when present
};

/// Access and sharing of one open.
struct OpenMode {
    FileAccess Access = FileAccess::Read;
    FileShare Share = FileShare::Read;
};

// The modes the system uses.
inline constexpr OpenMode ReadShareRead{FileAccess::Read, FileShare::Read};
inline constexpr OpenMode ReadShareNone{FileAccess::Read, FileShare::None};
/// A reader that never stands in a writer's way (the results tools reading journals during a lab).
inline constexpr OpenMode ReadShareReadWrite{FileAccess::Read, FileShare::ReadWrite};
inline constexpr OpenMode WriteShareRead{FileAccess::Write, FileShare::Read};
inline constexpr OpenMode WriteShareNone{FileAccess::Write, FileShare::None};
inline constexpr OpenMode ReadWriteShareRead{FileAccess::ReadWrite, FileShare::Read};
inline constexpr OpenMode ReadWriteShareNone{FileAccess::ReadWrite, FileShare::None};

/// An open file; its sharing lock is held until the object is destroyed.
/// No operation throws: failures are answered, and the caller decides what the user sees.
/// Writes land whole or not at all: a write that fails (a full disk, a quota, a size limit) leaves the
/// file byte for byte as it was, so no torn record or register is ever left behind.
class SharedFile {
public:
    virtual ~SharedFile() = default;
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    /// The whole content from the start; empty optional on a read error (never a partial text).
    virtual std::optional<std::string> ReadAll() = 0;
    /// The last `count` bytes (all of a shorter file); empty optional on a read error. The default reads
    /// the whole file; backends that can read at an offset do better.
    virtual std::optional<std::string> ReadTail(std::size_t count);
    /// Replaces the whole content by `bytes`. What goes past the old end is written first, and cut off
    /// again when that fails; the bytes the file already holds are overwritten only after that (which
    /// takes no new space), and a shorter content is cut to its size last.
    virtual bool WriteAll(std::string_view bytes) = 0;
    /// Writes `bytes` at the current end of the file (by seeking: some backends refuse O_APPEND); a write
    /// that fails part-way is cut off again, back to the old size.
    virtual bool Append(std::string_view bytes) = 0;
    /// Size in bytes, or -1.
    virtual std::int64_t Size() = 0;
    /// Pushes written data to stable storage.
    virtual bool Sync() = 0;

protected:
    SharedFile() = default;
};

/// Serves the file operations for the paths it claims. A backend for shares plugs in here.
class FileBackend {
public:
    virtual ~FileBackend() = default;
    /// True when this backend serves `path`.
    virtual bool Handles(const QString& path) const = 0;
    /// One attempt to open; nullptr when the file cannot be opened (missing, locked, no access).
    virtual std::unique_ptr<SharedFile> Open(const QString& path, OpenMode mode, FileDisposition disposition) = 0;
    virtual bool Exists(const QString& path) = 0;
    /// Size in bytes, -1 when missing or unreadable; takes no sharing lock.
    virtual std::int64_t SizeOf(const QString& path) = 0;
    /// Creates the directory with all missing parents; true when it exists afterwards.
    virtual bool MakeDirectories(const QString& path) = 0;
    /// Deletes the file, clearing a read-only mark first; true when it is gone.
    virtual bool Remove(const QString& path) = 0;
    /// Renames `from` to `to`, replacing `to` when it exists.
    virtual bool Rename(const QString& from, const QString& to) = 0;
    /// False where a rename cannot replace a file in one step (a share: libsmbclient deletes the old file
    /// first); WriteWholeFile then writes into the file it holds.
    virtual bool CanReplaceHeldFile() const { return true; }
    /// False where a file cannot be renamed or deleted while it is open (a share opened without delete
    /// sharing): WriteNewFile then creates the file in place, and a file is closed before it is renamed
    /// or removed.
    virtual bool CanRenameOpenFile() const { return true; }
    /// True where an open takes its sharing lock in the same step (a share's server grants both in one
    /// answer): nothing can come between a file's creation and its lock.
    virtual bool LocksWhenOpening() const { return false; }
    /// True while the server of `path` is known not to answer: retrying an open would only wait for it.
    virtual bool Unreachable(const QString&) { return false; }
    /// Renames `from` to `to` unless `to` exists: then false, and both stay as they were. Two writers
    /// can never both claim one name.
    virtual bool RenameNoReplace(const QString& from, const QString& to) = 0;
    /// The names of the files (no directories) in `dir`; empty when it cannot be listed.
    virtual std::vector<QString> ListFiles(const QString& dir) = 0;
};

/// True for \\server\share\... paths.
bool IsUncPath(const QString& path);

/// Adds a backend; the latest registered backend that handles a path serves it.
void RegisterFileBackend(std::shared_ptr<FileBackend> backend);
/// Removes a backend added by RegisterFileBackend.
void UnregisterFileBackend(const std::shared_ptr<FileBackend>& backend);
/// The backend for `path`: a registered one, else the local backend for local paths, else one that fails
/// every operation (a UNC path while no share backend is registered).
FileBackend& BackendFor(const QString& path);

/// A local path as the operating system takes it: backslashes (Windows-written names) become '/'.
QString ToLocalPath(const QString& path);

/// One attempt to open `path`.
std::unique_ptr<SharedFile> OpenFile(const QString& path, OpenMode mode,
                                     FileDisposition disposition = FileDisposition::OpenExisting);

/// How often and how far apart OpenWithRetries tries.
struct RetryPolicy {
    int Attempts = 101;
    int DelayMs = 200;
};

/// The policy OpenWithRetries uses when none is given (101 attempts, 200 ms); tests shorten it.
RetryPolicy& DefaultRetryPolicy();

/// Sets DefaultRetryPolicy for its lifetime.
class ScopedRetryPolicy {
public:
    explicit ScopedRetryPolicy(RetryPolicy policy);
    ~ScopedRetryPolicy();
    ScopedRetryPolicy(const ScopedRetryPolicy&) = delete;
    ScopedRetryPolicy& operator=(const ScopedRetryPolicy&) = delete;

private:
    RetryPolicy saved;
};

/// Opens an existing file (never creating it), retrying while another program holds it; the pauses go
/// through the program's waiter (Pause). nullptr after the last failed attempt, or at once when the
/// file's server does not answer.
std::unique_ptr<SharedFile> OpenWithRetries(const QString& path, OpenMode mode);
std::unique_ptr<SharedFile> OpenWithRetries(const QString& path, OpenMode mode, RetryPolicy policy);

/// One attempt to open `path`, creating it empty when missing, with the same locking.
std::unique_ptr<SharedFile> OpenOrCreate(const QString& path, OpenMode mode);
/// As OpenWithRetries, but a missing file is created empty.
std::unique_ptr<SharedFile> OpenOrCreateWithRetries(const QString& path, OpenMode mode);
std::unique_ptr<SharedFile> OpenOrCreateWithRetries(const QString& path, OpenMode mode, RetryPolicy policy);

/// Creates an empty file when none exists (takes no lock, leaves an existing file alone).
bool EnsureFileExists(const QString& path);
/// True when the file exists and this program may write it now (one open for reading and writing that
/// lets others do anything, closed again at once).
bool OpensForWriting(const QString& path);

bool FileExists(const QString& path);
/// `path` when that file exists; else, for a local path, the file of the same directory whose name
/// equals the path's file name in another letter case (Windows-1251 folding; the first in name order when
/// there are several), as Windows, where exams are written, would find it; else empty.
QString FindFileAnyCase(const QString& path);
/// Size in bytes; -1 when the file is missing or cannot be opened.
std::int64_t FileSizeOf(const QString& path);
/// Deletes the file when it exists, clearing a read-only mark; failures are ignored.
void ForceDeleteFile(const QString& path);
/// Creates the directory with all missing parents; true when it exists afterwards.
bool MakeDirectories(const QString& path);

/// The whole file; throws EFOpenError when it cannot be opened, EReadError when reading fails.
std::string ReadWholeFile(const QString& path);

} // namespace kavro
