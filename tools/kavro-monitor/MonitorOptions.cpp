#include "MonitorOptions.h"

#include "util/ManualPages.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

namespace kavro::monitor {

QString DefaultDatabasePath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return dir + QStringLiteral("/kavro-monitor/kavro-monitor.sqlite");
}

namespace {

const QString Description = QStringLiteral(
    "Shows the runs of the workstations live as they report them, and keeps every message in a database.");

struct Declarations {
    QCommandLineOption headless;
    QCommandLineOption port;
    QCommandLineOption address;
    QCommandLineOption database;
    QCommandLineOption version;
    QCommandLineOption manual;
};

Declarations Declare() {
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("No window: listen and store, printing a line per message."));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The port to listen on (2578)."),
                                  QStringLiteral("PORT"), QStringLiteral("2578"));
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("The local address to listen on (all of them)."),
                                     QStringLiteral("ADDRESS"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("The SQLite database (%1).").arg(DefaultDatabasePath()),
                                      QStringLiteral("FILE"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the program's name and version, and end."));
    QCommandLineOption manual(QStringLiteral("man"), QStringLiteral("Print the manual page (roff), and end."));
    manual.setFlags(QCommandLineOption::HiddenFromHelp);
    return {headless, port, address, database, version, manual};
}

} // namespace

QString MonitorManualPage(const QString& version) {
    const Declarations d = Declare();
    ManualPage page;
    page.Name = QStringLiteral("kavro-monitor");
    page.Summary = QStringLiteral("live results of the workstations of a Kavro lab");
    page.Synopsis = {QStringLiteral("kavro-monitor [--headless] [--port PORT] [--address ADDRESS] [--database FILE]"),
                     QStringLiteral("kavro-monitor export FILE.csv [--database FILE]"),
                     QStringLiteral("kavro-monitor --help | --version")};
    page.Description =
        Description +
        QStringLiteral(
            "\n\nThe workstations connect to TCP port 2578. Every message is committed to the SQLite database before "
            "it is shown; started again on the same database the monitor shows the earlier runs.");
    page.Options = {QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QString()),
                    d.version, d.headless, d.port, d.address,
                    // The page is built once for every user: it names the default by its place in a home.
                    QCommandLineOption(d.database.names(),
                                       QStringLiteral("The SQLite database "
                                                      "(~/.local/share/kavro-monitor/kavro-monitor.sqlite)."),
                                       d.database.valueName())};
    page.Sections = {
        {QStringLiteral("FILES"), QStringLiteral("The service kavro-monitor.service runs the headless monitor on "
                                                 "/var/lib/kavro-monitor/kavro-monitor.sqlite.")}};
    return RenderManualPage(page, version);
}

bool ParseMonitorOptions(const QStringList& arguments, MonitorOptions& options, QString& message) {
    QCommandLineParser parser;
    parser.setApplicationDescription(Description +
                                     QStringLiteral("\n  kavro-monitor [options]            the live table\n"
                                                    "  kavro-monitor export FILE.csv     the stored runs as CSV"));
    const QCommandLineOption help = parser.addHelpOption();
    const auto [headless, port, address, database, version, manual] = Declare();
    parser.addOptions({headless, port, address, database, version, manual});
    parser.addPositionalArgument(QStringLiteral("export"), QStringLiteral("Write the stored runs to FILE.csv."),
                                 QStringLiteral("[export FILE.csv]"));
    if (!parser.parse(arguments)) {
        message = parser.errorText();
        return false;
    }
    if (parser.isSet(help)) {
        options.HelpShown = true;
        message = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("kavro-monitor"));
        return true;
    }
    if (parser.isSet(version)) {
        options.HelpShown = true;
        message = QStringLiteral("kavro-monitor %1\n").arg(QStringLiteral(KAVRO_VERSION));
        return true;
    }
    if (parser.isSet(manual)) {
        options.ManualShown = true;
        message = MonitorManualPage(QStringLiteral(KAVRO_VERSION));
        return true;
    }
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        if (positional.size() != 2 || positional[0] != QLatin1String("export")) {
            message =
                QStringLiteral("unknown command: %1 (the one command is: export FILE.csv)").arg(positional.join(u' '));
            return false;
        }
        options.Mode = MonitorOptions::MonitorMode::Export;
        options.ExportFile = positional[1];
    } else if (parser.isSet(headless)) {
        options.Mode = MonitorOptions::MonitorMode::Headless;
    }
    bool ok = false;
    const uint value = parser.value(port).toUInt(&ok);
    if (!ok || value > 65535) {
        message = QStringLiteral("not a port: %1").arg(parser.value(port));
        return false;
    }
    options.Port = static_cast<quint16>(value);
    if (parser.isSet(address) && !options.Address.setAddress(parser.value(address))) {
        message = QStringLiteral("not an address: %1").arg(parser.value(address));
        return false;
    }
    options.Database = parser.isSet(database) ? parser.value(database) : DefaultDatabasePath();
    return true;
}

} // namespace kavro::monitor
