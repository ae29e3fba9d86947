/*
 * Shared ground for the subcommands: it splits their arguments, reads whole input files, puts
 * results in place and words the messages. Wrong usage raises UsageError and file trouble raises
 * Failure, both with text already in UTF-8. Output goes first to a temporary name on the same file
 * system through WriteNewFile, and is then renamed or linked to its final name, so a failed write
 * does not leave half a file there. Callers read their inputs completely before they call a
 * writer, and the writers check the targets before creating anything.
 */
#include "PackTool.h"

#include "files/ExamSource.h"
#include "files/Keys.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/Random.h"
#include "util/RetryOnInterrupt.h"
#include "util/WholeFileWrites.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kavro::pack {

// An option given with an empty value is still found, so it answers the empty text and not the
// fallback.
QString Arguments::Value(const std::string& option, const QString& fallback) const {
    const auto it = Values.find(option);
    return it == Values.end() ? fallback : it->second;
}

Arguments ParseArguments(const QStringList& args, const OptionSpec& spec, size_t positionalCount) {
    Arguments parsed;
    auto known = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    bool optionsDone = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Only two dashes mark an option: "-x" is positional, and so is whatever follows a lone
        // "--", which lets a file name begin with dashes.
        if (optionsDone || !arg.startsWith(QLatin1String("--"))) {
            parsed.Positional.push_back(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsDone = true;
            continue;
        }
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        // For "--pictures=img" equals is 10, so 8 characters from position 2 give "pictures" and
        // the value starts at 11. Without an equals sign the length -1 takes the rest.
        const std::string name = arg.mid(2, equals < 0 ? -1 : equals - 2).toStdString();
        // Help and flags take no value, so "--force=yes" ends up as an unknown option instead of
        // being accepted silently.
        if (name == "help" && equals < 0) {
            parsed.Help = true;
        } else if (known(spec.Flags, name) && equals < 0) {
            parsed.Flags.insert(name);
        } else if (known(spec.Valued, name)) {
            if (equals >= 0) {
                parsed.Values[name] = arg.mid(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken as the value whatever it looks like, and the index
                // moves past it so that it is not read again as positional.
                parsed.Values[name] = args.at(++i);
            } else {
                throw UsageError("--" + name + " needs a value");
            }
        } else {
            throw UsageError("unknown option " + Display(arg));
        }
    }
    // With --help the count is not enforced, so that help can be asked for without naming files.
    if (!parsed.Help && parsed.Positional.size() != positionalCount)
        throw UsageError("expected " + std::to_string(positionalCount) + " argument" +
                         (positionalCount == 1 ? "" : "s") + ", got " + std::to_string(parsed.Positional.size()) +
                         " (see --help)");
    return parsed;
}

std::string Display(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string DisplayCp1251(std::string_view bytes) {
    return Display(FromCp1251(bytes));
}

std::string DisplayName(std::string_view bytes) {
    // Windows-1251 has one byte per character, so the cut never splits one.
    constexpr std::size_t Shown = 100;
    // Exactly 100 bytes are still shown whole. A name of 250 is cut to its first 100, followed by
    // "... (250 characters)".
    if (bytes.size() <= Shown)
        return DisplayCp1251(bytes);
    return DisplayCp1251(bytes.substr(0, Shown)) + "... (" + std::to_string(bytes.size()) + " characters)";
}

// Takes the error number as an argument, so callers can save errno before a clean-up call changes
// it. Numbers not listed get the system's own wording.
std::string Reason(int error) {
    switch (error) {
    case ENOENT:
        return "no such file";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EISDIR:
        return "is a directory";
    case ENOTDIR:
        return "a part of the path is not a directory";
    case ELOOP:
        return "is a symbolic link";
    case EEXIST:
        return "already exists";
    case ENOSPC:
        return "no space left on the device";
    case EFBIG:
        return "file too large";
    case EROFS:
        return "read-only file system";
    default:
        return std::strerror(error);
    }
}

namespace {

// The POSIX calls below need the path as bytes in the encoding Qt uses for file names.
QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Creates `path` as a new file (an existing name, link or not, is refused), writes and syncs it; 0 or
// the errno of the failure, after which no file is left.
int WriteNewFile(const QByteArray& path, std::string_view bytes) {
    const int fd = RetryOnInterrupt(
        [&] { return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); });
    if (fd < 0)
        return errno;
    const char* data = bytes.data();
    size_t left = bytes.size();
    int error = 0;
    // write may take fewer bytes than asked: after 4 of 10 the loop goes on with the remaining 6.
    // An interrupted call matches neither branch and is simply repeated.
    while (left > 0 && error == 0) {
        const ssize_t put = ::write(fd, data, left);
        if (put < 0 && errno != EINTR)
            error = errno;
        else if (put > 0)
            data += put, left -= static_cast<size_t>(put);
    }
    // Synced before the caller gives the file its final name, so that a late disk error shows up
    // while the old output is still in place.
    if (error == 0 && RetryOnInterrupt([&] { return ::fsync(fd); }) != 0)
        error = errno;
    // Closed on failure as well, but an earlier error is kept as the reason.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // O_EXCL made sure that the name was created by this call, so the unlink removes our own file
    // and not one that stood there before.
    if (error != 0)
        ::unlink(path.constData());
    return error;
}

// A name beside `near` that no one else uses: ".<name>.kavro-pack-<pid>-<n>".
QString TemporaryName(const QString& directory, const QString& name) {
    // Counts on through the whole run, so two names made by one process differ. For exam.ukv and
    // process 4711 the first is ".exam.ukv.kavro-pack-4711-1".
    static unsigned counter = 0;
    return QDir(directory).filePath(QStringLiteral(".%1.kavro-pack-%2-%3").arg(name).arg(::getpid()).arg(++counter));
}

mode_t Umask() {
    // umask can be read only by setting it, so the old value is put back at once. Files created by
    // another thread in between would get no mask, so call this while no other thread creates any.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

bool RussianMessages() {
    return QLocale().language() == QLocale::Russian;
}

std::string ReadInput(const QString& path) {
    const QByteArray name = Native(path);
    // Non-blocking, so that a FIFO given by mistake cannot hang the tool before it is refused.
    const int fd = RetryOnInterrupt([&] { return ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    if (fd < 0)
        throw Failure("cannot read " + Display(path) + ": " + Reason(errno));
    // Closes the descriptor on each way out, including the exceptions thrown below.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Asks about the open descriptor and not the path, so the file examined is the one that gets
    // read even if the name changes hands.
    if (::fstat(fd, &info) != 0)
        throw Failure("cannot read " + Display(path) + ": " + Reason(errno));
    if (S_ISDIR(info.st_mode))
        throw Failure("cannot read " + Display(path) + ": " + Reason(EISDIR));
    // Devices, pipes and sockets are refused, since they may have no end to read to. Directories
    // were caught above to give a clearer reason.
    if (!S_ISREG(info.st_mode))
        throw Failure("cannot read " + Display(path) + ": not a regular file");
    std::string content;
    // Room for the whole file at once: growing by doubling would hold up to three times its size.
    if (info.st_size > 0)
        content.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Failure("cannot read " + Display(path) + ": " + Reason(errno));
        // The end is where read returns nothing. The size from fstat only sets the reserve, so a
        // file that has grown or shrunk since is read to its real end.
        if (got == 0)
            return content;
        content.append(buffer, static_cast<size_t>(got));
    }
}

std::string ReadSourceText(const QString& path) {
    const std::string raw = ReadInput(path);
    try {
        return SourceToCp1251(raw);
    } catch (const SourceEncodingError& e) {
        // Gives the line in the FILE:LINE form, so an editor can jump to the place that does not
        // convert.
        throw Failure(Display(path) + ":" + std::to_string(e.Line) + ": error: " + e.Describe(RussianMessages()));
    } catch (const KavroError& e) {
        throw Failure(Display(path) + ": " + DisplayCp1251(e.what()));
    }
}

bool SameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    // A path that does not exist yet cannot be an input, which is the usual case for an output.
    if (!first.exists() || !second.exists())
        return false;
    // Canonical paths have links and ".." resolved, so two spellings of one file compare equal.
    if (first.canonicalFilePath() == second.canonicalFilePath())
        return true;
    // Hard links have different canonical paths but are one file.
    struct stat sa {};
    struct stat sb {};
    // Inode numbers are unique only within one device, so both numbers have to agree.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void WriteOutput(const QString& output, std::string_view bytes, const std::vector<QString>& inputs) {
    for (const QString& input : inputs)
        if (SameFile(output, input))
            throw Failure("refusing to overwrite the input file " + Display(input));
    const QByteArray target = Native(output);
    struct stat info {};
    // lstat looks at the name itself: a link to a directory is not refused here and gets replaced
    // by the rename below.
    if (::lstat(target.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        throw Failure("cannot write " + Display(output) + ": " + Reason(EISDIR));
    const QFileInfo where(output);
    // The temporary file sits in the output's own directory because rename works only within one
    // file system. There it swaps the name in one step, so a reader finds either the old file or
    // the complete new one.
    const QByteArray temporary = Native(TemporaryName(where.absolutePath(), where.fileName()));
    if (const int error = WriteNewFile(temporary, bytes))
        throw Failure("cannot write " + Display(output) + ": " + Reason(error));
    // rename replaces a link at the output itself instead of writing where it points.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        // Saved first, because unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporary.constData());
        throw Failure("cannot write " + Display(output) + ": " + Reason(error));
    }
}

// A directory that does not exist yet appears in one step by renaming the finished staging
// directory. An existing one is filled name by name, after all names have been checked. The names
// are expected to be plain file names, as RunUnpack makes them.
void WriteIntoDirectory(const QString& dir, const std::vector<std::pair<QString, std::string>>& files, bool force) {
    const QDir target(dir);
    struct stat info {};
    // stat follows links, so a link to a directory is accepted as the target.
    const bool exists = ::stat(Native(dir).constData(), &info) == 0;
    if (exists && !S_ISDIR(info.st_mode))
        throw Failure("cannot write into " + Display(dir) + ": not a directory");
    if (exists) {
        for (const auto& [name, bytes] : files) {
            const QString path = target.filePath(name);
            // A failing lstat is taken as a free name. A dangling link still counts as present,
            // since the link itself is looked at.
            if (::lstat(Native(path).constData(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode))
                throw Failure("cannot write " + Display(path) + ": " + Reason(EISDIR));
            if (!force)
                throw Failure(Display(path) + " already exists (--force replaces it)");
        }
    }

    // Everything is written into a directory of its own first, so a failure leaves no partial output.
    QString staging;
    if (exists) {
        // Placed inside the target, so that the later link or rename stays on one file system.
        staging = TemporaryName(target.path(), QStringLiteral("unpack"));
    } else {
        // Placed beside the future directory, whose missing parents are created first. It can then
        // be renamed as a whole.
        const QFileInfo where(target.absolutePath());
        if (!QDir().mkpath(where.absolutePath()))
            throw Failure("cannot create the directory " + Display(where.absolutePath()));
        staging = TemporaryName(where.absolutePath(), where.fileName());
    }
    const QByteArray stagingName = Native(staging);
    if (::mkdir(stagingName.constData(), 0777) != 0)
        throw Failure("cannot write into " + Display(dir) + ": " + Reason(errno));
    std::vector<QByteArray> staged;
    // rmdir removes only an empty directory, so the files go first. Files already renamed away
    // make unlink fail, which is ignored.
    const auto cleanUp = [&] {
        for (const QByteArray& file : staged)
            ::unlink(file.constData());
        ::rmdir(stagingName.constData());
    };
    for (const auto& [name, bytes] : files) {
        const QByteArray file = Native(QDir(staging).filePath(name));
        if (const int error = WriteNewFile(file, bytes)) {
            cleanUp();
            throw Failure("cannot write " + Display(target.filePath(name)) + ": " + Reason(error));
        }
        // Added only once written, as WriteNewFile removes its own failed file. The order matches
        // files, and the loop that places them relies on staged[i] belonging to files[i].
        staged.push_back(file);
    }

    // The new directory gets the usual rights before it takes its final name: with a umask of 022,
    // 0777 becomes 0755.
    if (!exists) {
        ::chmod(stagingName.constData(), 0777 & ~Umask());
        if (::rename(stagingName.constData(), Native(dir).constData()) != 0) {
            const int error = errno;
            cleanUp();
            throw Failure("cannot write into " + Display(dir) + ": " + Reason(error));
        }
        return;
    }
    // Into an existing directory file by file: link refuses a name that appeared meanwhile, rename
    // (with --force) replaces it; neither follows a link at the name.
    std::vector<QByteArray> placed;
    for (size_t i = 0; i < files.size(); ++i) {
        const QByteArray to = Native(target.filePath(files[i].first));
        const int result =
            force ? ::rename(staged[i].constData(), to.constData()) : ::link(staged[i].constData(), to.constData());
        if (result != 0) {
            const int error = errno;
            // Without --force the names placed so far were new, so they can be taken back and the
            // directory is as before. With --force the replaced files are gone, and removing their
            // successors would only lose more.
            if (!force)
                for (const QByteArray& done : placed)
                    ::unlink(done.constData());
            cleanUp();
            throw Failure("cannot write " + Display(target.filePath(files[i].first)) + ": " + Reason(error));
        }
        placed.push_back(to);
    }
    // After linking, the staged names are second names of the placed files and are removed here.
    // After renaming, only the empty staging directory is left.
    cleanUp();
}

// The role must be spelled exactly in lower case; other spellings are a usage error that lists the
// choices.
KeyRole ParseKeyRole(const QString& name) {
    if (name == QLatin1String("exam"))
        return KeyRole::Exam;
    if (name == QLatin1String("manager"))
        return KeyRole::Manager;
    if (name == QLatin1String("register"))
        return KeyRole::Register;
    if (name == QLatin1String("report"))
        return KeyRole::Report;
    throw UsageError("unknown key role " + Display(name) + " (exam, manager, register or report)");
}

std::string KeyOf(KeyRole role) {
    switch (role) {
    case KeyRole::Exam:
        return ExamFileKey();
    case KeyRole::Manager:
        return ManagerFileKey();
    case KeyRole::Register:
        return RegisterFileKey();
    case KeyRole::Report:
        return ReportFileKey();
    }
    // A value that matches no case gets the exam key.
    return ExamFileKey();
}

// Call it before anything draws from ProgramRandom, or the first numbers come from the earlier
// seed. The seed is a single value of the system's random device, so runs differ.
void SeedRandom() {
    std::random_device device;
    ProgramRandom().Seed(device());
}

} // namespace kavro::pack
