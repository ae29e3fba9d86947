// The program: decides which exam to run, runs the main window on it, and cleans up after an
// erase-after-use run.
#include "gui/GuiApplication.h"
#include "gui/WorkstationServices.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/dialogs/SubjectManagerDialog.h"
#include "gui/mainwindow/ExamWindow.h"
#include "gui/widgets/FontConvert.h"
#include "gui/widgets/ImageView.h"
#include "net/NetworkShares.h"
#include "net/WorkstationCheck.h"
#include "texts/Cp1251.h"
#include "util/CommandLine.h"
#include "util/FileBackends.h"
#include "util/Paths.h"
#include "util/ProgramLocation.h"
#include "util/ProgramValues.h"
#include "util/Random.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kavro {
namespace {

// The group the package gives the lab directory to (packaging/client/postinst).
const QString LabGroup = QStringLiteral("kavro");

void Print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

// --help, --version and --man answer on standard output before any window exists.
std::optional<int> AnswerWithoutWindow(const ProgramOptions& options) {
    switch (options.Chosen) {
    case ProgramOptions::Action::Help:
        Print(stdout, ProgramHelpText());
        return 0;
    case ProgramOptions::Action::Version:
        Print(stdout, QStringLiteral("kavro %1\n").arg(QStringLiteral(KAVRO_VERSION)));
        return 0;
    case ProgramOptions::Action::Manual:
        Print(stdout, ProgramManualPage(QStringLiteral(KAVRO_VERSION)));
        return 0;
    case ProgramOptions::Action::Error:
        Print(stderr, QStringLiteral("kavro: %1 (see kavro --help)\n").arg(options.Message));
        return 2;
    default:
        return std::nullopt;
    }
}

// The program directory: the build folder for a program run from it, the lab directory for an
// installed one, seeded with the shipped files it lacks.
ProgramLocation SetUpProgramDir(const QString& optionDir) {
    const ProgramLocation location =
        LocateProgramDir(QCoreApplication::applicationDirPath(), optionDir, qEnvironmentVariable(ProgramDirVariable),
                         QStringLiteral(KAVRO_LAB_DIR));
    Program().ProgramDir = location.Dir;
    Program().Installed = location.Installed;
    // Every examinee account of the lab's group appends to the journals one of them created.
    if (location.Installed)
        ::umask(::umask(0) & ~mode_t(S_IWGRP));
    SeedProgramDir(location);
    return location;
}

// An administrator runs the self-check over SSH too: where no display answers, Qt falls back to drawing in
// memory, and the check gives its table instead of Qt ending the program.
void AllowCheckWithoutDisplay() {
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    const bool displayNamed = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (platforms.isEmpty() && !displayNamed)
        platforms = "offscreen";
    else if (platforms.isEmpty())
        platforms = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ? "wayland;xcb" : "xcb";
    if (!platforms.split(';').contains("offscreen"))
        platforms += ";offscreen";
    qputenv("QT_QPA_PLATFORM", platforms);
}

// What only the screen side knows: the screen, and the fonts the exams name.
void CheckScreenAndFonts(WorkstationCheck& check) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        check.Add(QStringLiteral("screen"), CheckState::Note, QStringLiteral("no display here: not checked"));
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The pages are laid out for 1024x768 and up; a smaller screen works with less room.
        const QSize size = screen->size();
        const bool large = size.width() >= 1024 && size.height() >= 768;
        check.Add(QStringLiteral("screen"), large ? CheckState::Ok : CheckState::Note,
                  QStringLiteral("%1x%2, %3 dpi%4")
                      .arg(size.width())
                      .arg(size.height())
                      .arg(qRound(screen->logicalDotsPerInchX()))
                      .arg(large ? QString() : QStringLiteral(", smaller than 1024x768")));
    } else {
        check.Add(QStringLiteral("screen"), CheckState::Fails, QStringLiteral("none"));
    }
    std::set<std::string> seen;
    for (const FontSpec& spec : check.Fonts) {
        if (!seen.insert(spec.Name).second)
            continue;
        const QString wanted = FromCp1251(spec.Name);
        const QString shown = QFontInfo(ToQFont(spec)).family();
        const bool same = shown.compare(wanted, Qt::CaseInsensitive) == 0;
        check.Add(QStringLiteral("font %1").arg(wanted), same ? CheckState::Ok : CheckState::Note,
                  same ? QStringLiteral("present") : QStringLiteral("shown as %1").arg(shown));
    }
}

// kavro --check [EXAM]: the demo exam when none is named.
int RunCheck(const StartArguments& start, const QString& shippedDir) {
    QString exam = start.Path;
    if (start.Source == StartArguments::SourceKind::SearchOrDialog)
        exam = shippedDir + QStringLiteral("examples/demo.ukv");
    WorkstationCheck check;
    CheckProgramFiles(Program().ProgramDir, check, Program().Installed ? LabGroup : QString());
    CheckExamFile(exam, Program().ProgramDir, CheckSettings(), check);
    CheckScreenAndFonts(check);
    Print(stdout, FormatCheckTable(check));
    return check.Failed() ? 1 : 0;
}

QString AccountName() {
    const passwd* account = ::getpwuid(::geteuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(::geteuid());
}

// Journals, reports and unfinished runs are written into the program directory: an examinee who could not
// write there would lose the result at the end, so the exam does not start and the box says what to mend.
void ShowProgramDirRefused(const ProgramLocation& location) {
    QString dir = location.Dir;
    if (dir.size() > 1)
        dir.chop(1);
    const QString account = AccountName();
    const QString mend =
        location.Installed
            ? QStringLiteral("Включите учётную запись %1 в группу %2 (adduser %1 %2) и войдите в систему заново.")
                  .arg(account, LabGroup)
            : QStringLiteral("Дайте учётной записи %1 право записи в этот каталог.").arg(account);
    ShowErrorMessage(ToCp1251(
        QStringLiteral("Учётная запись %1 не может записывать в каталог программы %2: результат экзамена "
                       "негде сохранить, и экзамен не начат.\n\n%3")
            .arg(account, dir, mend)));
}

// A share that refuses this login (the workstation's own, for a path given to the program) is said to,
// instead of showing as a file that is not there.
bool ShareRefuses(const QString& path) {
    if (!IsUncPath(path) || FileExists(path))
        return false;
    return errno == EACCES || errno == EPERM;
}

void ShowShareRefused(const QString& path) {
    ShowErrorMessage(ToCp1251(QStringLiteral("Нет доступа к %1: файловый сервер отказывает в доступе учётной записи %2. "
                                             "Общая папка с экзаменами должна быть открыта для чтения "
                                             "учётным записям экзаменуемых.")
                                  .arg(path, AccountName())));
}

// The program's icon on its windows from now on.
void ShowProgramIcon() {
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kavro.svg")));
}

QString ChooseExamInDialog() {
    ShowProgramIcon();
    QString directory = Program().ProgramDir;
    directory.chop(1);
    return QFileDialog::getOpenFileName(
        nullptr, QString(), directory,
        QStringLiteral("All file of questions Kavro (*.fkv *.fqm *.ukv);;Uniform file kavro (*.ukv);;"
                       "File of questions Kavro (*.fkv);;File manager of questions Kavro (*.fqm)"),
        nullptr, QFileDialog::ReadOnly);
}

// With KAVRO_STARTUP_MARKER set, the program prints the milliseconds from its start to the first
// painting of the title page, when it begins and once it is over (its texts and picture drawn), and
// ends: the start-up benchmark measures that.
class StartupMarker : public QObject {
public:
    StartupMarker(ExamWindow& window, const QElapsedTimer& clock) : window(window), clock(clock) {
        window.TitleUi().Pages->widget(PageTitle)->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done) {
            done = true;
            std::printf("kavro: title page painting begun after %lld ms\n", static_cast<long long>(clock.elapsed()));
            // The page's labels and picture are painted after the page itself, in the same pass; an event
            // before every other one posted arrives when that pass is over.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return QObject::eventFilter(watched, event);
    }
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        std::printf("kavro: title page painted after %lld ms\n", static_cast<long long>(clock.elapsed()));
        std::fflush(stdout);
        window.CloseWithoutAsking = true;
        QTimer::singleShot(0, &window, &QWidget::close);
        return true;
    }

private:
    ExamWindow& window;
    const QElapsedTimer& clock;
    bool done = false;
};

// Under the start-up marker nobody is at the screen: every box is answered at once (OK, or No to a
// question) and printed when the program ends, so that a script sees what the examinee would have read.
class UnattendedBoxes {
public:
    ~UnattendedBoxes() {
        for (const MessageBoxRecord& box : seam.records)
            Print(stdout, QStringLiteral("kavro: box: %1\n").arg(FromCp1251(box.Text)));
    }

private:
    MessageBoxSeam seam;
};

void EraseAfterUse(const QString& examPath) {
    ForceDeleteFile(examPath);
    // The temporary copy of the program: Linux lets a running program's file be deleted, so no
    // helper script is needed to remove it after the program has ended.
    ForceDeleteFile(GetTempDirectory() + QStringLiteral("KV.EXE"));
}

int Run(GuiApplication& app, const QElapsedTimer& clock) {
    // Reading the system's fonts is the longest step before the first painting, and nothing before the
    // title page's layout needs them: the font database (safe across threads) is read meanwhile.
    std::jthread fontsRead([] { (void)QFontDatabase::families(); });
    ProgramRandom().Seed(static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch()));
    ProgramValues& program = Program();
    program.ReleaseExamShare = true;
    program.ExamShare.clear();
    program.ManagerUsed = false;
    program.KeepExaminee = false;
    const ProgramOptions options = ParseProgramOptions(app.arguments().mid(1));
    const ProgramLocation location = SetUpProgramDir(options.ProgramDir);
    UseNetworkShares();
    if (options.Chosen == ProgramOptions::Action::Check)
        return RunCheck(options.Start, location.ShippedDir);
    // A title picture is stretched once the page's size is known, with the fonts, and smooth stretching
    // spreads over Qt's global pool, which would create its threads then: they are started now.
    ImageView::StartScalingThreads(*QThreadPool::globalInstance());

    std::optional<UnattendedBoxes> unattended;
    if (qEnvironmentVariableIsSet("KAVRO_STARTUP_MARKER"))
        unattended.emplace();
    const StartArguments& arguments = options.Start;
    program.NoJournalSwitch = arguments.NoJournals;
    program.EraseAfterUse = arguments.EraseAfterUse;
    QString path = arguments.Path;
    if (arguments.Source == StartArguments::SourceKind::None)
        return 0;
    if (!ProgramDirWritable(location.Dir)) {
        ShowProgramIcon();
        ShowProgramDirRefused(location);
        return 1;
    }
    if (arguments.Source == StartArguments::SourceKind::SearchOrDialog) {
        path = FirstManagerFile(QDir::currentPath());
        if (path.isEmpty())
            path = ChooseExamInDialog();
        if (path.isEmpty())
            return 0;
    }
    program.StartFilePath = path;
    auto services = std::make_shared<WorkstationServices>();
    if (ShareRefuses(path)) {
        ShowProgramIcon();
        ShowShareRefused(path);
        return 1;
    }
    if (IsManagerPath(path)) {
        ShowProgramIcon();
        const std::optional<QString> chosen = ChooseSubject(*services);
        if (!chosen)
            return 0;
        path = *chosen;
        program.ManagerUsed = true;
    }
    const QString exam = ResolveExamPath(path);
    int status = 0;
    if (exam.isEmpty()) {
        ShowProgramIcon();
        ShowErrorMessage("No access to file of the exam or not available network resource.");
        status = 1;
    } else {
        ExamWindow window(ServicesOf(services), nullptr, PageBuilding::AfterTitlePainted);
        services->Window = &window;
        services->ShowIndicatorsIn(window.TitleUi(), &window);
        window.ExamFile = exam;
        // The icon's picture loads Qt's icon plugins, which the title page need not wait for.
        window.AfterTitleShown(ShowProgramIcon);
        app.SetErrorCaptionProvider([&window] { return window.Texts.U_ERROR; });
        std::unique_ptr<StartupMarker> marker;
        if (qEnvironmentVariableIsSet("KAVRO_STARTUP_MARKER"))
            marker = std::make_unique<StartupMarker>(window, clock);
        // Without a window manager (a kiosk session) maximising does nothing: take the screen's size too, less
        // the frame the window system puts around it (known once the window exists), so that the title page
        // is laid out and drawn ahead at the size it is shown at.
        (void)window.winId();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window.setGeometry(screen->availableGeometry().marginsRemoved(window.windowHandle()->frameMargins()));
        // Loaded before it is shown, while the fonts are read; what may wait for journals others hold
        // comes after the painted title page. A damaged exam ends as a missing one does: its box (over no
        // window), then the same status.
        if (window.LoadExam()) {
            window.showMaximized();
            app.exec();
        } else {
            status = 1;
        }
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
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const kavro::ProgramOptions options = kavro::ParseProgramOptions(arguments);
    if (const std::optional<int> status = kavro::AnswerWithoutWindow(options))
        return *status;
    if (options.Chosen == kavro::ProgramOptions::Action::Check)
        kavro::AllowCheckWithoutDisplay();
    kavro::GuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kavro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KAVRO_VERSION));
    return kavro::Run(app, clock);
}
