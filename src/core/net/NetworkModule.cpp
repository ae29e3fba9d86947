#include "net/NetworkModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace kavro {

NetworkModule* LoadNetworkModule(QString* error) {
    struct Loaded {
        NetworkModule* module = nullptr;
        QString error;
    };
    static const Loaded loaded = [] {
        Loaded result;
        // Installed and built alike, the module lies at the same place relative to the programs.
        const QString file = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                             QStringLiteral("/" KAVRO_NETWORK_MODULE_FROM_PROGRAMS));
        // The loader's end does not unload the module: connections it made may live until the program ends.
        QPluginLoader loader(file);
        QObject* instance = loader.instance();
        result.module = qobject_cast<NetworkModule*>(instance);
        if (!QFileInfo::exists(file))
            result.error = QStringLiteral("%1 is missing").arg(file);
        else if (!result.module)
            result.error = instance ? QStringLiteral("%1 is no network module").arg(file) : loader.errorString();
        return result;
    }();
    if (!loaded.module && error)
        *error = loaded.error;
    return loaded.module;
}

} // namespace kavro
