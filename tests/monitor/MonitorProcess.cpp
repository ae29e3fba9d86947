/*
 * Runs the monitor program as a child process and turns its standard output into lists the tests
 * can wait on. The constructor returns once the child has announced its port and leaves any later
 * output in `partial`. After that nothing reads the pipe in the background: the getters,
 * WaitStored and Kill pull new bytes through ReadLines, which sorts complete lines by their first
 * word.
 */
#include "MonitorProcess.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <csignal>
#include <sys/resource.h>

namespace kavro::test {

QString MonitorProcess::Program() {
    return QStringLiteral(KAVRO_RUN_DIR "/kavro-monitor");
}

MonitorProcess::MonitorProcess(const QString& database, long openFiles, std::uint16_t listenPort) {
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The lines read below are the English ones, whatever the language of the machine running the tests.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    // LC_ALL takes precedence over LANG, and LC_MESSAGES does so for message texts, so a value
    // inherited from the machine would undo the settings above.
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_MESSAGES"));
    process.setProcessEnvironment(environment);
    if (openFiles > 0)
        process.setChildProcessModifier([openFiles] {
            // Runs in the child between fork and exec, so the test process keeps its own limit.
            // The values are read first because setrlimit writes both, and the hard limit must
            // stay as it is.
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(openFiles);
            setrlimit(RLIMIT_NOFILE, &limit);
        });
    process.start(Program(),
                  {QStringLiteral("--headless"), QStringLiteral("--address"), QStringLiteral("127.0.0.1"),
                   QStringLiteral("--port"), QString::number(listenPort), QStringLiteral("--database"), database});
    if (!process.waitForStarted(10000))
        return;
    static const QRegularExpression listening(QStringLiteral("listening on port (\\d+)"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        partial += process.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(partial));
        if (match.hasMatch()) {
            port = static_cast<std::uint16_t>(match.captured(1).toUInt());
            // Message lines may arrive in the same read as the port line, so what follows the
            // first newline is kept for ReadLines.
            partial = partial.mid(partial.indexOf('\n') + 1);
            return;
        }
    }
}

MonitorProcess::~MonitorProcess() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void MonitorProcess::ReadLines() {
    partial += process.readAllStandardOutput();
    // Only complete lines are taken: "stored 1\nsto" yields one line and leaves "sto" for the next
    // read. Decoding whole lines also keeps a UTF-8 character split between two reads intact.
    for (qsizetype end = partial.indexOf('\n'); end >= 0; end = partial.indexOf('\n')) {
        const QString line = QString::fromUtf8(partial.left(end));
        partial.remove(0, end + 1);
        if (line.startsWith(QLatin1String("stored ")))
            stored << line;
        else if (line.startsWith(QLatin1String("finished ")))
            finished << line;
        else if (line.startsWith(QLatin1String("lost ")))
            lost << line;
    }
}

const QStringList& MonitorProcess::Stored() {
    ReadLines();
    return stored;
}

const QStringList& MonitorProcess::Finished() {
    ReadLines();
    return finished;
}

const QStringList& MonitorProcess::Lost() {
    ReadLines();
    return lost;
}

bool MonitorProcess::WaitStored(int count, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (Stored().size() < count) {
        if (clock.elapsed() > ms || process.state() != QProcess::Running)
            return false;
        process.waitForReadyRead(20);
    }
    return true;
}

void MonitorProcess::Kill() {
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished(5000);
    ReadLines();
}

int MonitorProcess::RunTool(const QStringList& arguments, QString* output) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(Program(), arguments);
    // Covers a program that did not start as well as one still running after 30 seconds; `output`
    // is then left untouched. A crash gives -1 too, but with the output filled in.
    if (!tool.waitForFinished(30000))
        return -1;
    if (output)
        *output = QString::fromUtf8(tool.readAll());
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

} // namespace kavro::test
