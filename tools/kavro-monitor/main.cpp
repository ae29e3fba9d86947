// kavro-monitor: the teacher's live view of what the workstations report, with a headless mode for
// servers and tests, and the export of the stored runs.
#include "CsvExport.h"
#include "MonitorOptions.h"
#include "MonitorServer.h"
#include "MonitorStore.h"
#include "MonitorWindow.h"

#include "results/CsvCells.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kavro::monitor {
namespace {

// Returns the exit status 1, so that a caller can report and leave in one statement. The
// StoreFailed handler in Serve drops the value and just logs.
int Fail(const QString& message) {
    std::fprintf(stderr, "kavro-monitor: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// What an administrator reads in the log: the texts as the workstation typed them, but never a control
// character that a terminal would act on.
QString FinishedLine(const RunRecord& run) {
    // The store keeps the literal word "unfinished" in place of a grade; it is swapped for the
    // text of that state, and any other value is shown as the grade.
    const QString outcome = run.Grade == QLatin1String("unfinished")
                                ? RunStateText(RunState::Unfinished)
                                : QCoreApplication::translate("Monitor", "grade %1").arg(run.Grade);
    // All values go into one arg() call, which replaces the markers in a single pass. With chained
    // calls, a name typed as "%5" would be filled with a later value.
    return QCoreApplication::translate("Monitor", "finished %1 client %2: %3 (%4), %5: %6")
        .arg(run.Address, QString::number(run.ClientNumber), VisibleText(run.Name), VisibleText(run.Group),
             VisibleText(run.Subject), outcome);
}

// Such a run has no grade to show, so the line tells how far it got. The question count may still
// be unknown and is passed on as an optional.
QString LostLine(const RunRecord& run) {
    return QCoreApplication::translate("Monitor", "lost %1 client %2: %3 (%4), %5: %6 answered")
        .arg(run.Address, QString::number(run.ClientNumber), VisibleText(run.Name), VisibleText(run.Group),
             VisibleText(run.Subject), AnsweredText(run.Answered, run.QuestionCount));
}

int Export(const MonitorOptions& options) {
    // The service's database lies in a directory only the service may enter: that is no missing database.
    const QByteArray database = QFile::encodeName(options.Database);
    struct stat info {};
    // Checked before the store is opened, because MonitorStore creates a database that does not
    // exist: a mistyped path would yield an empty export instead of an error. Other failures of
    // stat, such as a directory that may not be entered, fall through to the access check.
    if (::stat(database.constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return Fail(QCoreApplication::translate("Monitor", "no database at %1").arg(options.Database));
    if (::access(database.constData(), R_OK) != 0)
        return Fail(
            QCoreApplication::translate("Monitor", "cannot read %1: %2 (the service's database is read as root)")
                .arg(options.Database, QString::fromLocal8Bit(std::strerror(errno))));
    MonitorStore store(options.Database);
    QFile file(options.ExportFile);
    // The text is complete before the target file is opened and truncated, so a failure while
    // reading the runs leaves an earlier export as it was.
    const QByteArray csv = RunsCsv(store.Runs(), QDateTime::currentDateTimeUtc());
    // The flush belongs to the check: QFile buffers what is written, and a full disk might
    // otherwise show up only when the file is closed, after success was reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(csv) < 0 || !file.flush())
        return Fail(
            QCoreApplication::translate("Monitor", "cannot write %1: %2").arg(options.ExportFile, file.errorString()));
    return 0;
}

int Serve(QCoreApplication& app, const MonitorOptions& options, bool headless) {
    // SQLite creates a missing database file but not the directory it lies in.
    QDir().mkpath(QFileInfo(options.Database).absolutePath());
    RaiseOpenFileLimit();
    // The order of declaration matters: store, server, window. They are destroyed in reverse, so
    // neither the server nor the window is left with a reference to a store that is gone.
    MonitorStore store(options.Database);
    MonitorServer server(store);
    QString error;
    if (!server.Listen(options.Address, options.Port, error)) {
        const QString why = QCoreApplication::translate("Monitor", "cannot listen on port %1: %2")
                                .arg(QString::number(options.Port), error);
        // Started from the menu, nobody reads standard error.
        if (!headless)
            QMessageBox::critical(nullptr, QCoreApplication::translate("Monitor", "Kavro monitor"),
                                  QCoreApplication::translate("Monitor",
                                                              "Kavro monitor %1.\n\nWhere the kavro-monitor service "
                                                              "runs on this computer, it is the one that listens and "
                                                              "stores the lab's results.")
                                      .arg(why));
        return Fail(why);
    }
    QObject::connect(&server, &MonitorServer::StoreFailed, &app, [](const QString& message) { Fail(message); });
    // The port shown is the one the server reports, not the one from the options.
    const QString status = QCoreApplication::translate("Monitor", "Listening on port %1; database %2")
                               .arg(QString::number(server.Port()), options.Database);
    std::unique_ptr<MonitorWindow> window;
    if (headless) {
        // One line per stored message: what a line names is in the database already.
        QObject::connect(&server, &MonitorServer::MessageStored, &app, [&store](const StoredMessage& m) {
            // A line reads "stored 17 3 RESULT parsed": message id, connection id, kind, and
            // whether the chunk could be read as a message.
            std::printf("stored %lld %lld %s %s\n", static_cast<long long>(m.Id),
                        static_cast<long long>(m.ConnectionId), m.Kind.toLatin1().constData(),
                        m.Parsed ? "parsed" : "raw");
            // Only a parsed RESULT gets a second line. The pointer is valid until the next call
            // that stores, so it is used at once and not kept.
            const RunRecord* run = m.Parsed && m.Kind == QLatin1String("RESULT") ? store.FindRun(m.RunId) : nullptr;
            if (run)
                std::printf("%s\n", FinishedLine(*run).toUtf8().constData());
            // Standard output is usually block-buffered when it goes to a pipe or a file; without
            // the flush, a reader of the log would get the lines late.
            std::fflush(stdout);
        });
        QObject::connect(&server, &MonitorServer::ConnectionLost, &app, [&store](qint64 runId) {
            if (const RunRecord* run = store.FindRun(runId)) {
                std::printf("%s\n", LostLine(*run).toUtf8().constData());
                std::fflush(stdout);
            }
        });
        // Printed after the port is open and the handlers are connected, so a script can wait for
        // this line before it connects a client.
        std::printf("%s\n", QCoreApplication::translate("Monitor", "kavro-monitor: listening on port %1")
                                .arg(server.Port())
                                .toUtf8()
                                .constData());
        std::fflush(stdout);
    } else {
        window = std::make_unique<MonitorWindow>(store, status);
        QObject::connect(&server, &MonitorServer::MessageStored, window.get(), &MonitorWindow::MessageStored);
        QObject::connect(&server, &MonitorServer::ConnectionLost, window.get(), &MonitorWindow::RunChanged);
        window->show();
    }
    return app.exec();
}

int Run(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    MonitorOptions options;
    QString message;
    // This first pass runs without an application object, because its outcome decides which kind
    // to create. The arguments were copied beforehand, as Qt may remove the options it knows from
    // argv.
    const bool parsed = ParseMonitorOptions(arguments, options, message);
    if (options.ManualShown) {
        std::printf("%s", message.toLocal8Bit().constData());
        return 0;
    }
    // Exceptions from here on, such as the store's when it cannot open its database, end as one
    // line on standard error and exit status 1.
    try {
        // Only the window needs a display; the help, an error, the export and the server have none.
        const bool windowed = parsed && !options.HelpShown && options.Mode == MonitorOptions::MonitorMode::Window;
        // Created here so that it outlives the store, server and window, which are locals of the
        // functions called below. Qt keeps a reference to argc, which this function's parameter
        // satisfies for as long as the application exists.
        const std::unique_ptr<QCoreApplication> app =
            windowed ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
        InstallMonitorTranslations();
        // The outcome of the first pass stands; the second one just renews the message. Help goes
        // to standard output with status 0, an error to standard error with status 1.
        if (!parsed || options.HelpShown) {
            // Again, for the words in the interface's language.
            ParseMonitorOptions(arguments, options, message);
            if (!parsed)
                return Fail(message);
            std::printf("%s", message.toLocal8Bit().constData());
            return 0;
        }
        if (options.Mode == MonitorOptions::MonitorMode::Export)
            return Export(options);
        return Serve(*app, options, !windowed);
    } catch (const std::exception& e) {
        return Fail(QString::fromUtf8(e.what()));
    }
}

} // namespace
} // namespace kavro::monitor

// The exit status is 1 after a reported failure, 0 after help, manual or export, and otherwise
// what the event loop returned.
int main(int argc, char** argv) {
    return kavro::monitor::Run(argc, argv);
}
