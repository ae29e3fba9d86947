#include "util/FileBackends.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/LocalFileBackend.h"
#include "util/Waiting.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kavro {

namespace {

// Serves a share path while no share backend is registered: every operation fails.
class UnavailableBackend final : public FileBackend {
public:
    bool Handles(const QString&) const override { return false; }
    std::unique_ptr<SharedFile> Open(const QString&, OpenMode, FileDisposition) override { return nullptr; }
    bool Exists(const QString&) override { return false; }
    std::int64_t SizeOf(const QString&) override { return -1; }
    bool MakeDirectories(const QString&) override { return false; }
    bool Remove(const QString&) override { return false; }
    bool Rename(const QString&, const QString&) override { return false; }
    bool RenameNoReplace(const QString&, const QString&) override { return false; }
    std::vector<QString> ListFiles(const QString&) override { return {}; }
};

// Being a function-local static, the list is built on first use, so a backend can be registered at
// any point of start-up.
std::vector<std::shared_ptr<FileBackend>>& Registered() {
    static std::vector<std::shared_ptr<FileBackend>> backends;
    return backends;
}

// Shared ownership, because an event handler that runs during a pause may unregister the backend.
std::shared_ptr<FileBackend> SharedBackendFor(const QString& path) {
    // Walking backwards lets the latest registration win, and since the local backend is asked
    // only afterwards, a registered backend may also take over local paths.
    auto& backends = Registered();
    for (auto it = backends.rbegin(); it != backends.rend(); ++it) {
        if ((*it)->Handles(path))
            return *it;
    }
    const std::shared_ptr<FileBackend> local = LocalFileBackend();
    static const auto unavailable = std::make_shared<UnavailableBackend>();
    if (local->Handles(path))
        return local;
    return unavailable;
}

// With 101 attempts and 200 ms there are at most 100 pauses, about 20 seconds plus the time of the
// opens, because the last failure returns before pausing. An attempt count of zero or less still
// gives one try.
std::unique_ptr<SharedFile> Retrying(const QString& path, OpenMode mode, FileDisposition disposition,
                                     RetryPolicy policy) {
    const int attempts = std::max(1, policy.Attempts);
    const std::shared_ptr<FileBackend> backend = SharedBackendFor(path);
    for (int attempt = 1;; ++attempt) {
        if (auto file = backend->Open(path, mode, disposition))
            return file;
        if (attempt >= attempts || backend->Unreachable(path))
            return nullptr;
        // A file that is missing is held by nobody: waiting would not bring it.
        if (attempt == 1 && disposition == FileDisposition::OpenExisting && !backend->Exists(path))
            return nullptr;
        Pause(policy.DelayMs);
    }
}

} // namespace

std::optional<std::string> SharedFile::ReadTail(std::size_t count) {
    std::optional<std::string> all = ReadAll();
    // Asking for 4 bytes of a 10-byte file erases the first 6; a file of 4 bytes or fewer comes
    // back whole.
    if (all && all->size() > count)
        all->erase(0, all->size() - count);
    return all;
}

// Only leading backslashes count: "//server/share" is treated as a local path.
bool IsUncPath(const QString& path) {
    return path.startsWith(QLatin1String("\\\\"));
}

// A null pointer is ignored, since the lookup dereferences every entry.
void RegisterFileBackend(std::shared_ptr<FileBackend> backend) {
    if (backend)
        Registered().push_back(std::move(backend));
}

void UnregisterFileBackend(const std::shared_ptr<FileBackend>& backend) {
    auto& backends = Registered();
    backends.erase(std::remove(backends.begin(), backends.end(), backend), backends.end());
}

// The reference does not keep a registered backend alive: use it at once, and hold the shared
// pointer instead across anything that may run events.
FileBackend& BackendFor(const QString& path) {
    return *SharedBackendFor(path);
}

QString ToLocalPath(const QString& path) {
    QString local = path;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return local;
}

std::unique_ptr<SharedFile> OpenFile(const QString& path, OpenMode mode, FileDisposition disposition) {
    return BackendFor(path).Open(path, mode, disposition);
}

RetryPolicy& DefaultRetryPolicy() {
    static RetryPolicy policy;
    return policy;
}

// The old policy is saved before the body overwrites it, so nested scopes restore correctly when
// they end in reverse order.
ScopedRetryPolicy::ScopedRetryPolicy(RetryPolicy policy) : saved(DefaultRetryPolicy()) {
    DefaultRetryPolicy() = policy;
}

ScopedRetryPolicy::~ScopedRetryPolicy() {
    DefaultRetryPolicy() = saved;
}

std::unique_ptr<SharedFile> OpenWithRetries(const QString& path, OpenMode mode) {
    return OpenWithRetries(path, mode, DefaultRetryPolicy());
}

std::unique_ptr<SharedFile> OpenWithRetries(const QString& path, OpenMode mode, RetryPolicy policy) {
    return Retrying(path, mode, FileDisposition::OpenExisting, policy);
}

std::unique_ptr<SharedFile> OpenOrCreate(const QString& path, OpenMode mode) {
    return OpenFile(path, mode, FileDisposition::OpenAlways);
}

std::unique_ptr<SharedFile> OpenOrCreateWithRetries(const QString& path, OpenMode mode) {
    return OpenOrCreateWithRetries(path, mode, DefaultRetryPolicy());
}

// OpenAlways skips the missing-file shortcut, so a failure that waiting cannot cure, such as a
// missing local directory, uses up all attempts.
std::unique_ptr<SharedFile> OpenOrCreateWithRetries(const QString& path, OpenMode mode, RetryPolicy policy) {
    return Retrying(path, mode, FileDisposition::OpenAlways, policy);
}

bool EnsureFileExists(const QString& path) {
    FileBackend& backend = BackendFor(path);
    // CreateNew keeps a file that another workstation created a moment ago, and answers for one that was
    // there already in one step (on a share, one round trip instead of the two an existence test takes).
    if (backend.Open(path, {FileAccess::Write, FileShare::ReadWrite}, FileDisposition::CreateNew) || errno == EEXIST)
        return true;
    // Any other failure is settled by looking: a file that could not be created and is not there
    // answers false.
    return backend.Exists(path);
}

bool OpensForWriting(const QString& path) {
    if (!IsUncPath(path)) {
        // Local files are judged by type and permissions without opening, because the local
        // backend takes an exclusive lock for a writing open, which would collide with other
        // holders.
        const QFileInfo info(ToLocalPath(path));
        return info.isFile() && info.isWritable();
    }
    // Others may do anything meanwhile: the open stands in nobody's way but for its one moment.
    return BackendFor(path).Open(path, {FileAccess::ReadWrite, FileShare::ReadWrite}, FileDisposition::OpenExisting) !=
           nullptr;
}

bool FileExists(const QString& path) {
    return BackendFor(path).Exists(path);
}

QString FindFileAnyCase(const QString& path) {
    if (FileExists(path))
        return path;
    if (path.isEmpty() || IsUncPath(path))
        return {};
    // Only the file name is matched without case; the directory part must already be spelled as on
    // disk.
    const QFileInfo wanted(ToLocalPath(path));
    const std::string wantedName = ToCp1251(wanted.fileName());
    const QStringList names = QDir(wanted.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (EqualsNoCase(ToCp1251(name), wantedName))
            return QDir(wanted.path()).filePath(name);
    }
    return {};
}

std::int64_t FileSizeOf(const QString& path) {
    return BackendFor(path).SizeOf(path);
}

void ForceDeleteFile(const QString& path) {
    BackendFor(path).Remove(path);
}

bool MakeDirectories(const QString& path) {
    return BackendFor(path).MakeDirectories(path);
}

// Makes a single attempt, so a file locked by a writer raises EFOpenError at once; an empty file
// yields an empty string, not an error.
std::string ReadWholeFile(const QString& path) {
    auto file = OpenFile(path, ReadShareRead);
    if (!file)
        throw EFOpenError(ToCp1251(path));
    auto content = file->ReadAll();
    if (!content)
        throw EReadError();
    return std::move(*content);
}

} // namespace kavro
