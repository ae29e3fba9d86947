// The program: decides which exam to run, runs the main window on it, and cleans up after an
// erase-after-use run.
#include "gui/GuiApplication.h"
#include "gui/WorkstationServices.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/dialogs/SubjectManagerDialog.h"
#include "gui/mainwindow/ExamWindow.h"
#include "net/NetworkShares.h"
#include "texts/Cp1251.h"
#include "util/CommandLine.h"
#include "util/FileBackends.h"
#include "util/Paths.h"
#include "util/ProgramValues.h"
#include "util/Random.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <cstdio>

namespace kavro {
namespace {

QString ChooseExamInDialog() {
    QString directory = Program().ProgramDir;
    directory.chop(1);
    return QFileDialog::getOpenFileName(
        nullptr, QString(), directory,
        QStringLiteral("All file of questions Kavro (*.fkv *.fqm *.ukv);;Uniform file kavro (*.ukv);;"
                       "File of questions Kavro (*.fkv);;File manager of questions Kavro (*.fqm)"),
        nullptr, QFileDialog::ReadOnly);
}

// With KAVRO_STARTUP_MARKER set, the program prints the milliseconds from its start to the first
// painting of the title page and ends: the start-up benchmark measures that.
class StartupMarker : public QObject {
public:
    StartupMarker(ExamWindow& window, const QElapsedTimer& clock) : window(window), clock(clock) {
        window.Ui().Pages->widget(PageTitle)->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done) {
            done = true;
            std::printf("kavro: title page painted after %lld ms\n", static_cast<long long>(clock.elapsed()));
            std::fflush(stdout);
            window.CloseWithoutAsking = true;
            QTimer::singleShot(0, &window, &QWidget::close);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ExamWindow& window;
    const QElapsedTimer& clock;
    bool done = false;
};

void EraseAfterUse(const QString& examPath) {
    ForceDeleteFile(examPath);
    // The temporary copy of the program: Linux lets a running program's file be deleted, so no
    // helper script is needed to remove it after the program has ended.
    ForceDeleteFile(GetTempDirectory() + QStringLiteral("KV.EXE"));
}

int Run(GuiApplication& app, const QElapsedTimer& clock) {
    ProgramRandom().Seed(static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch()));
    ProgramValues& program = Program();
    program.ReleaseExamShare = true;
    program.ExamShare.clear();
    program.ManagerUsed = false;
    program.KeepExaminee = false;
    program.ProgramDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    UseNetworkShares();

    const StartArguments arguments = ParseStartArguments(app.arguments().mid(1));
    program.NoJournalSwitch = arguments.NoJournals;
    program.EraseAfterUse = arguments.EraseAfterUse;
    QString path = arguments.Path;
    if (arguments.Source == StartArguments::SourceKind::None)
        return 0;
    if (arguments.Source == StartArguments::SourceKind::SearchOrDialog) {
        path = FirstManagerFile(QDir::currentPath());
        if (path.isEmpty())
            path = ChooseExamInDialog();
        if (path.isEmpty())
            return 0;
    }
    program.StartFilePath = path;
    auto services = std::make_shared<WorkstationServices>();
    if (IsManagerPath(path)) {
        const std::optional<QString> chosen = ChooseSubject(*services);
        if (!chosen)
            return 0;
        path = *chosen;
        program.ManagerUsed = true;
    }
    const QString exam = ResolveExamPath(path);
    int status = 0;
    if (exam.isEmpty()) {
        ShowErrorMessage("No access to file of the exam or not available network resource.");
        status = 1;
    } else {
        ExamWindow window(ServicesOf(services));
        services->Window = &window;
        // One clock for the program: the journals and report files read the session's.
        services->Today = [&window] { return window.Today(); };
        services->TimeOfDay = [&window] { return window.TimeOfDay(); };
        services->ShowIndicatorsIn(window.Ui(), &window);
        window.ExamFile = exam;
        app.SetErrorCaptionProvider([&window] { return window.Texts.U_ERROR; });
        std::unique_ptr<StartupMarker> marker;
        if (qEnvironmentVariableIsSet("KAVRO_STARTUP_MARKER"))
            marker = std::make_unique<StartupMarker>(window, clock);
        // Without a window manager (a kiosk session) maximising does nothing: take the screen's size too.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window.setGeometry(screen->availableGeometry());
        window.showMaximized();
        window.LoadExam();
        app.exec();
        app.SetErrorCaptionProvider({});
    }
    if (program.EraseAfterUse)
        EraseAfterUse(exam.isEmpty() ? QFileInfo(path).fileName() : exam);
    return status;
}

} // namespace
} // namespace kavro

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    kavro::GuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kavro"));
    return kavro::Run(app, clock);
}
