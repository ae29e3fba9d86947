#include "util/UFile.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/RetryOnInterrupt.h"
#include "util/UData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kavro {

namespace {

QByteArray Encoded(const QString& path) {
    return QFile::encodeName(ToLocalPath(path));
}

class LocalFile final : public SharedFile {
public:
    explicit LocalFile(int fd) : fd(fd) {}
    ~LocalFile() override { ::close(fd); } // closing the descriptor also releases its flock

    std::optional<std::string> ReadAll() override {
        std::string content;
        char buffer[65536];
        off_t offset = 0;
        for (;;) {
            ssize_t got;
            do {
                got = ::pread(fd, buffer, sizeof buffer, offset);
            } while (got == -1 && errno == EINTR);
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                return content;
            content.append(buffer, static_cast<std::size_t>(got));
            offset += got;
        }
    }

    std::optional<std::string> ReadTail(std::size_t count) override {
        const std::int64_t size = Size();
        if (size < 0)
            return std::nullopt;
        const std::size_t length = std::min(count, static_cast<std::size_t>(size));
        std::string tail(length, '\0');
        std::size_t done = 0;
        while (done < length) {
            const ssize_t got =
                ::pread(fd, tail.data() + done, length - done, static_cast<off_t>(size - length + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::nullopt;
            done += static_cast<std::size_t>(got);
        }
        return tail;
    }

    bool WriteAll(std::string_view bytes) override {
        const std::int64_t oldSize = Size();
        if (oldSize < 0)
            return false;
        const auto old = static_cast<std::size_t>(oldSize);
        // The part past the old end is the write that needs new space, so it goes first and is cut off
        // again when the disk is full; the old bytes are overwritten only after it, and cutting a longer
        // old content to size comes last. A failure thus leaves the file as it was.
        if (bytes.size() > old && !WriteAt(bytes.substr(old), static_cast<off_t>(old))) {
            CutTo(static_cast<off_t>(old));
            return false;
        }
        if (!WriteAt(bytes.substr(0, std::min(old, bytes.size())), 0))
            return false;
        return bytes.size() >= old || CutTo(static_cast<off_t>(bytes.size()));
    }

    bool Append(std::string_view bytes) override {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        if (end < 0)
            return false;
        if (WriteAt(bytes, end))
            return true;
        // Part of the record may have gone in: take it out, or it would stay as a torn line for good.
        CutTo(end);
        return false;
    }

    std::int64_t Size() override {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return -1;
        return info.st_size;
    }

    bool Sync() override {
        return RetryOnInterrupt([&] { return ::fsync(fd); }) == 0;
    }

private:
    bool CutTo(off_t size) {
        return RetryOnInterrupt([&] { return ::ftruncate(fd, size); }) == 0;
    }

    bool WriteAt(std::string_view bytes, off_t offset) {
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t put = ::pwrite(fd, data, left, offset);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += put;
            left -= static_cast<std::size_t>(put);
            offset += put;
        }
        return true;
    }

    int fd;
};

// Opens only regular files: a directory opens fine for reading on Linux, and a FIFO would block the thread.
int OpenRegular(const QByteArray& name, int flags) {
    const int fd = RetryOnInterrupt([&] { return ::open(name.constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666); });
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

class LocalBackend final : public FileBackend {
public:
    bool Handles(const QString& path) const override { return !IsUncPath(path); }

    std::unique_ptr<SharedFile> Open(const QString& path, OpenMode mode, FileDisposition disposition) override {
        int flags = mode.Access == FileAccess::Read ? O_RDONLY : mode.Access == FileAccess::Write ? O_WRONLY : O_RDWR;
        switch (disposition) {
        case FileDisposition::OpenExisting:
            break;
        case FileDisposition::OpenAlways:
        case FileDisposition::CreateAlways: // truncated only once the lock is held, below
            flags |= O_CREAT;
            break;
        case FileDisposition::CreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        }
        const int fd = OpenRegular(Encoded(path), flags);
        if (fd < 0)
            return nullptr;
        // Reading while letting others read is the only open that may coexist with another.
        const bool shared = mode.Access == FileAccess::Read && mode.Share != FileShare::None;
        if (RetryOnInterrupt([&] { return ::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB); }) != 0) {
            ::close(fd);
            return nullptr;
        }
        if (disposition == FileDisposition::CreateAlways && RetryOnInterrupt([&] { return ::ftruncate(fd, 0); }) != 0) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<LocalFile>(fd);
    }

    bool Exists(const QString& path) override {
        struct stat info {};
        return ::stat(Encoded(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
    }

    std::int64_t SizeOf(const QString& path) override {
        const int fd = OpenRegular(Encoded(path), O_RDONLY);
        if (fd < 0)
            return -1;
        struct stat info {};
        const std::int64_t size = ::fstat(fd, &info) == 0 ? info.st_size : -1;
        ::close(fd);
        return size;
    }

    bool MakeDirectories(const QString& path) override {
        const QString local = ToLocalPath(path);
        QDir().mkpath(local);
        return QFileInfo(local).isDir();
    }

    bool Remove(const QString& path) override {
        const QByteArray name = Encoded(path);
        struct stat info {};
        if (::lstat(name.constData(), &info) != 0)
            return errno == ENOENT;
        if (S_ISDIR(info.st_mode))
            return false;
        if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
            ::chmod(name.constData(), info.st_mode | S_IWUSR);
        return ::unlink(name.constData()) == 0 || errno == ENOENT;
    }

    bool Rename(const QString& from, const QString& to) override {
        return ::rename(Encoded(from).constData(), Encoded(to).constData()) == 0;
    }

    bool RenameNoReplace(const QString& from, const QString& to) override {
        const QByteArray source = Encoded(from);
        const QByteArray target = Encoded(to);
        // link fails when the name exists, and works on every local file system that has hard links.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return true;
        }
        if (errno == EEXIST)
            return false;
        return ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
    }

    std::vector<QString> ListFiles(const QString& dir) override {
        std::vector<QString> names;
        for (const QString& name : QDir(ToLocalPath(dir)).entryList(QDir::Files | QDir::Hidden | QDir::System))
            names.push_back(name);
        return names;
    }
};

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

std::vector<std::shared_ptr<FileBackend>>& Registered() {
    static std::vector<std::shared_ptr<FileBackend>> backends;
    return backends;
}

// Shared ownership, because an event handler that runs during a pause may unregister the backend.
std::shared_ptr<FileBackend> SharedBackendFor(const QString& path) {
    auto& backends = Registered();
    for (auto it = backends.rbegin(); it != backends.rend(); ++it) {
        if ((*it)->Handles(path))
            return *it;
    }
    static const auto local = std::make_shared<LocalBackend>();
    static const auto unavailable = std::make_shared<UnavailableBackend>();
    if (local->Handles(path))
        return local;
    return unavailable;
}

std::unique_ptr<SharedFile> Retrying(const QString& path, OpenMode mode, FileDisposition disposition,
                                     RetryPolicy policy) {
    const int attempts = std::max(1, policy.Attempts);
    const std::shared_ptr<FileBackend> backend = SharedBackendFor(path);
    for (int attempt = 1;; ++attempt) {
        if (auto file = backend->Open(path, mode, disposition))
            return file;
        if (attempt >= attempts)
            return nullptr;
        DelayWithEvents(policy.DelayMs);
    }
}

} // namespace

std::optional<std::string> SharedFile::ReadTail(std::size_t count) {
    std::optional<std::string> all = ReadAll();
    if (all && all->size() > count)
        all->erase(0, all->size() - count);
    return all;
}

bool IsUncPath(const QString& path) {
    return path.startsWith(QLatin1String("\\\\"));
}

void RegisterFileBackend(std::shared_ptr<FileBackend> backend) {
    if (backend)
        Registered().push_back(std::move(backend));
}

void UnregisterFileBackend(const std::shared_ptr<FileBackend>& backend) {
    auto& backends = Registered();
    backends.erase(std::remove(backends.begin(), backends.end(), backend), backends.end());
}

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

std::unique_ptr<SharedFile> OpenOrCreateWithRetries(const QString& path, OpenMode mode, RetryPolicy policy) {
    return Retrying(path, mode, FileDisposition::OpenAlways, policy);
}

bool EnsureFileExists(const QString& path) {
    FileBackend& backend = BackendFor(path);
    if (backend.Exists(path))
        return true;
    // CreateNew keeps a file that another workstation created a moment ago; a held lock is no failure here.
    backend.Open(path, {FileAccess::Write, FileShare::ReadWrite}, FileDisposition::CreateNew);
    return backend.Exists(path);
}

void DelayWithEvents(int ms) {
    QElapsedTimer clock;
    clock.start();
    if (ms <= 0) {
        // Even a zero wait lets the events that are already pending run.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        return;
    }
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    // The timer only wakes the wait; processEvents blocks until some event arrives, so nothing spins.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (qint64 left = ms - clock.elapsed(); left > 0; left = ms - clock.elapsed()) {
        if (!wake.isActive())
            wake.start(static_cast<int>(left));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

bool FileExists(const QString& path) {
    return BackendFor(path).Exists(path);
}

QString FindFileAnyCase(const QString& path) {
    if (FileExists(path))
        return path;
    if (path.isEmpty() || IsUncPath(path))
        return {};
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
    FileBackend& backend = BackendFor(path);
    if (!backend.Exists(path))
        return -1;
    return backend.SizeOf(path);
}

void ForceDeleteFile(const QString& path) {
    FileBackend& backend = BackendFor(path);
    if (backend.Exists(path))
        backend.Remove(path);
}

bool MakeDirectories(const QString& path) {
    return BackendFor(path).MakeDirectories(path);
}

std::string ReadWholeFile(const QString& path) {
    auto file = OpenFile(path, ReadShareRead);
    if (!file)
        throw EFOpenError(ToCp1251(path));
    auto content = file->ReadAll();
    if (!content)
        throw EReadError();
    return std::move(*content);
}

namespace {

constexpr QLatin1String TemporaryPrefix("~kv-");
constexpr QLatin1String TemporarySuffix(".tmp");

// The directory part of a path, with either separator.
QString DirectoryOf(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? QStringLiteral(".") : path.left(slash);
}

} // namespace

TemporaryFile CreateTemporaryFile(const QString& dir) {
    static unsigned counter = 0;
    // Unique between workstations on one share: the host, the process and a counter.
    static const QString owner =
        QStringLiteral("%1-%2").arg(QSysInfo::machineHostName().left(40)).arg(QCoreApplication::applicationPid());
    FileBackend& backend = BackendFor(dir);
    for (int tries = 0; tries < 16; ++tries) {
        const QString path =
            JoinPath(dir, TemporaryPrefix + owner + QStringLiteral("-%1").arg(++counter) + TemporarySuffix);
        auto file = backend.Open(path, WriteShareNone, FileDisposition::CreateNew);
        // Created and locked are two steps: a cleaner may have taken the new file for a dead writer's in
        // between. Once the lock is held and the name still there, no cleaner can.
        if (file && backend.Exists(path))
            return {path, std::move(file)};
    }
    return {};
}

void RemoveStaleTemporaries(const QString& dir) {
    FileBackend& backend = BackendFor(dir);
    for (const QString& name : backend.ListFiles(dir)) {
        if (!name.startsWith(TemporaryPrefix) || !name.endsWith(TemporarySuffix))
            continue;
        const QString path = JoinPath(dir, name);
        // A writer holds its temporary file until it is done with it, so a lock we can take means it is gone.
        if (auto file = backend.Open(path, ReadWriteShareNone, FileDisposition::OpenExisting))
            backend.Remove(path);
    }
}

NewFile WriteNewFile(const QString& path, std::string_view bytes, const QString& temporaryDir) {
    FileBackend& backend = BackendFor(path);
    if (!backend.CanRenameOpenFile()) {
        // Where no rename refuses an existing name (a share), the name is claimed by creating the file
        // itself, which the server grants to one client only, and the content goes into the held file.
        auto file = backend.Open(path, WriteShareNone, FileDisposition::CreateNew);
        if (!file)
            return backend.Exists(path) ? NewFile::NameTaken : NewFile::Failed;
        if (file->WriteAll(bytes) && file->Sync())
            return NewFile::Written;
        file.reset();
        backend.Remove(path);
        return NewFile::Failed;
    }
    for (int tries = 0; tries < 3; ++tries) {
        TemporaryFile temporary = CreateTemporaryFile(temporaryDir.isEmpty() ? DirectoryOf(path) : temporaryDir);
        if (!temporary.File)
            return NewFile::Failed;
        if (!temporary.File->WriteAll(bytes) || !temporary.File->Sync()) {
            backend.Remove(temporary.Path);
            return NewFile::Failed;
        }
        if (backend.RenameNoReplace(temporary.Path, path))
            return NewFile::Written;
        const bool taken = backend.Exists(path);
        if (!backend.Exists(temporary.Path) && !taken)
            continue; // removed by someone else in between: write it again
        backend.Remove(temporary.Path);
        return taken ? NewFile::NameTaken : NewFile::Failed;
    }
    return NewFile::Failed;
}

void WriteWholeFile(const QString& path, std::string_view bytes) {
    FileBackend& backend = BackendFor(path);
    const bool existed = backend.Exists(path);
    // Holding the target as Windows would while creating it: a file another program holds is not replaced.
    auto target = backend.Open(path, WriteShareNone, FileDisposition::OpenAlways);
    if (!target)
        throw EFCreateError(ToCp1251(path));
    if (!backend.CanReplaceHeldFile()) {
        // Renaming over it would delete the old file first and leave the name free for a moment, in which
        // another workstation could claim it. The content goes into the held file instead: the server
        // applies each write request whole, so a dying client leaves the old content or the new one.
        if (target->WriteAll(bytes) && target->Sync())
            return;
        target.reset();
        if (!existed)
            backend.Remove(path);
        throw EFCreateError(ToCp1251(path));
    }
    TemporaryFile temporary = CreateTemporaryFile(DirectoryOf(path));
    if (temporary.File) {
        const bool written = temporary.File->WriteAll(bytes) && temporary.File->Sync();
        temporary.File.reset();
        if (written && backend.Rename(temporary.Path, path))
            return;
        backend.Remove(temporary.Path);
    }
    if (!existed)
        backend.Remove(path);
    throw EFCreateError(ToCp1251(path));
}

} // namespace kavro
