// Start-up of the program to its painted title page on the demo exam, against the start-up of a window
// with one label built the same way (and, for reading the figure, an empty one): from starting each
// process to the end of its first painting, alternating, medians compared. The start of that painting
// is reported too: the program's page draws its texts and picture after it, the baseline almost nothing.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <vector>

namespace {

struct Start {
    double Painted = -1; ///< ms from starting the process to the end of its first painting
    double Begun = -1;   ///< ms to the beginning of that painting
};

// Reads "... after N ms" from the marker line `name` in `output`; -1 when it is not there.
double MarkerMs(const QByteArray& output, const char* name) {
    const qsizetype at = output.indexOf(name);
    if (at < 0)
        return -1;
    const qsizetype from = at + qsizetype(std::strlen(name));
    return output.mid(from, output.indexOf(' ', from) - from).toDouble();
}

// From starting the process to its start-up marker on standard output, or -1 when it never printed one.
Start RunOnce(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KAVRO_STARTUP_MARKER"), QStringLiteral("1"));
    // The desktop registration of the first start goes to a scratch directory, not the real home.
    static const QTemporaryDir desktop;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), desktop.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), desktop.path() + QStringLiteral("/config"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    Start start;
    QByteArray output;
    while (start.Painted < 0 && process.waitForReadyRead(30000)) {
        output += process.readAllStandardOutput();
        if (output.contains("painted after"))
            start.Painted = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    // Both markers count from the program's main: the start of the painting lies that much before its end.
    if (start.Painted >= 0)
        start.Begun = start.Painted - (MarkerMs(output, "painted after ") - MarkerMs(output, "painting begun after "));
    process.waitForFinished(30000);
    if (start.Painted < 0 || process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not start and paint: %s\n", qPrintable(program),
                     qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
        return {};
    }
    return start;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString program = QStringLiteral(KAVRO_RUN_DIR "/kavro");
    const QStringList demo{QStringLiteral(KAVRO_RUN_DIR "/examples/demo.ukv")};
    const QString empty = QCoreApplication::applicationDirPath() + QStringLiteral("/kavro_empty_window");
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    std::vector<double> kavro, baseline, withText, kavroBegun, withTextBegun;
    for (int i = 0; i < rounds; ++i) {
        const Start a = RunOnce(program, demo);
        const Start b = RunOnce(empty, {});
        const Start c = RunOnce(empty, {QStringLiteral("--text")});
        if (a.Painted < 0 || b.Painted < 0 || c.Painted < 0)
            return 2;
        kavro.push_back(a.Painted);
        baseline.push_back(b.Painted);
        withText.push_back(c.Painted);
        kavroBegun.push_back(a.Begun);
        withTextBegun.push_back(c.Begun);
    }
    // The bound is against the window with one label: any window that shows words starts the font system.
    const double ratio = Median(kavro) / Median(withText);
    std::printf("start-up to painted title page: %.1f ms; empty window: %.1f ms; window with one label: %.1f ms "
                "(medians of %d)\n",
                Median(kavro), Median(baseline), Median(withText), rounds);
    std::printf("ratio start-up demo exam / window with one label = %.3f (bound 1.30)%s\n", ratio,
                ratio > 1.3 ? " EXCEEDED" : "");
    std::printf("ratio start-up demo exam / empty window = %.3f\n", Median(kavro) / Median(baseline));
    std::printf("to the beginning of the first painting: %.1f ms against %.1f ms\n", Median(kavroBegun),
                Median(withTextBegun));
    std::printf("ratio start-up to the beginning of the painting / window with one label = %.3f\n",
                Median(kavroBegun) / Median(withTextBegun));
    return ratio > 1.3 ? 1 : 0;
}
