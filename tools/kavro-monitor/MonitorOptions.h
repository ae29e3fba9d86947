#pragma once
// The command line of kavro-monitor, each option declared once with its help text.

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace kavro::monitor {

struct MonitorOptions {
    enum class MonitorMode { Window, Headless, Export };
    MonitorMode Mode = MonitorMode::Window;
    QHostAddress Address = QHostAddress::Any;
    quint16 Port = 2578;
    QString Database;   ///< the SQLite file
    QString ExportFile; ///< for MonitorMode::Export
    bool HelpShown = false;
    bool ManualShown = false; ///< --man: `message` holds the manual page
};

/// Parses `arguments` (with the program's name first). On an error returns false with `message` set; for
/// --help (and --version) returns true with helpShown and the text to print in `message`.
bool ParseMonitorOptions(const QStringList& arguments, MonitorOptions& options, QString& message);

/// The manual page kavro-monitor(1), from the options --help shows.
QString MonitorManualPage(const QString& version);

/// Installs the monitor's words and Qt's own in the interface's language; false where that language is
/// English, the source language. Wants the application to exist.
bool InstallMonitorTranslations();

/// The database when none is given: kavro-monitor.sqlite in the user's data directory.
QString DefaultDatabasePath();

} // namespace kavro::monitor
