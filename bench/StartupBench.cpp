// Start-up of the program to its painted title page on the demo exam, against the start-up of a window
// with one label built the same way (and, for reading the figure, an empty one): from starting each
// process to its start-up marker, alternating, medians compared.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds from starting the process to its start-up marker on standard output (the painting of
// its first page), or -1 when it never printed one.
double RunOnce(const QString& program, const QStringList& arguments) {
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
    double marked = -1;
    while (marked < 0 && process.waitForReadyRead(30000)) {
        if (process.readAllStandardOutput().contains("painted after"))
            marked = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    process.waitForFinished(30000);
    if (marked < 0 || process.exitCode() != 0)
        std::fprintf(stderr, "%s did not start and paint: %s\n", qPrintable(program),
                     qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
    return process.exitCode() == 0 ? marked : -1;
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
    std::vector<double> kavro, baseline, withText;
    for (int i = 0; i < rounds; ++i) {
        const double a = RunOnce(program, demo);
        const double b = RunOnce(empty, {});
        const double c = RunOnce(empty, {QStringLiteral("--text")});
        if (a < 0 || b < 0 || c < 0)
            return 2;
        kavro.push_back(a);
        baseline.push_back(b);
        withText.push_back(c);
    }
    // The bound is against the window with one label: any window that shows words starts the font system.
    const double ratio = Median(kavro) / Median(withText);
    std::printf("start-up to painted title page: %.1f ms; empty window: %.1f ms; window with one label: %.1f ms "
                "(medians of %d)\n",
                Median(kavro), Median(baseline), Median(withText), rounds);
    std::printf("ratio start-up demo exam / window with one label = %.3f (bound 1.30)%s\n", ratio,
                ratio > 1.3 ? " EXCEEDED" : "");
    std::printf("ratio start-up demo exam / empty window = %.3f\n", Median(kavro) / Median(baseline));
    return ratio > 1.3 ? 1 : 0;
}
