#include "net/SmbFileBackend.h"

#include "net/SmbClientLibrary.h"
#include "texts/Cp1251.h"
#include "util/TimingTrace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace kavro {

namespace {

// A file server on the lab's network answers within this; libsmbclient's own 20 s would hold the window.
constexpr int DefaultServerTimeoutMs = 5000;
// After a server did not answer at all, opens fail at once for this share of the timeout (3 s of 5 s)
// instead of waiting for it again, so that a retry loop on a vanished server ends within its policy.
std::chrono::milliseconds UnreachableMemo(int timeoutMs) {
    return std::chrono::milliseconds(timeoutMs * 3 / 5);
}
// Reads ask for this much at a time; libsmbclient pipelines the requests of one call.
constexpr std::size_t ReadChunk = 8u << 20;
// The smallest most a server may answer one read request with (SMB 2's least maximum read size).
constexpr std::size_t MinimumReadPiece = 64u << 10;

using SteadyTime = std::chrono::steady_clock::time_point;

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

bool SameCredentials(const Credentials& a, const Credentials& b) {
    return a.Workgroup == b.Workgroup && a.User == b.User && a.Password == b.Password;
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
bool ServerSilent(int error, qint64 waitedMs, int timeoutMs) {
    return waitedMs >= timeoutMs * 9 / 10 || error == ETIMEDOUT || error == EHOSTUNREACH || error == ENETUNREACH ||
           error == EHOSTDOWN;
}

// The connection was closed under the call (libsmbclient reports NT_STATUS_CONNECTION_DISCONNECTED and
// its kin so).
bool ConnectionLost(int error) {
    return error == ECONNABORTED || error == ECONNRESET || error == EPIPE || error == ENOTCONN;
}

// The addresses of `host`, as text of /proc/net/tcp's form is compared: IPv4 and IPv6 in network order.
std::vector<QByteArray> AddressesOf(const QString& host) {
    std::vector<QByteArray> found;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &list) != 0)
        return found;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            found.emplace_back(reinterpret_cast<const char*>(&v4->sin_addr), 4);
            // An IPv4 peer of an IPv6 socket shows as ::ffff:a.b.c.d.
            QByteArray mapped(10, '\0');
            mapped += QByteArray(2, '\xff');
            mapped += found.back();
            found.push_back(mapped);
        } else if (a->ai_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            found.emplace_back(reinterpret_cast<const char*>(&v6->sin6_addr), 16);
        }
    }
    freeaddrinfo(list);
    return found;
}

// The socket inodes of this process's connections to one of `addresses` on one of `ports`, from
// /proc/self/net/tcp and tcp6.
std::set<QByteArray> ConnectionInodes(const std::vector<QByteArray>& addresses,
                                      const std::vector<std::uint16_t>& ports) {
    std::set<QByteArray> inodes;
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the heading
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 10)
                continue;
            const QList<QByteArray> remote = fields[2].split(':');
            if (remote.size() != 2)
                continue;
            // Each 32-bit word of the address is printed as the value its bytes, in network order, make on
            // this machine: read back as such, its bytes in memory are the address again.
            QByteArray address;
            for (qsizetype i = 0; i + 8 <= remote[0].size(); i += 8) {
                const std::uint32_t word = remote[0].mid(i, 8).toUInt(nullptr, 16);
                address.append(reinterpret_cast<const char*>(&word), 4);
            }
            const std::uint16_t port = static_cast<std::uint16_t>(remote[1].toUInt(nullptr, 16));
            if (std::find(addresses.begin(), addresses.end(), address) != addresses.end() &&
                std::find(ports.begin(), ports.end(), port) != ports.end())
                inodes.insert(fields[9]);
        }
    }
    return inodes;
}

// Shuts down this process's connections to `host`. A server that did not answer may still carry out what
// it was sent once it wakes up (an open that then holds its file against every other workstation) and
// keep it for as long as the connection stands; it lets go of all of it once it sees the connection
// closed. libsmbclient gives no way to close one of its connections, so its socket is found by the
// kernel's table; the library finds it closed at its next request.
void DropConnectionsTo(const QString& host, std::uint16_t port) {
    const std::vector<QByteArray> addresses = AddressesOf(host);
    if (addresses.empty())
        return;
    const std::vector<std::uint16_t> ports =
        port != 0 ? std::vector<std::uint16_t>{port} : std::vector<std::uint16_t>{445, 139};
    const std::set<QByteArray> inodes = ConnectionInodes(addresses, ports);
    if (inodes.empty())
        return;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray target = QFile::symLinkTarget(fds.filePath(name)).toUtf8();
        // "socket:[inode]", which symLinkTarget gives as a path in the directory.
        const qsizetype open = target.lastIndexOf("socket:[");
        if (open < 0 || !target.endsWith(']'))
            continue;
        if (inodes.count(target.mid(open + 8, target.size() - open - 9)))
            ::shutdown(name.toInt(), SHUT_RDWR);
    }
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
    int timeoutMs = DefaultServerTimeoutMs;
    std::map<QString, Credentials> kept; // by ShareKey
    // The credentials each share's open session was checked with, until sessions are ended: checking the
    // share again with the same ones needs no new session, nor a word with the server.
    std::map<QString, Credentials> sessions;
    // While a share is checked, its candidate credentials answer instead of the kept ones.
    QString checking;
    Credentials candidate;
    std::map<QString, SteadyTime> silent;                  // until when servers that did not answer stay silent
    std::set<QString> unanswered;                          // servers whose last call timed out, until one answers
    std::vector<std::pair<QString, SMBCFILE*>> owedCloses; // by server, let go while it was silent
    bool purgeOwed = false;                                // idle sessions are to end before the next call
    // Letting go of the connection of a server that did not answer waits for libsmbclient's timeout once
    // more (the server is told that the client leaves): a thread of its own does it, and the calls on that
    // server fail at once meanwhile instead of waiting for it.
    std::thread releaser;
    std::atomic<bool> releasing{false};
    SteadyTime releaseEnded;                  // written by the release thread before `releasing` goes false
    std::vector<QString> releasedFor;         // the servers whose silence started the release
    smbc_check_server_fn fullCheck = nullptr; // libsmbclient's own check of a kept connection
    bool verifying = false;                   // while true, kept connections get that check

    ~Session() {
        EndRelease();
        if (context) {
            Forget(context);
            if (unanswered.empty()) {
                const std::lock_guard guard(SmbClientLock());
                api->smbc_free_context(context, 1);
            } else {
                Abandon(context);
            }
        }
        for (auto& entry : kept)
            Wipe(entry.second);
        ForgetSessions();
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
    // Freeing a context closes its files and connections, and each of those waits for a server that does
    // not answer. Such a context is kept, unused, until the process ends: that closes its connections at
    // once, and the server lets go of their files when it sees them closed.
    static void Abandon(SMBCCTX* unused) {
        static auto* abandoned = new std::vector<SMBCCTX*>;
        const std::lock_guard guard(ContextsLock());
        abandoned->push_back(unused);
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

    // libsmbclient checks a kept connection before each use, and when its last echo is older than the
    // timeout it asks the server for one: on a server that does not answer, that echo, telling the
    // server that the connection goes and negotiating a new one each wait for the timeout, three times
    // in one call. A kept connection is used as it is instead: the request itself then finds a silent
    // server within one timeout, and a closed connection at once (Request).
    static int CheckServer(SMBCCTX* context, SMBCSRV* server) {
        Session* self = nullptr;
        {
            const std::lock_guard guard(ContextsLock());
            if (auto it = Contexts().find(context); it != Contexts().end())
                self = it->second;
        }
        return self && self->verifying ? self->fullCheck(context, server) : 0;
    }

    // Calls into libsmbclient under its lock, once a release of this session has ended; the sessions owed
    // a purge end first.
    template <typename Call> auto Locked(Call call) {
        EndRelease();
        const std::lock_guard guard(SmbClientLock());
        if (purgeOwed && context) {
            purgeOwed = false;
            ForgetSessions();
            api->smbc_getFunctionPurgeCachedServers(context)(context);
        }
        return call();
    }

    // One call to `server`: it fails at once (ETIMEDOUT) while the server is known to be silent. `call`
    // answers whether it succeeded; a failure after libsmbclient's timeout makes the server silent.
    template <typename Call> bool Ask(const QString& server, Call call) {
        if (Silent(server)) {
            errno = ETIMEDOUT;
            return false;
        }
        qint64 waitedMs = 0;
        const bool succeeded = Attempt(call, waitedMs);
        Settle(server, succeeded, waitedMs);
        return succeeded;
    }

    // A call that finds its connection by the path it names (not by an open file), as Ask. A kept
    // connection that the server closed (a restart, idle sessions ended), or that late answers to requests
    // given up on have spoiled, fails at once: libsmbclient's own check then finds it closed without
    // asking the server, and the call is made once more on a new one.
    template <typename Call> bool Request(const QString& server, Call call) {
        if (Silent(server)) {
            errno = ETIMEDOUT;
            return false;
        }
        qint64 waitedMs = 0;
        bool succeeded = Attempt(call, waitedMs);
        if (!succeeded && !ServerSilent(errno, waitedMs, timeoutMs) &&
            (ConnectionLost(errno) || unanswered.count(server))) {
            // The new connection is made with the credentials kept now, which need not be those a
            // session was checked with.
            ForgetSessionsOf(server);
            verifying = true;
            succeeded = Attempt(call, waitedMs);
            verifying = false;
        }
        Settle(server, succeeded, waitedMs);
        return succeeded;
    }

    template <typename Call> bool Attempt(Call& call, qint64& waitedMs) {
        return Locked([&] {
            QElapsedTimer clock;
            clock.start();
            CountServerRequest();
            errno = 0;
            const bool done = call();
            const int error = errno;
            waitedMs = clock.elapsed();
            errno = error;
            return done;
        });
    }
    void Settle(const QString& server, bool succeeded, qint64 waitedMs) {
        if (succeeded)
            AnsweredBy(server);
        else
            FailedOn(server, waitedMs);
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
        context = Locked([this]() -> SMBCCTX* {
            SMBCCTX* made = api->smbc_new_context();
            if (!made)
                return nullptr;
            api->smbc_setDebug(made, 0);
            api->smbc_setOptionDebugToStderr(made, 1);
            // Bounds every request of a call, the connection's negotiation and session setup included.
            api->smbc_setTimeout(made, timeoutMs);
            api->smbc_setPort(made, port);
            api->smbc_setFunctionAuthDataWithContext(made, &Session::Authenticate);
            fullCheck = api->smbc_getFunctionCheckServer(made);
            api->smbc_setFunctionCheckServer(made, &Session::CheckServer);
            {
                const std::lock_guard guard(ContextsLock());
                Contexts()[made] = this;
            }
            if (!api->smbc_init_context(made)) {
                Forget(made);
                api->smbc_free_context(made, 0);
                return nullptr;
            }
            return made;
        });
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
        Locked([&] {
            api->smbc_setOptionNoAutoAnonymousLogin(made, given);
            api->smbc_setOptionUseKerberos(made, !given);
            api->smbc_setOptionFallbackAfterKerberos(made, !given);
            return 0;
        });
        return made;
    }

    static QString Server(const QString& uncPath) {
        const QStringList names = Names(uncPath);
        return names.isEmpty() ? QString() : names[0].toLower();
    }

    // True while the release thread works. A finished one is joined, and the servers it let go of stay
    // silent from then on for the usual while: the calls that follow must not wait for them once more.
    bool ReleaseRunning() {
        if (releaser.joinable() && !releasing.load(std::memory_order_acquire))
            EndRelease();
        return releaser.joinable();
    }
    // Waits for the release thread (at most the rest of one timeout per connection it lets go of).
    void EndRelease() {
        if (!releaser.joinable())
            return;
        releaser.join();
        for (const QString& server : releasedFor)
            silent[server] = releaseEnded + UnreachableMemo(timeoutMs);
        releasedFor.clear();
    }

    // True while `server` is known not to answer: calls fail at once instead of waiting for it again.
    bool Silent(const QString& server) {
        if (ReleaseRunning() && std::find(releasedFor.begin(), releasedFor.end(), server) != releasedFor.end())
            return true;
        const auto it = silent.find(server);
        if (it == silent.end())
            return false;
        if (std::chrono::steady_clock::now() < it->second)
            return true;
        silent.erase(it);
        return false;
    }

    // The context for an operation on `path`, or null while its server is known to be silent.
    SMBCCTX* ContextFor(const QString& path) {
        if (Silent(Server(path))) {
            errno = ETIMEDOUT;
            return nullptr;
        }
        return ContextForShare(ShareKey(path));
    }

    // After a call that `server` answered: the files let go while it was silent are closed now, since it
    // holds them (and their sharing modes) until then.
    void AnsweredBy(const QString& server) {
        unanswered.erase(server);
        std::vector<SMBCFILE*> due;
        for (auto it = owedCloses.begin(); it != owedCloses.end();) {
            if (it->first == server) {
                due.push_back(it->second);
                it = owedCloses.erase(it);
            } else {
                ++it;
            }
        }
        for (SMBCFILE* file : due)
            Close(server, file);
    }

    // After a failed call on `server` that took `waitedMs`.
    void FailedOn(const QString& server, qint64 waitedMs) {
        const int error = errno;
        if (ServerSilent(error, waitedMs, timeoutMs)) {
            unanswered.insert(server);
            silent[server] = std::chrono::steady_clock::now() + UnreachableMemo(timeoutMs);
            DropConnectionsTo(server, port);
            Release(server);
        } else {
            AnsweredBy(server); // a refusal is an answer too: a file it still holds may be the cause
        }
        errno = error;
    }

    // A request that timed out may still be carried out when the server wakes up (an open that then holds
    // its file): the idle connections go, and the server lets go of what was done there once it sees its
    // connection closed. Telling it so waits for the timeout once more, on the release thread.
    void Release(const QString& server) {
        EndRelease();
        releasedFor.push_back(server);
        purgeOwed = false; // the release purges them all
        ForgetSessions();
        releasing.store(true, std::memory_order_relaxed);
        releaser = std::thread([this] {
            // libsmbclient blocks SIGPIPE on the thread that loaded it only: a server that resets the
            // connection meanwhile must not end the program.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            {
                const std::lock_guard guard(SmbClientLock());
                api->smbc_getFunctionPurgeCachedServers(context)(context);
            }
            releaseEnded = std::chrono::steady_clock::now();
            releasing.store(false, std::memory_order_release);
        });
    }

    // Closes `file` of `server` now, or once the server answers again.
    void Close(const QString& server, SMBCFILE* file) {
        if (Silent(server)) {
            owedCloses.emplace_back(server, file);
            return;
        }
        Ask(server, [&] { return api->smbc_getFunctionClose(context)(context, file) == 0; });
    }

    void ForgetSessionsOf(const QString& server) {
        for (auto it = sessions.begin(); it != sessions.end();) {
            if (it->first.section(QLatin1Char('\\'), 0, 0) == server) {
                Wipe(it->second);
                it = sessions.erase(it);
            } else {
                ++it;
            }
        }
    }

    void ForgetSessions() {
        for (auto& entry : sessions)
            Wipe(entry.second);
        sessions.clear();
    }

    // Ends the sessions that nothing holds open: now, or, while a release holds the library, before the
    // next call.
    void PurgeIdleSessions() {
        ForgetSessions();
        if (!context)
            return;
        purgeOwed = true;
        if (!ReleaseRunning())
            Locked([] { return 0; });
    }
};

namespace {

// Each call on an open file fails at once while its server is known to be silent, and one that the
// server leaves unanswered (libsmbclient's timeout) makes it so. Every request is a round trip to the
// server, so what the file already knows is not asked again: its size, while the open keeps other
// writers out, and the end of a read.
class SmbFile final : public SharedFile {
public:
    SmbFile(std::shared_ptr<SmbFileBackend::Session> session, const QString& path, SMBCFILE* file, bool othersMayWrite,
            std::optional<std::int64_t> size)
        : session(std::move(session)), server(SmbFileBackend::Session::Server(path)), file(file),
          othersMayWrite(othersMayWrite), knownSize(size) {}
    ~SmbFile() override { session->Close(server, file); }

    std::optional<std::string> ReadAll() override {
        if (!Seek(0))
            return std::nullopt;
        std::string content;
        if (knownSize)
            content.reserve(static_cast<std::size_t>(*knownSize));
        // A size this open knows for sure is read in one request; past it nothing is asked.
        const bool sure = knownSize && !othersMayWrite;
        std::optional<std::string> read =
            ReadRest(content, sure ? std::optional<std::size_t>(static_cast<std::size_t>(*knownSize)) : std::nullopt);
        if (read && !othersMayWrite)
            knownSize = static_cast<std::int64_t>(read->size());
        return read;
    }

    std::optional<std::string> ReadTail(std::size_t count) override {
        const std::int64_t size = Size();
        if (size < 0)
            return std::nullopt;
        const std::size_t length = std::min(count, static_cast<std::size_t>(size));
        std::string tail;
        if (length == 0)
            return tail;
        if (!Seek(size - static_cast<std::int64_t>(length)))
            return std::nullopt;
        tail.reserve(length);
        return ReadRest(tail, length);
    }

    bool WriteAll(std::string_view bytes) override {
        // Writing first and cutting the tail afterwards never leaves the file empty in between; a file
        // known to be no longer than the new content has no tail to cut.
        const bool longer = !knownSize || othersMayWrite || *knownSize > static_cast<std::int64_t>(bytes.size());
        if (!Seek(0) || !Write(bytes))
            return false;
        if (longer && !Ask([&] {
                return Api().smbc_getFunctionFtruncate(Ctx())(Ctx(), file, static_cast<off_t>(bytes.size())) == 0;
            }))
            return false;
        knownSize = static_cast<std::int64_t>(bytes.size());
        return true;
    }

    bool Append(std::string_view bytes) override {
        // libsmbclient refuses O_APPEND. While the open keeps other writers out, the end is where the file
        // last ended; otherwise it is asked of the server.
        if (knownSize && !othersMayWrite) {
            if (!Seek(*knownSize))
                return false;
        } else if (!Ask([&] { return Api().smbc_getFunctionLseek(Ctx())(Ctx(), file, 0, SEEK_END) >= 0; })) {
            return false;
        }
        if (!Write(bytes))
            return false;
        if (knownSize && !othersMayWrite)
            *knownSize += static_cast<std::int64_t>(bytes.size());
        return true;
    }

    std::int64_t Size() override {
        if (knownSize && !othersMayWrite)
            return *knownSize;
        struct stat info {};
        if (!Ask([&] { return Api().smbc_getFunctionFstat(Ctx())(Ctx(), file, &info) == 0; }))
            return -1;
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        knownSize = info.st_size;
        return info.st_size;
    }

    // The server acknowledges every write before libsmbclient returns; it keeps the data from then on.
    bool Sync() override { return true; }

private:
    SMBCCTX* Ctx() const { return session->context; }
    const SmbClientApi& Api() const { return *session->api; }

    template <typename Call> bool Ask(Call call) { return session->Ask(server, call); }

    // Moves the local offset only: no request goes to the server.
    bool Seek(std::int64_t offset) {
        if (session->Silent(server)) {
            errno = ETIMEDOUT;
            return false;
        }
        return session->Locked([&] {
            return Api().smbc_getFunctionLseek(Ctx())(Ctx(), file, static_cast<off_t>(offset), SEEK_SET) == offset;
        });
    }

    // Reads on to the end, or until `content` holds `limit` bytes: a read that asks for just what is there
    // is answered in one round trip, where one that asks for more makes libsmbclient ask again.
    std::optional<std::string> ReadRest(std::string& content, std::optional<std::size_t> limit = std::nullopt) {
        std::string buffer;
        for (;;) {
            const std::size_t wanted = limit ? std::min(ReadChunk, *limit - content.size()) : ReadChunk;
            if (wanted == 0)
                return std::move(content);
            buffer.resize(wanted);
            std::int64_t got = 0;
            if (!Ask([&] {
                    got = Api().smbc_getFunctionRead(Ctx())(Ctx(), file, buffer.data(), buffer.size());
                    return got >= 0;
                }))
                return std::nullopt;
            content.append(buffer.data(), static_cast<std::size_t>(got));
            // A server answers a read with less than asked only at the end of the file, and libsmbclient
            // asks for what a call wants in pieces no smaller than this; a shorter answer is the end.
            if (got == 0 ||
                (got < static_cast<std::int64_t>(wanted) && got < static_cast<std::int64_t>(MinimumReadPiece)))
                return std::move(content);
        }
    }

    bool Write(std::string_view bytes) {
        while (!bytes.empty()) {
            std::int64_t put = 0;
            if (!Ask([&] {
                    put = Api().smbc_getFunctionWrite(Ctx())(Ctx(), file, bytes.data(), bytes.size());
                    return put >= 0;
                }) ||
                put == 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
        return true;
    }

    std::shared_ptr<SmbFileBackend::Session> session;
    QString server;
    SMBCFILE* file;
    bool othersMayWrite;
    std::optional<std::int64_t> knownSize; ///< what the file holds now, as far as this open knows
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
    const QString server = Session::Server(path);
    const SmbClientApi& api = *session->api;
    SMBCFILE* file = nullptr;
    // libsmbclient opens files only (a directory answers EISDIR), so no question about what was opened
    // needs another round trip.
    if (!session->Request(server, [&] {
            api.smbc_setOptionOpenShareMode(context, ShareModeOf(mode.Share));
            file = api.smbc_getFunctionOpen(context)(context, url.constData(), flags, 0666);
            return file != nullptr;
        }))
        return nullptr;
    const bool emptied = disposition == FileDisposition::CreateNew || disposition == FileDisposition::CreateAlways;
    return std::make_unique<SmbFile>(session, path, file, mode.Share == FileShare::ReadWrite,
                                     emptied ? std::optional<std::int64_t>(0) : std::nullopt);
}

bool SmbFileBackend::Stat(const QString& path, struct stat& info) {
    const QByteArray url = SmbUrl(path);
    SMBCCTX* context = url.isEmpty() ? nullptr : session->ContextFor(path);
    return context && session->Request(Session::Server(path), [&] {
        return session->api->smbc_getFunctionStat(context)(context, url.constData(), &info) == 0;
    });
}

bool SmbFileBackend::Exists(const QString& path) {
    // libsmbclient asks for a file's attributes in three requests (open, query, close); an open that reads
    // nothing and lets everyone in answers in two, and a missing file in one. Only a refusal leaves the
    // question open.
    const QByteArray url = SmbUrl(path);
    SMBCCTX* context = url.isEmpty() ? nullptr : session->ContextFor(path);
    if (!context)
        return false;
    const SmbClientApi& api = *session->api;
    SMBCFILE* file = nullptr;
    const QString server = Session::Server(path);
    if (session->Request(server, [&] {
            api.smbc_setOptionOpenShareMode(context, SMBC_SHAREMODE_DENY_NONE);
            file = api.smbc_getFunctionOpen(context)(context, url.constData(), O_RDONLY, 0);
            return file != nullptr;
        })) {
        session->Close(server, file);
        return true;
    }
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR || error == EISDIR || session->Silent(server))
        return false;
    struct stat info {};
    return Stat(path, info) && !S_ISDIR(info.st_mode);
}

std::int64_t SmbFileBackend::SizeOf(const QString& path) {
    struct stat info {};
    if (!Stat(path, info))
        return -1;
    return S_ISDIR(info.st_mode) ? -1 : info.st_size;
}

bool SmbFileBackend::MakeDirectories(const QString& path) {
    const QStringList names = Names(path);
    SMBCCTX* context = SmbUrl(path).isEmpty() ? nullptr : session->ContextFor(path);
    if (!context)
        return false;
    if (names.size() <= 2)
        return DirectoryReachable(path); // the share itself
    const QString server = Session::Server(path);
    const QByteArray url = SmbUrl(path);
    // The directory itself first: its parents are there but for the first run of a new lab.
    if (session->Request(
            server, [&] { return session->api->smbc_getFunctionMkdir(context)(context, url.constData(), 0755) == 0; }))
        return true;
    const int error = errno;
    if (session->Silent(server))
        return false;
    if (error == ENOENT) {
        const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
        if (!MakeDirectories(path.left(slash)))
            return false;
        if (session->Request(server, [&] {
                return session->api->smbc_getFunctionMkdir(context)(context, url.constData(), 0755) == 0;
            }))
            return true;
    }
    // Refused: one that exists already, or a file of that name, or no right to make it.
    return DirectoryReachable(path);
}

bool SmbFileBackend::Remove(const QString& path) {
    const QByteArray url = SmbUrl(path);
    SMBCCTX* context = url.isEmpty() ? nullptr : session->ContextFor(path);
    if (!context)
        return false;
    const QString server = Session::Server(path);
    const SmbClientApi& api = *session->api;
    const auto unlink = [&] {
        return session->Request(server,
                                [&] { return api.smbc_getFunctionUnlink(context)(context, url.constData()) == 0; });
    };
    if (unlink() || errno == ENOENT)
        return true;
    // A read-only mark refuses the deletion; a directory is no file to remove.
    struct stat info {};
    if (session->Silent(server) || !Stat(path, info))
        return errno == ENOENT;
    if (S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) != 0)
        return false;
    session->Request(server, [&] { return api.smbc_getFunctionChmod(context)(context, url.constData(), 0666) == 0; });
    return unlink() || errno == ENOENT;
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
    const SmbClientApi& api = *session->api;
    // The server is asked at the opening only: the listing is read and let go of locally.
    SMBCFILE* listing = nullptr;
    if (!session->Request(Session::Server(dir), [&] {
            listing = api.smbc_getFunctionOpendir(context)(context, url.constData());
            return listing != nullptr;
        }))
        return names;
    session->Locked([&] {
        while (const smbc_dirent* entry = api.smbc_getFunctionReaddir(context)(context, listing)) {
            if (entry->smbc_type == SMBC_FILE) {
                // `name` is declared as char[1] and holds more: read it as the C string it is.
                const char* name = entry->name;
                names.push_back(QString::fromUtf8(name));
            }
        }
        return api.smbc_getFunctionClosedir(context)(context, listing);
    });
    return names;
}

bool SmbFileBackend::Rename(const QString& from, const QString& to) {
    const QByteArray source = SmbUrl(from);
    const QByteArray target = SmbUrl(to);
    SMBCCTX* context = source.isEmpty() || target.isEmpty() ? nullptr : session->ContextFor(from);
    return context && session->Request(Session::Server(from), [&] {
        return session->api->smbc_getFunctionRename(context)(context, source.constData(), context,
                                                             target.constData()) == 0;
    });
}

bool SmbFileBackend::Unreachable(const QString& path) {
    return session->Silent(Session::Server(path));
}

void SmbFileBackend::SetTimeout(int ms) {
    session->timeoutMs = ms;
    if (session->context)
        session->Locked([&] {
            session->api->smbc_setTimeout(session->context, ms);
            return 0;
        });
}

int SmbFileBackend::Timeout() const {
    return session->timeoutMs;
}

void SmbFileBackend::SetPort(std::uint16_t port) {
    // Sessions on the old port are of no use on the new one.
    session->PurgeIdleSessions();
    session->port = port;
    if (session->context)
        session->Locked([&] {
            session->api->smbc_setPort(session->context, port);
            return 0;
        });
}

int SmbFileBackend::CheckShare(const QString& uncPath, const std::string& user, const std::string& password) {
    const QString key = ShareKey(uncPath);
    if (key.isEmpty())
        return ENOENT;
    const QString server = Session::Server(uncPath);
    if (session->Silent(server))
        return ETIMEDOUT;
    Credentials wanted = MakeCredentials(user, password);
    if (const auto it = session->sessions.find(key);
        it != session->sessions.end() && SameCredentials(it->second, wanted)) {
        // The session these credentials opened is still there: the share took them, and a server that
        // went away since is found by the next request, which then connects anew with them.
        Wipe(wanted);
        return 0;
    }
    // A session that is still open would answer with the credentials it was made with.
    session->PurgeIdleSessions();
    session->checking = key;
    session->candidate = std::move(wanted);
    SMBCCTX* context = session->ContextForShare(key);
    if (!context) {
        const int error = errno != 0 ? errno : ENOMEM;
        session->checking.clear();
        Wipe(session->candidate);
        return error;
    }
    const QByteArray root = SmbUrl(ShareRoot(uncPath));
    const SmbClientApi& api = *session->api;
    SMBCFILE* listing = nullptr;
    int answer = 0;
    if (session->Request(server, [&] {
            listing = api.smbc_getFunctionOpendir(context)(context, root.constData());
            return listing != nullptr;
        })) {
        session->Locked([&] { return api.smbc_getFunctionClosedir(context)(context, listing); });
    } else {
        answer = errno != 0 ? errno : EIO;
    }
    session->checking.clear();
    if (answer != 0)
        session->PurgeIdleSessions();
    else
        session->sessions[key] = session->candidate;
    Wipe(session->candidate);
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
    // The session stays, unseen by anything but this program, for the next check with the same
    // credentials; other credentials end it (CheckShare).
}

bool SmbFileBackend::HasCredentials(const QString& uncPath) const {
    return session->kept.count(ShareKey(uncPath)) != 0;
}

bool SmbFileBackend::SessionOpen(const QString& uncPath) const {
    const QString key = ShareKey(uncPath);
    const auto kept = session->kept.find(key);
    const auto open = session->sessions.find(key);
    return kept != session->kept.end() && open != session->sessions.end() &&
           SameCredentials(kept->second, open->second) && !session->Silent(Session::Server(uncPath));
}

bool SmbFileBackend::DirectoryReachable(const QString& uncPath) {
    struct stat info {};
    return Stat(uncPath, info) && S_ISDIR(info.st_mode);
}

std::optional<std::int64_t> SmbFileBackend::ModifiedTime(const QString& uncPath) {
    struct stat info {};
    if (!Stat(uncPath, info))
        return std::nullopt;
    return static_cast<std::int64_t>(info.st_mtime);
}

std::optional<std::int64_t> SmbFileBackend::FreeBytes(const QString& uncPath) {
    QByteArray url = SmbUrl(uncPath);
    SMBCCTX* context = url.isEmpty() ? nullptr : session->ContextFor(uncPath);
    struct statvfs info {};
    if (!context || !session->Request(Session::Server(uncPath), [&] {
            return session->api->smbc_getFunctionStatVFS(context)(context, url.data(), &info) == 0;
        }))
        return std::nullopt;
    // libsmbclient counts in the server's allocation units: f_bsize is the bytes of a sector and f_frsize the
    // sectors of a unit (0 from a server with Unix extensions, whose f_bsize is the whole block).
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_bsize) *
           static_cast<std::int64_t>(info.f_frsize ? info.f_frsize : 1);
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
