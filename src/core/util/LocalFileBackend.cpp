#include "util/LocalFileBackend.h"

#include "texts/Cp1251.h"
#include "util/RetryOnInterrupt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
        // A reader that lets others read and write denies nobody anything, as on Windows: it takes no
        // lock, so a workstation appending to a journal is never kept waiting by it.
        if (mode.Access == FileAccess::Read && mode.Share == FileShare::ReadWrite)
            return std::make_unique<LocalFile>(fd);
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

} // namespace

std::shared_ptr<FileBackend> LocalFileBackend() {
    static const auto backend = std::make_shared<LocalBackend>();
    return backend;
}

} // namespace kavro
