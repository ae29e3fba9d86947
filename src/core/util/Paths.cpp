#include "util/Paths.h"

#include <QDir>

namespace kavro {

QString JoinPath(const QString& directory, const QString& name) {
    if (directory.isEmpty())
        return name;
    if (directory.endsWith(QLatin1Char('/')) || directory.endsWith(QLatin1Char('\\')))
        return directory + name;
    // A directory written the Windows way (a share, or backslashes only) keeps its style.
    const bool windowsStyle = directory.startsWith(QLatin1String("\\\\")) ||
                              (directory.contains(QLatin1Char('\\')) && !directory.contains(QLatin1Char('/')));
    const QChar separator = windowsStyle ? QLatin1Char('\\') : QDir::separator();
    return directory + separator + name;
}

QString GetTempDirectory() {
    QString directory = QDir::tempPath();
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory;
}

} // namespace kavro
