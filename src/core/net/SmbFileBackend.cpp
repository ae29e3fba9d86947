#include "net/SmbFileBackend.h"

#include "net/SmbClientLibrary.h"
#include "texts/Cp1251.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace kavro {

namespace {

// A file server on the lab's network answers within this; libsmbclient's own 20 s would hold the window.
constexpr int ServerTimeoutMs = 5000;
// After a server did not answer at all, opens fail at once for this long instead of waiting for it again,
// so that a retry loop on a vanished server ends within its policy.
constexpr int UnreachableMemoMs = 3000;
// Reads ask for this much at a time; libsmbclient pipelines the requests of one call.
constexpr std::size_t ReadChunk = 8u << 20;

struct Credentials {
    std::string Workgroup; // UTF-8, empty for the context's default
    std::string User;      // UTF-8, empty for the current user
    std::string Password;  // UTF-8
};

void Wipe(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

void Wipe(Credentials& credentials) {
    Wipe(credentials.Workgroup);
    Wipe(credentials.User);
    Wipe(credentials.Password);
}

// "DOMAIN\user" names the user of a domain; the text is Windows-1251 as it comes from the exam.
Credentials MakeCredentials(const std::string& user, const std::string& password) {
    Credentials made;
    const QString name = FromCp1251(user);
    const qsizetype slash = name.indexOf(QLatin1Char('\\'));
    if (slash > 0) {
        made.Workgroup = name.left(slash).toStdString();
        made.User = name.mid(slash + 1).toStdString();
    } else {
        made.User = name.toStdString();
    }
    QByteArray secret = FromCp1251(password).toUtf8();
    made.Password.assign(secret.constData(), static_cast<std::size_t>(secret.size()));
    secret.fill('\0');
    return made;
}

QStringList Names(const QString& uncPath) {
    QString rest = uncPath.mid(2);
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

void CopyInto(char* buffer, int length, const std::string& text) {
    if (length <= 0)
        return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(length - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// A failure that came only after libsmbclient's timeout ran out (it reports most of them as EINVAL or
// EIO), or one that says the server cannot be reached.
bool ServerSilent(int error, qint64 waitedMs) {
    return waitedMs >= ServerTimeoutMs * 9 / 10 || error == ETIMEDOUT || error == EHOSTUNREACH ||
           error == ENETUNREACH || error == EHOSTDOWN;
}

} // namespace

QString ShareKey(const QString& uncPath) {
    if (!IsUncPath(uncPath))
        return {};
    const QStringList names = Names(uncPath);
    if (names.size() < 2)
        return {};
    return (names[0] + QLatin1Char('\\') + names[1]).toLower();
}

QString ShareRoot(const QString& uncPath) {
    if (ShareKey(uncPath).isEmpty())
        return {};
    const QStringList names = Names(uncPath);
    return QStringLiteral("\\\\") + names[0] + QLatin1Char('\\') + names[1];
}

QByteArray SmbUrl(const QString& uncPath) {
    if (ShareKey(uncPath).isEmpty())
        return {};
    const QStringList names = Names(uncPath);
    QByteArray url = "smb://" + names[0].toUtf8();
    for (qsizetype i = 1; i < names.size(); ++i)
        url += '/' + names[i].toUtf8().toPercentEncoding();
    return url;
}

struct SmbFileBackend::Session {
    QString library;
    const SmbClientApi* api = nullptr; // loaded with the first context
    bool loadFailed = false;
    SMBCCTX* context = nullptr;
    std::uint16_t port = 0;
    std::map<QString, Credentials> kept; // by ShareKey
    // While a share is checked, its candidate credentials answer instead of the kept ones.
    QString checking;
    Credentials candidate;
    std::map<QString, QElapsedTimer> silent;               // servers that did not answer, by name
    std::vector<std::pair<QString, SMBCFILE*>> owedCloses; // by server, let go while it was silent
    QElapsedTimer operation;                               // since the start of the backend's current call

    ~Session() {
        if (context) {
            Forget(context);
            api->smbc_free_context(context, 1);
        }
        for (auto& entry : kept)
            Wipe(entry.second);
        Wipe(candidate);
    }

    // The authentication callback finds its session by context: its user data can only be read through
    // the library, and the callback is not told which one loaded it. Never destroyed, because sessions
    // that live in static objects end at exit after it.
    static std::mutex& ContextsLock() {
        static auto* lock = new std::mutex;
        return *lock;
    }
    static std::map<SMBCCTX*, Session*>& Contexts() {
        static auto* contexts = new std::map<SMBCCTX*, Session*>;
        return *contexts;
    }
    static void Forget(SMBCCTX* made) {
        const std::lock_guard guard(ContextsLock());
        Contexts().erase(made);
    }

    // The credentials that answer for the share `key` now; null when none were given for it.
    const Credentials* GivenFor(const QString& key) const {
        const Credentials* found = nullptr;
        if (!checking.isEmpty() && key == checking) {
            found = &candidate;
        } else if (auto it = kept.find(key); it != kept.end()) {
            found = &it->second;
        }
        return found && (!found->User.empty() || !found->Password.empty()) ? found : nullptr;
    }

    static void Authenticate(SMBCCTX* context, const char* server, const char* share, char* workgroup,
                             int workgroupLength, char* user, int userLength, char* password, int passwordLength) {
        Session* self = nullptr;
        {
            const std::lock_guard guard(ContextsLock());
            if (auto it = Contexts().find(context); it != Contexts().end())
                self = it->second;
        }
        if (!self)
            return;
        const QString key = (QString::fromUtf8(server) + QLatin1Char('\\') + QString::fromUtf8(share)).toLower();
        const Credentials* found = self->GivenFor(key);
        // Without credentials of its own the share gets what the workstation has: libsmbclient's defaults,
        // already in the buffers (its configuration, the current user), a Kerberos ticket when there is one.
        if (!found)
            return;
        if (found->User.empty()) {
            CopyInto(password, passwordLength, found->Password);
            return;
        }
        if (!found->Workgroup.empty())
            CopyInto(workgroup, workgroupLength, found->Workgroup);
        CopyInto(user, userLength, found->User);
        CopyInto(password, passwordLength, found->Password);
    }

    SMBCCTX* Context() {
        if (context)
            return context;
        if (loadFailed)
            return nullptr;
        if (!api) {
            QString error;
            api = LoadSmbClient(library, &error);
            if (!api) {
                loadFailed = true;
                errno = ELIBACC;
                qWarning("Network shares are unavailable: %s", qPrintable(error));
                return nullptr;
            }
        }
        SMBCCTX* made = api->smbc_new_context();
        if (!made)
            return nullptr;
        api->smbc_setDebug(made, 0);
        api->smbc_setOptionDebugToStderr(made, 1);
        // Bounds every request of a call, the connection's negotiation and session setup included.
        api->smbc_setTimeout(made, ServerTimeoutMs);
        api->smbc_setPort(made, port);
        api->smbc_setFunctionAuthDataWithContext(made, &Session::Authenticate);
        {
            const std::lock_guard guard(ContextsLock());
            Contexts()[made] = this;
        }
        if (!api->smbc_init_context(made)) {
            Forget(made);
            api->smbc_free_context(made, 0);
            return nullptr;
        }
        context = made;
        return context;
    }

    // The context, set up for a call on the share `key`. Given credentials are used alone: a refused
    // password must not turn into a guest session that seems to work. A share without any gets what the
    // workstation has and, when the server refuses that, an anonymous session (which the server maps to
    // its guest account where it allows one).
    SMBCCTX* ContextForShare(const QString& key) {
        SMBCCTX* made = Context();
        if (!made)
            return nullptr;
        const bool given = GivenFor(key) != nullptr;
        api->smbc_setOptionNoAutoAnonymousLogin(made, given);
        api->smbc_setOptionUseKerberos(made, !given);
        api->smbc_setOptionFallbackAfterKerberos(made, !given);
        return made;
    }

    static QString Server(const QString& uncPath) {
        const QStringList names = Names(uncPath);
        return names.isEmpty() ? QString() : names[0].toLower();
    }

    // True while `server` is known not to answer: calls fail at once instead of waiting for it again.
    bool Silent(const QString& server) {
        const auto it = silent.find(server);
        if (it == silent.end())
            return false;
        if (it->second.elapsed() < UnreachableMemoMs)
            return true;
        silent.erase(it);
        return false;
    }

    // The context for an operation on `path`, or null while its server is known to be silent.
    SMBCCTX* ContextFor(const QString& path) {
        operation.start();
        if (Silent(Server(path))) {
            errno = ETIMEDOUT;
            return nullptr;
        }
        return ContextForShare(ShareKey(path));
    }

    // After a call on `path` that the server answered: the files let go while it was silent are closed
    // now, since it holds them (and their sharing modes) until then.
    void Answered(const QString& path) { AnsweredBy(Server(path)); }
    void AnsweredBy(const QString& server) {
        for (auto it = owedCloses.begin(); it != owedCloses.end();) {
            if (it->first != server) {
                ++it;
                continue;
            }
            SMBCFILE* file = it->second;
            it = owedCloses.erase(it);
            Close(server, file);
        }
    }

    // After a failed call of the operation that ContextFor began.
    void Failed(const QString& path) { FailedOn(Server(path), operation.elapsed()); }
    void FailedOn(const QString& server, qint64 waitedMs) {
        const int error = errno;
        if (ServerSilent(error, waitedMs)) {
            // A request that timed out may still be carried out when the server wakes up (an open that
            // then holds its file): its connection goes, and the server lets go of what it did there.
            PurgeIdleSessions();
            // Counted from now: letting go of the connection may itself wait for the server's timeout, and
            // the calls that follow must not wait for it once more.
            silent[server].start();
        } else {
            AnsweredBy(server); // a refusal is an answer too: a file it still holds may be the cause
        }
        errno = error;
    }

    // Closes `file` of `server` now, or once the server answers again.
    void Close(const QString& server, SMBCFILE* file) {
        if (Silent(server)) {
            owedCloses.emplace_back(server, file);
            return;
        }
        QElapsedTimer clock;
        clock.start();
        if (api->smbc_getFunctionClose(context)(context, file) != 0)
            FailedOn(server, clock.elapsed());
    }

    void PurgeIdleSessions() {
        if (context)
            api->smbc_getFunctionPurgeCachedServers(context)(context);
    }
};

namespace {

// Each call on an open file fails at once while its server is known to be silent, and one that the
// server leaves unanswered (libsmbclient's timeout) makes it so.
class SmbFile final : public SharedFile {
public:
    SmbFile(std::shared_ptr<SmbFileBackend::Session> session, const QString& path, SMBCFILE* file)
        : session(std::move(session)), server(SmbFileBackend::Session::Server(path)), file(file) {}
    ~SmbFile() override { session->Close(server, file); }

    std::optional<std::string> ReadAll() override {
        const std::int64_t size = Size();
        if (size < 0 || !Seek(0))
            return std::nullopt;
        std::string content;
        content.reserve(static_cast<std::size_t>(size));
        return ReadRest(content);
    }

    std::optional<std::string> ReadTail(std::size_t count) override {
        const std::int64_t size = Size();
        if (size < 0)
            return std::nullopt;
        const std::size_t length = std::min(count, static_cast<std::size_t>(size));
        if (!Seek(size - static_cast<std::int64_t>(length)))
            return std::nullopt;
        std::string tail;
        tail.reserve(length);
        return ReadRest(tail);
    }

    bool WriteAll(std::string_view bytes) override {
        // Writing first and cutting the tail afterwards never leaves the file empty in between.
        if (!Seek(0) || !Write(bytes) || Hung())
            return false;
        return Answered(
            [&] { return Api().smbc_getFunctionFtruncate(Ctx())(Ctx(), file, static_cast<off_t>(bytes.size())); });
    }

    bool Append(std::string_view bytes) override {
        // libsmbclient refuses O_APPEND: the end is asked of the server under the lock of the open.
        if (Hung())
            return false;
        return Answered([&] { return Api().smbc_getFunctionLseek(Ctx())(Ctx(), file, 0, SEEK_END); }) && Write(bytes);
    }

    std::int64_t Size() override {
        struct stat info {};
        if (Hung() || !Answered([&] { return Api().smbc_getFunctionFstat(Ctx())(Ctx(), file, &info); }))
            return -1;
        return info.st_size;
    }

    // The server acknowledges every write before libsmbclient returns; it keeps the data from then on.
    bool Sync() override { return true; }

private:
    SMBCCTX* Ctx() const { return session->context; }
    const SmbClientApi& Api() const { return *session->api; }

    bool Hung() {
        if (!session->Silent(server))
            return false;
        errno = ETIMEDOUT;
        return true;
    }
    // Makes one call to the server: true when it succeeded; a failed one may have found the server silent.
    template <typename Call> bool Answered(Call call, std::int64_t* result = nullptr) {
        QElapsedTimer clock;
        clock.start();
        const std::int64_t answer = call();
        if (result)
            *result = answer;
        if (answer >= 0)
            return true;
        session->FailedOn(server, clock.elapsed());
        return false;
    }

    // Moves the local offset only: no request goes to the server.
    bool Seek(std::int64_t offset) {
        return Api().smbc_getFunctionLseek(Ctx())(Ctx(), file, static_cast<off_t>(offset), SEEK_SET) == offset;
    }

    std::optional<std::string> ReadRest(std::string& content) {
        std::string buffer(ReadChunk, '\0');
        for (;;) {
            if (Hung())
                return std::nullopt;
            std::int64_t got = 0;
            if (!Answered([&] { return Api().smbc_getFunctionRead(Ctx())(Ctx(), file, buffer.data(), buffer.size()); },
                          &got))
                return std::nullopt;
            if (got == 0)
                return std::move(content);
            content.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }

    bool Write(std::string_view bytes) {
        while (!bytes.empty()) {
            if (Hung())
                return false;
            std::int64_t put = 0;
            if (!Answered([&] { return Api().smbc_getFunctionWrite(Ctx())(Ctx(), file, bytes.data(), bytes.size()); },
                          &put) ||
                put == 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
        return true;
    }

    std::shared_ptr<SmbFileBackend::Session> session;
    QString server;
    SMBCFILE* file;
};

smbc_share_mode ShareModeOf(FileShare share) {
    switch (share) {
    case FileShare::None:
        return SMBC_SHAREMODE_DENY_ALL;
    case FileShare::Read:
        return SMBC_SHAREMODE_DENY_WRITE;
    case FileShare::ReadWrite:
        break;
    }
    return SMBC_SHAREMODE_DENY_NONE;
}

} // namespace

SmbFileBackend::SmbFileBackend(const QString& library) : session(std::make_shared<Session>()) {
    session->library = library;
}

SmbFileBackend::~SmbFileBackend() = default;

bool SmbFileBackend::Handles(const QString& path) const {
    return IsUncPath(path);
}

std::unique_ptr<SharedFile> SmbFileBackend::Open(const QString& path, OpenMode mode, FileDisposition disposition) {
    const QByteArray url = SmbUrl(path);
    SMBCCTX* context = url.isEmpty() ? nullptr : session->ContextFor(path);
    if (!context)
        return nullptr;
    // Writing asks for reading too: the server answers size and attributes only to a handle that may read.
    // Within the sharing modes the system uses, the extra access never changes who may open the file.
    int flags = mode.Access == FileAccess::Read ? O_RDONLY : O_RDWR;
    switch (disposition) {
    case FileDisposition::OpenExisting:
        break;
    case FileDisposition::OpenAlways:
        flags |= O_CREAT;
        break;
    case FileDisposition::CreateAlways: // the server empties the file only once the sharing check passed
        flags |= O_CREAT | O_TRUNC;
        break;
    case FileDisposition::CreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    }
    session->api->smbc_setOptionOpenShareMode(context, ShareModeOf(mode.Share));
    SMBCFILE* file = session->api->smbc_getFunctionOpen(context)(context, url.constData(), flags, 0666);
    if (!file) {
        session->Failed(path);
        return nullptr;
    }
    session->Answered(path);
    auto opened = std::make_unique<SmbFile>(session, path, file);
    // A directory opens like a file on some servers; the interface serves files only.
    struct stat info {};
    if (session->api->smbc_getFunctionFstat(context)(context, file, &info) != 0 || S_ISDIR(info.st_mode))
        return nullptr;
    return opened;
}

bool SmbFileBackend::Exists(const QString& path) {
    const QByteArray url = SmbUrl(path);
    SMBCCTX* context = url.isEmpty() ? nullptr : session->ContextFor(path);
    struct stat info {};
    if (!context || session->api->smbc_getFunctionStat(context)(context, url.constData(), &info) != 0) {
        if (context)
            session->Failed(path);
        return false;
    }
    session->Answered(path);
    return !S_ISDIR(info.st_mode);
}

std::int64_t SmbFileBackend::SizeOf(const QString& path) {
    const QByteArray url = SmbUrl(path);
    SMBCCTX* context = url.isEmpty() ? nullptr : session->ContextFor(path);
    struct stat info {};
    if (!context)
        return -1;
    if (session->api->smbc_getFunctionStat(context)(context, url.constData(), &info) != 0) {
        session->Failed(path);
        return -1;
    }
    return S_ISDIR(info.st_mode) ? -1 : info.st_size;
}

bool SmbFileBackend::MakeDirectories(const QString& path) {
    const QStringList names = Names(path);
    SMBCCTX* context = SmbUrl(path).isEmpty() ? nullptr : session->ContextFor(path);
    if (!context)
        return false;
    QString partial = QStringLiteral("\\\\") + names[0] + QLatin1Char('\\') + names[1];
    for (qsizetype i = 2; i < names.size(); ++i) {
        partial += QLatin1Char('\\') + names[i];
        // An existing directory refuses mkdir; the stat below decides. A silent server ends it here.
        if (session->api->smbc_getFunctionMkdir(context)(context, SmbUrl(partial).constData(), 0755) != 0 &&
            ServerSilent(errno, session->operation.elapsed())) {
            session->Failed(path);
            return false;
        }
    }
    struct stat info {};
    return session->api->smbc_getFunctionStat(context)(context, SmbUrl(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

bool SmbFileBackend::Remove(const QString& path) {
    const QByteArray url = SmbUrl(path);
    SMBCCTX* context = url.isEmpty() ? nullptr : session->ContextFor(path);
    if (!context)
        return false;
    struct stat info {};
    if (session->api->smbc_getFunctionStat(context)(context, url.constData(), &info) != 0) {
        session->Failed(path);
        return errno == ENOENT;
    }
    if (S_ISDIR(info.st_mode))
        return false;
    if ((info.st_mode & S_IWUSR) == 0)
        session->api->smbc_getFunctionChmod(context)(context, url.constData(), 0666);
    return session->api->smbc_getFunctionUnlink(context)(context, url.constData()) == 0 || errno == ENOENT;
}

bool SmbFileBackend::RenameNoReplace(const QString& from, const QString& to) {
    // libsmbclient has no rename that refuses an existing target (it deletes the target and tries
    // again), so the name is looked at first. New files that must never replace another's (report files)
    // are created in place instead (CanRenameOpenFile).
    if (Exists(to))
        return false;
    return Rename(from, to);
}

std::vector<QString> SmbFileBackend::ListFiles(const QString& dir) {
    std::vector<QString> names;
    const QByteArray url = SmbUrl(dir);
    SMBCCTX* context = url.isEmpty() ? nullptr : session->ContextFor(dir);
    if (!context)
        return names;
    SMBCFILE* listing = session->api->smbc_getFunctionOpendir(context)(context, url.constData());
    if (!listing) {
        session->Failed(dir);
        return names;
    }
    session->Answered(dir);
    while (const smbc_dirent* entry = session->api->smbc_getFunctionReaddir(context)(context, listing)) {
        if (entry->smbc_type == SMBC_FILE) {
            // `name` is declared as char[1] and holds more: read it as the C string it is.
            const char* name = entry->name;
            names.push_back(QString::fromUtf8(name));
        }
    }
    session->api->smbc_getFunctionClosedir(context)(context, listing);
    return names;
}

bool SmbFileBackend::Rename(const QString& from, const QString& to) {
    const QByteArray source = SmbUrl(from);
    const QByteArray target = SmbUrl(to);
    SMBCCTX* context = source.isEmpty() || target.isEmpty() ? nullptr : session->ContextFor(from);
    if (!context)
        return false;
    if (session->api->smbc_getFunctionRename(context)(context, source.constData(), context, target.constData()) != 0) {
        session->Failed(from);
        return false;
    }
    return true;
}

bool SmbFileBackend::Unreachable(const QString& path) {
    return session->Silent(Session::Server(path));
}

void SmbFileBackend::SetPort(std::uint16_t port) {
    session->port = port;
    if (session->context)
        session->api->smbc_setPort(session->context, port);
}

int SmbFileBackend::CheckShare(const QString& uncPath, const std::string& user, const std::string& password) {
    const QString key = ShareKey(uncPath);
    if (key.isEmpty())
        return ENOENT;
    session->operation.start();
    if (session->Silent(Session::Server(uncPath)))
        return ETIMEDOUT;
    // A session that is still open would answer with the credentials it was made with.
    session->PurgeIdleSessions();
    session->checking = key;
    session->candidate = MakeCredentials(user, password);
    SMBCCTX* context = session->ContextForShare(key);
    if (!context) {
        const int error = errno != 0 ? errno : ENOMEM;
        session->checking.clear();
        Wipe(session->candidate);
        return error;
    }
    const QByteArray root = SmbUrl(ShareRoot(uncPath));
    int answer = 0;
    if (SMBCFILE* listing = session->api->smbc_getFunctionOpendir(context)(context, root.constData())) {
        session->api->smbc_getFunctionClosedir(context)(context, listing);
    } else {
        answer = errno != 0 ? errno : EIO;
        session->FailedOn(Session::Server(uncPath), session->operation.elapsed());
    }
    session->checking.clear();
    Wipe(session->candidate);
    if (answer != 0)
        session->PurgeIdleSessions();
    return answer;
}

void SmbFileBackend::KeepCredentials(const QString& uncPath, const std::string& user, const std::string& password) {
    const QString key = ShareKey(uncPath);
    if (key.isEmpty())
        return;
    auto& kept = session->kept[key];
    Wipe(kept);
    kept = MakeCredentials(user, password);
}

void SmbFileBackend::ForgetCredentials(const QString& uncPath) {
    const auto it = session->kept.find(ShareKey(uncPath));
    if (it != session->kept.end()) {
        Wipe(it->second);
        session->kept.erase(it);
    }
    session->PurgeIdleSessions();
}

bool SmbFileBackend::HasCredentials(const QString& uncPath) const {
    return session->kept.count(ShareKey(uncPath)) != 0;
}

bool SmbFileBackend::DirectoryReachable(const QString& uncPath) {
    const QByteArray url = SmbUrl(uncPath);
    SMBCCTX* context = url.isEmpty() ? nullptr : session->ContextFor(uncPath);
    struct stat info {};
    if (!context || session->api->smbc_getFunctionStat(context)(context, url.constData(), &info) != 0) {
        if (context)
            session->Failed(uncPath);
        return false;
    }
    session->Answered(uncPath);
    return S_ISDIR(info.st_mode);
}

std::optional<std::int64_t> SmbFileBackend::ModifiedTime(const QString& uncPath) {
    const QByteArray url = SmbUrl(uncPath);
    SMBCCTX* context = url.isEmpty() ? nullptr : session->ContextFor(uncPath);
    struct stat info {};
    if (!context || session->api->smbc_getFunctionStat(context)(context, url.constData(), &info) != 0) {
        if (context)
            session->Failed(uncPath);
        return std::nullopt;
    }
    session->Answered(uncPath);
    return static_cast<std::int64_t>(info.st_mtime);
}

std::optional<std::int64_t> SmbFileBackend::FreeBytes(const QString& uncPath) {
    QByteArray url = SmbUrl(uncPath);
    SMBCCTX* context = url.isEmpty() ? nullptr : session->ContextFor(uncPath);
    struct statvfs info {};
    if (!context || session->api->smbc_getFunctionStatVFS(context)(context, url.data(), &info) != 0) {
        if (context)
            session->Failed(uncPath);
        return std::nullopt;
    }
    session->Answered(uncPath);
    return static_cast<std::int64_t>(info.f_bavail) *
           static_cast<std::int64_t>(info.f_frsize ? info.f_frsize : info.f_bsize);
}

SmbFileBackend& ShareBackend() {
    static const std::shared_ptr<SmbFileBackend> backend = [] {
        auto made = std::make_shared<SmbFileBackend>();
        RegisterFileBackend(made);
        return made;
    }();
    return *backend;
}

} // namespace kavro
