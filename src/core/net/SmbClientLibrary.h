#pragma once
// libsmbclient, loaded the first time a share is used rather than linked: it pulls in some sixty
// libraries of its own, which would slow the start of every workstation, and most never open a share.

#include <libsmbclient.h>

#include <QString>
#include <mutex>

namespace kavro {

// Every libsmbclient function the share backend calls.
#define KAVRO_SMBCLIENT_FUNCTIONS(X)                                                                                   \
    X(smbc_new_context)                                                                                                \
    X(smbc_init_context)                                                                                               \
    X(smbc_free_context)                                                                                               \
    X(smbc_setDebug)                                                                                                   \
    X(smbc_setOptionDebugToStderr)                                                                                     \
    X(smbc_setTimeout)                                                                                                 \
    X(smbc_setPort)                                                                                                    \
    X(smbc_setFunctionAuthDataWithContext)                                                                             \
    X(smbc_setOptionNoAutoAnonymousLogin)                                                                              \
    X(smbc_setOptionUseKerberos)                                                                                       \
    X(smbc_setOptionFallbackAfterKerberos)                                                                             \
    X(smbc_setOptionOpenShareMode)                                                                                     \
    X(smbc_getFunctionOpen)                                                                                            \
    X(smbc_getFunctionClose)                                                                                           \
    X(smbc_getFunctionRead)                                                                                            \
    X(smbc_getFunctionWrite)                                                                                           \
    X(smbc_getFunctionLseek)                                                                                           \
    X(smbc_getFunctionFtruncate)                                                                                       \
    X(smbc_getFunctionFstat)                                                                                           \
    X(smbc_getFunctionStat)                                                                                            \
    X(smbc_getFunctionStatVFS)                                                                                         \
    X(smbc_getFunctionMkdir)                                                                                           \
    X(smbc_getFunctionUnlink)                                                                                          \
    X(smbc_getFunctionChmod)                                                                                           \
    X(smbc_getFunctionRename)                                                                                          \
    X(smbc_getFunctionOpendir)                                                                                         \
    X(smbc_getFunctionReaddir)                                                                                         \
    X(smbc_getFunctionClosedir)                                                                                        \
    X(smbc_getFunctionPurgeCachedServers)                                                                              \
    X(smbc_getFunctionCheckServer)                                                                                     \
    X(smbc_setFunctionCheckServer)

/// The entry points of one loaded libsmbclient.
struct SmbClientApi {
#define KAVRO_SMBCLIENT_POINTER(name) decltype(&::name) name = nullptr;
    KAVRO_SMBCLIENT_FUNCTIONS(KAVRO_SMBCLIENT_POINTER)
#undef KAVRO_SMBCLIENT_POINTER
};

/// The library as the dynamic loader finds it, from Debian's package libsmbclient.
inline constexpr const char* SmbClientLibraryName = "libsmbclient.so.0";

/// Loads `fileName` once per process and answers its entry points, or nullptr when it cannot be loaded
/// or lacks one of them; then `error` (when given) says why. The library stays loaded until exit.
const SmbClientApi* LoadSmbClient(const QString& fileName, QString* error = nullptr);

/// libsmbclient keeps state for the whole process that all its contexts share (a stack of temporary
/// allocations among others) and that only one thread at a time may use: every call into it holds this.
std::mutex& SmbClientLock();

} // namespace kavro
