#include "net/SmbClientLibrary.h"

#include <QLibrary>
#include <map>
#include <memory>

namespace kavro {

namespace {

struct Loaded {
    std::unique_ptr<SmbClientApi> api; // null when loading failed
    QString error;
};

} // namespace

const SmbClientApi* LoadSmbClient(const QString& fileName, QString* error) {
    // Never destroyed: the sessions of static objects free their contexts at exit, after it.
    static auto* libraries = new std::map<QString, Loaded>;
    auto [it, first] = libraries->try_emplace(fileName);
    Loaded& loaded = it->second;
    if (first) {
        // Never unloaded: contexts and their sessions live until the program ends.
        QLibrary library(fileName);
        if (!library.load()) {
            loaded.error = library.errorString();
        } else {
            auto api = std::make_unique<SmbClientApi>();
            bool complete = true;
#define KAVRO_SMBCLIENT_RESOLVE(name)                                                                                  \
    api->name = reinterpret_cast<decltype(api->name)>(library.resolve(#name));                                         \
    if (!api->name && complete) {                                                                                      \
        complete = false;                                                                                              \
        loaded.error = library.errorString();                                                                          \
    }
            KAVRO_SMBCLIENT_FUNCTIONS(KAVRO_SMBCLIENT_RESOLVE)
#undef KAVRO_SMBCLIENT_RESOLVE
            if (complete)
                loaded.api = std::move(api);
        }
    }
    if (!loaded.api && error)
        *error = loaded.error;
    return loaded.api.get();
}

std::mutex& SmbClientLock() {
    // Never destroyed, for the same reason as the libraries.
    static auto* lock = new std::mutex;
    return *lock;
}

} // namespace kavro
