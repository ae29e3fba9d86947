#include "util/WholeFileWrites.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/Paths.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>

namespace kavro {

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
        // Created and locked are two steps where the lock is taken after the open: a cleaner may have taken
        // the new file for a dead writer's in between. Once the lock is held and the name still there, no
        // cleaner can.
        if (file && (backend.LocksWhenOpening() || backend.Exists(path)))
            return {path, std::move(file)};
    }
    return {};
}

bool CanCreateFilesIn(const QString& dir) {
    TemporaryFile probe = CreateTemporaryFile(dir);
    if (!probe.File)
        return false;
    // Let go before the removal: a share deletes no file that is open.
    probe.File.reset();
    BackendFor(dir).Remove(probe.Path);
    return true;
}

void RemoveStaleTemporaries(const QString& dir) {
    FileBackend& backend = BackendFor(dir);
    for (const QString& name : backend.ListFiles(dir)) {
        if (!name.startsWith(TemporaryPrefix) || !name.endsWith(TemporarySuffix))
            continue;
        const QString path = JoinPath(dir, name);
        // A writer holds its temporary file until it is done with it, so a lock we can take means it is gone.
        auto file = backend.Open(path, ReadWriteShareNone, FileDisposition::OpenExisting);
        if (!file)
            continue;
        // Where an open file cannot be renamed it cannot be deleted either (a share): let it go first. Its
        // name belongs to a dead writer, so nobody takes the file in between but another cleaner.
        if (!backend.CanRenameOpenFile())
            file.reset();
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
            return errno == EEXIST || backend.Exists(path) ? NewFile::NameTaken : NewFile::Failed;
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
