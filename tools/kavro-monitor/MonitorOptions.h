#pragma once
// The command line of kavro-monitor, each option declared once with its help text.

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace kavro::monitor {

struct MonitorOptions {
    enum class Mode { Window, Headless, Export };
    Mode mode = Mode::Window;
    QHostAddress address = QHostAddress::Any;
    quint16 port = 2578;
    QString database;   ///< the SQLite file
    QString exportFile; ///< for Mode::Export
    bool helpShown = false;
};

/// Parses `arguments` (with the program's name first). On an error returns false with `message` set; for
/// --help returns true with helpShown and the help text in `message`.
bool ParseMonitorOptions(const QStringList& arguments, MonitorOptions& options, QString& message);

/// The database when none is given: kavro-monitor.sqlite in the user's data directory.
QString DefaultDatabasePath();

} // namespace kavro::monitor
