// Opening an exam that lies on a share and ending its runs, with the file server behind a link of a
// 40 ms round trip (a relay that holds every byte 20 ms each way): the time each takes against its
// budget, 0.6 s for the opening (to the title page) and 1 s for a run's end, with the round trips
// counted on the link. Five workstation starts, each opening the exam and taking two runs; the
// medians count.

#include "gui/GuiApplication.h"
#include "gui/WorkstationServices.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/mainwindow/ExamWindow.h"
#include "net/NetworkShares.h"
#include "net/SmbFileBackend.h"
#include "support/DelayProxy.h"
#include "support/ExamFiles.h"
#include "support/SambaServer.h"
#include "util/TimingTrace.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using namespace kavro;

// One way, in milliseconds: a round trip costs twice this, the 40 ms that the printed texts name
// literally, so the two change together.
constexpr int OneWayMs = 20;
// Counts measured starts only: the loop runs from 0 to 5, six starts, and the first is thrown
// away.
constexpr int Starts = 5;

// One entry per finished step; both lists grow together, so equal indexes belong to the same step.
struct Figures {
    std::vector<double> Ms;
    std::vector<std::uint64_t> RoundTrips;
};

// Sorts its own copy, so the caller's order stays. For an even count it takes the upper middle
// value: of ten run ends, the sixth smallest. No values give -1.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application object is made, because Qt chooses its platform then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuiApplication app(argc, argv);
    test::SambaServer& samba = test::SambaServer::Shared();
    // The lines printed here carry the same labels as those of the report at the end, with a dash
    // for the figure.
    if (!samba.Running() && !samba.Start()) {
        std::printf("ShareLatencyBench: no Samba server here (%s)\n", qPrintable(samba.Why()));
        std::printf("ratio exam opening at a 40 ms round trip / 0.6 s = - (bound 1.0)\n");
        std::printf("ratio run end at a 40 ms round trip / 1 s = - (bound 1.0)\n");
        return 1;
    }
    test::DelayProxy link(samba.Port(), OneWayMs);
    ShareBackend().SetPort(link.Port());
    QTemporaryDir dir;
    test::UseProgramDir(dir.path());
    // Boxes are recorded here, and a single record makes the run count as failed.
    MessageBoxSeam boxes;

    std::map<std::string, Figures> figures;
    // For each step name, the clock and the link's count at its beginning; steps of different
    // names may overlap without mixing.
    std::map<std::string, std::pair<QElapsedTimer, std::uint64_t>> started;
    // Called at the beginning and at the end of a step. The link's counter only grows, so a step
    // takes the difference: 120 at the beginning and 127 at the end give 7.
    SetTimingObserver([&](std::string_view step, bool finished) {
        auto& start = started[std::string(step)];
        if (!finished) {
            start.first.start();
            start.second = link.RoundTrips();
            return;
        }
        Figures& f = figures[std::string(step)];
        f.Ms.push_back(static_cast<double>(start.first.nsecsElapsed()) / 1e6);
        f.RoundTrips.push_back(link.RoundTrips() - start.second);
    });

    // The scratch directory's unique name keeps the folders of separate benchmark runs apart on
    // the server.
    const QString lab = QStringLiteral("latency-") + QFileInfo(dir.path()).fileName();
    QDir().mkpath(samba.Local(lab));
    const std::string setup = "[Setup]\nSaveJuornal=1\nAnRand=0\nSpisok=0\nYesReport=1\nCEdit=Bench\nDbNet=1\nPathDbNet=" +
                              samba.Unc(lab).toStdString() + "\nLoginDbNet=" + samba.User() +
                              "\nPaswDbNet=" + samba.Password() + "\nDbItsXxxar=1\nIgSqx_6=0\nWuxW=3\n"
                              "[V0]\nVopros=a\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                              "[V1]\nVopros=b\nAllW=2\nCorNo=1\nS1=x\nS2=y\n";
    test::WriteQuestionFile(samba.Local(lab + QStringLiteral("/lesson.fkv")), setup, true);
    const QString exam = samba.Unc(lab + QStringLiteral("\\lesson.fkv"));

    int examinee = 0;
    bool failed = false;
    // The first start makes the lab's journals and report folder; the starts after it are measured.
    for (int start = 0; start <= Starts && !failed; ++start) {
        // Drops what start 0 recorded, leaving five openings and ten run ends.
        if (start == 1)
            figures.clear();
        ConnectNetworkShare(samba.Unc(), samba.User(), samba.Password()); // as a subject manager's entry does
        auto services = std::make_shared<WorkstationServices>();
        auto window = std::make_unique<ExamWindow>(ServicesOf(services));
        services->Window = window.get();
        window->ExamFile = exam;
        window->resize(1024, 768);
        window->show();
        window->LoadExam();
        QCoreApplication::processEvents();
        ExamWindowUi& ui = window->Ui();
        for (int run = 0; run < 2 && !failed; ++run) {
            // The first run follows from loading the exam; only the second has to be asked for.
            if (run > 0)
                window->NewRun();
            // Two presses lead to the registration fields, and the press after filling them opens
            // the first question.
            ui.NextButton->click();
            ui.NextButton->click();
            ui.GroupField->setEditText(QStringLiteral("10"));
            ui.NameField->setEditText(QStringLiteral("Examinee %1").arg(++examinee));
            ui.NextButton->click();
            // Must match the two questions written above: the press on the last one ends the run,
            // and the result page is expected right after it.
            for (int q = 0; q < 2; ++q) {
                ui.TextRadio[0]->click();
                ui.NextButton->click();
            }
            failed = ui.Pages->currentIndex() != PageResult || !boxes.records.empty();
        }
        window->CloseWithoutAsking = true;
        window->close();
        window.reset();
        DisconnectNetworkShare(samba.Unc());
    }
    // The observer refers to locals of this function, so it is removed before they go.
    SetTimingObserver({});
    ShareBackend().SetPort(samba.Port());
    if (failed) {
        std::printf("ShareLatencyBench: a run did not reach its result page\n");
        return 1;
    }
    // The budget is in milliseconds and printed in seconds: a median of 450 against 600 prints 0.6
    // s and 0.750. A step that was never observed shows as zero measured.
    const auto report = [&](const char* step, const char* what, double budgetMs) {
        const Figures& f = figures[step];
        const double ms = Median(f.Ms);
        std::vector<double> trips(f.RoundTrips.begin(), f.RoundTrips.end());
        std::printf("%s: median %.0f ms, %.0f round trips (%zu measured)\n", what, ms, Median(trips), f.Ms.size());
        std::printf("ratio %s at a 40 ms round trip / %.1f s = %.3f (bound 1.0)\n", what, budgetMs / 1000, ms / budgetMs);
    };
    report("exam-open", "exam opening", 600);
    report("run-end", "run end", 1000);
    // The bounds are only printed; the status tells that the runs finished, not that the budgets
    // were kept.
    return 0;
}
