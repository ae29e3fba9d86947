/*
 * Turns the command line into MonitorOptions, or into a text to print instead. Declare holds the
 * options once, for both the parser and the manual page, so names and value names agree in the
 * two. ParseMonitorOptions first deals with the requests that only print, then picks the mode,
 * then checks the port, the address and the database. Translations have to be installed before it
 * is called, since the help texts are translated as they are built.
 */
#include "MonitorOptions.h"

#include "util/ManualPages.h"
#include "util/ToolTranslations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>

namespace kavro::monitor {

// Only builds the path; the directory is not created here. Without a data location the folder goes
// straight into the home directory.
QString DefaultDatabasePath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return dir + QStringLiteral("/kavro-monitor/kavro-monitor.sqlite");
}

namespace {

// The help in the interface's language; the manual page, built once for everyone, in English (nothing is
// translated before the translations are installed, and --man installs none).
QString Description() {
    return QCoreApplication::translate(
        "Monitor",
        "Shows the runs of the workstations live as they report them, and keeps every message in a database.");
}

struct Declarations {
    QCommandLineOption headless;
    QCommandLineOption port;
    QCommandLineOption address;
    QCommandLineOption database;
    QCommandLineOption version;
    QCommandLineOption manual;
};

// Built anew on each call rather than kept in a static, which would freeze the descriptions in the
// language of the first call.
Declarations Declare() {
    const QCommandLineOption headless(
        QStringLiteral("headless"),
        QCoreApplication::translate("Monitor", "No window: listen and store, printing a line per message."));
    // The default value makes parser.value(port) "2578" when the option is absent, so the check of
    // the port needs no separate case for that.
    const QCommandLineOption port(QStringLiteral("port"),
                                  QCoreApplication::translate("Monitor", "The port to listen on (2578)."),
                                  QStringLiteral("PORT"), QStringLiteral("2578"));
    // No default value: whether the option was given has to be asked with isSet(), and the same
    // goes for the database.
    const QCommandLineOption address(
        QStringLiteral("address"),
        QCoreApplication::translate("Monitor", "The local address to listen on (all of them)."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QCoreApplication::translate("Monitor", "The SQLite database (%1).").arg(DefaultDatabasePath()),
        QStringLiteral("FILE"));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("Monitor", "Print the program's name and version, and end."));
    QCommandLineOption manual(QStringLiteral("man"),
                              QCoreApplication::translate("Monitor", "Print the manual page (roff), and end."));
    // Leaves --man out of the help text; the parser still accepts it.
    manual.setFlags(QCommandLineOption::HiddenFromHelp);
    return {headless, port, address, database, version, manual};
}

} // namespace

bool InstallMonitorTranslations() {
    return InstallToolTranslations(QStringLiteral("kavro-monitor"));
}

QString MonitorManualPage(const QString& version) {
    const Declarations d = Declare();
    ManualPage page;
    page.Name = QStringLiteral("kavro-monitor");
    page.Summary = QStringLiteral("live results of the workstations of a Kavro lab");
    page.Synopsis = {QStringLiteral("kavro-monitor [--headless] [--port PORT] [--address ADDRESS] [--database FILE]"),
                     QStringLiteral("kavro-monitor export FILE.csv [--database FILE]"),
                     QStringLiteral("kavro-monitor --help | --version")};
    page.Description =
        Description() +
        QStringLiteral(
            "\n\nThe workstations connect to TCP port 2578. Every message is committed to the SQLite database before "
            "it is shown; started again on the same database the monitor shows the earlier runs.");
    // Help is spelled out here because Declare does not hold it, and with an empty description,
    // which leaves its wording to RenderManualPage. The order of this list is chosen for the page
    // and differs from that of Declare.
    page.Options = {QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QString()), d.version, d.headless,
                    d.port, d.address,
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

// True means the command line was understood, not that the monitor should run: with HelpShown or
// ManualShown set, `message` is the text to print and the remaining options are left unread. False
// means `message` says what is wrong; `options` may then be partly filled, for instance with the
// mode already set.
bool ParseMonitorOptions(const QStringList& arguments, MonitorOptions& options, QString& message) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Description() + QLatin1Char('\n') +
        QCoreApplication::translate("Monitor", "  kavro-monitor [options]            the live table\n"
                                               "  kavro-monitor export FILE.csv     the stored runs as CSV"));
    // Not addHelpOption(): with an application it adds --help-all, which would start the window.
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")},
        QCoreApplication::translate("QCommandLineParser", "Displays help on commandline options."));
    parser.addOption(help);
    // Bound by position: the names must follow the order of the members of Declarations. All six
    // have the same type, so a swap would compile and quietly exchange two options.
    const auto [headless, port, address, database, version, manual] = Declare();
    parser.addOptions({headless, port, address, database, version, manual});
    parser.addPositionalArgument(QStringLiteral("export"),
                                 QCoreApplication::translate("Monitor", "Write the stored runs to FILE.csv."),
                                 QStringLiteral("[export FILE.csv]"));
    // parse() reports an error back, where process() would print it and end the program. An
    // unknown option therefore fails even beside --help.
    if (!parser.parse(arguments)) {
        message = parser.errorText();
        return false;
    }
    // The printing requests come before the checks of command, port and address, so "--help --port
    // x" still shows the help. Given together, help wins over version and version over the manual
    // page.
    if (parser.isSet(help)) {
        options.HelpShown = true;
        // The usage line names the program as called (a path); without an application, "<executable_name>".
        message = parser.helpText();
        const QString called =
            QCoreApplication::instance() ? QCoreApplication::arguments().value(0) : QStringLiteral("<executable_name>");
        // An empty name is ruled out first: indexOf() would find it at 0 and the replacement would
        // be put in front of the text. Only the first occurrence is replaced.
        if (const qsizetype at = called.isEmpty() ? -1 : message.indexOf(called); at >= 0)
            message.replace(at, called.size(), QStringLiteral("kavro-monitor"));
        return true;
    }
    if (parser.isSet(version)) {
        // The version shares the help's flag: for the caller both are a text to print in place of
        // a run.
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
        // Exactly two words are accepted, so "export" without a file, or with two, is refused with
        // the same message as an unknown command.
        if (positional.size() != 2 || positional[0] != QLatin1String("export")) {
            message =
                QCoreApplication::translate("Monitor", "unknown command: %1 (the one command is: export FILE.csv)")
                    .arg(positional.join(u' '));
            return false;
        }
        options.Mode = MonitorOptions::MonitorMode::Export;
        // Export is tested before --headless and wins when both are given. With neither, Mode
        // keeps the value it came with.
        options.ExportFile = positional[1];
    } else if (parser.isSet(headless)) {
        options.Mode = MonitorOptions::MonitorMode::Headless;
    }
    bool ok = false;
    const uint value = parser.value(port).toUInt(&ok);
    // Checked before the narrowing below, which would turn 70000 into 4464. Zero passes. The check
    // applies to an export too, although it is a mode of its own.
    if (!ok || value > 65535) {
        message = QCoreApplication::translate("Monitor", "not a port: %1").arg(parser.value(port));
        return false;
    }
    options.Port = static_cast<quint16>(value);
    // setAddress() reads numeric IPv4 and IPv6 addresses and looks up no host names, so
    // "localhost" is refused. Without the option, Address keeps the value it came with.
    if (parser.isSet(address) && !options.Address.setAddress(parser.value(address))) {
        message = QCoreApplication::translate("Monitor", "not an address: %1").arg(parser.value(address));
        return false;
    }
    options.Database = parser.isSet(database) ? parser.value(database) : DefaultDatabasePath();
    return true;
}

} // namespace kavro::monitor
