// One step of a run: from the next press on an answered picture question (a 1-megapixel JPEG) to the
// painted next question, with the in-progress record written and the result server's message received,
// against decoding that picture alone; and the same step with the journal directory on a Samba share
// against the local step. Between steps the examinee reads the question (untimed), as in a real run.

#include "BenchPictures.h"
#include "RatioReport.h"

#include "gui/GuiApplication.h"
#include "gui/WorkstationServices.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/mainwindow/ExamWindow.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/RadioGroup.h"
#include "net/NetworkShares.h"
#include "pictures/PictureDecoder.h"
#include "session/QuestionPage.h"
#include "support/ExamFiles.h"
#include "support/FakeResultServer.h"
#include "support/SambaServer.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace kavro;
using test::FakeResultServer;
using test::SambaServer;

const std::string& Picture() {
    static const std::string picture = Jpeg(2);
    return picture;
}

// Runs events until `done`, waking at each event rather than polling, so that the wait ends when the
// awaited message arrives; false after three seconds.
bool Until(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // no wait for more events lasts past this
    wake.start(50);
    while (!done()) {
        if (clock.elapsed() > 3000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

SambaServer& Samba() {
    static SambaServer& server = SambaServer::Shared();
    return server;
}

// The widgets painted whole since the last Reset, whichever they are: the page may make new ones.
class PaintWatch : public QObject {
public:
    PaintWatch() { QCoreApplication::instance()->installEventFilter(this); }
    void Reset() { whole.clear(); }
    bool AllPainted(const std::vector<QWidget*>& widgets) const {
        return std::all_of(widgets.begin(), widgets.end(), [this](QWidget* w) { return whole.contains(w); });
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (static_cast<QPaintEvent*>(event)->region().contains(widget->rect()))
                whole.insert(widget);
        }
        return false;
    }

private:
    QSet<QObject*> whole;
};

// A registered run on its first question, with an answer chosen; its journals in the program directory
// or on the share.
struct Lab {
    MessageBoxSeam boxes; ///< a box would stop the run: it counts as a failure
    QTemporaryDir dir;
    FakeResultServer server;
    std::shared_ptr<WorkstationServices> services = std::make_shared<WorkstationServices>();
    std::unique_ptr<ExamWindow> window;
    PaintWatch painted; ///< what shows the next question: its picture, text and answers
    bool ready = false;

    explicit Lab(bool onShare) {
        server.reply = FakeResultServer::Reply::OnConnect;
        test::UseProgramDir(dir.path());
        std::string setup = "[Setup]\nSaveJuornal=1\nSpisok=0\nAnRand=0\nAllZ=2\nInfIP1=1\nIP1=127.0.0.1\n";
        if (onShare) {
            const QString lab = QStringLiteral("step-") + QFileInfo(dir.path()).fileName();
            QDir().mkpath(Samba().Local(lab));
            setup += "DbNet=1\nPathDbNet=" + Samba().Unc(lab).toStdString() + "\nLoginDbNet=" + Samba().User() +
                     "\nPaswDbNet=" + Samba().Password() + "\nDbNetLocal=0\nDbNet_1=1\n";
        }
        std::map<std::string, std::string> pictures;
        for (int n = 0; n < 3; ++n) {
            const std::string name = "q" + std::to_string(n) + ".jpg";
            // Each question its own text and answers, as in an exam: the next one changes the whole page.
            const std::string i = std::to_string(n);
            setup += "[V" + i + "]\nForm=3\nVopros=Question " + i + "?\nAllW=4\nCorNo=1\nS1=a" + i + "\nS2=b" + i +
                     "\nS3=c" + i + "\nS4=d" + i + "\nP1=" + name + "\n";
            pictures[name] = n == 1 ? Picture() : Jpeg(n + 5);
        }
        const QString exam = dir.filePath(QStringLiteral("exam.ukv"));
        test::WriteUniformExam(exam, setup, pictures);
        services->Servers().Port = server.Port();
        window = std::make_unique<ExamWindow>(ServicesOf(services));
        services->Window = window.get();
        window->ExamFile = exam;
        window->resize(1024, 768);
        window->show();
        window->LoadExam();
        QCoreApplication::processEvents();
        ExamWindowUi& ui = window->Ui();
        ui.NextButton->click();
        ui.NextButton->click();
        ui.GroupField->setEditText(QStringLiteral("10"));
        ui.NameField->setEditText(QStringLiteral("Examinee"));
        ui.NextButton->click();
        ready = window->Session().Stage() == ExamStage::Question && boxes.records.empty() &&
                Until([&] { return !server.Connections().empty() && !server.Received().empty(); });
    }
    ~Lab() {
        window->CloseWithoutAsking = true;
        window->close();
        window.reset();
        DisconnectNetworkShare(Samba().Unc());
    }

    // Back on the first question, answered and painted, while the examinee reads it and the next one's
    // picture is prepared.
    void Read() {
        ExamSession& session = window->Session();
        ExamRun& run = session.Run;
        run.Position = 0;
        run.CurrentChosen = 0;
        window->ShowQuestion(session.PageOfQuestion(run.QuestionOrder[0]));
        window->PreparePictures(PicturesOfQuestion(session.Exam(), run.QuestionOrder[1]));
        session.ChooseAnswer(1);
        window->repaint();
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }

    // What shows the next question: its picture, counter, text and answers.
    std::vector<QWidget*> NextQuestion() const {
        ExamWindowUi& ui = window->Ui();
        std::vector<QWidget*> shown{ui.QuestionImage, ui.HeaderCaption[PagePictureQuestion - 1],
                                    ui.QuestionView[PagePictureQuestion - 1]->viewport()};
        for (int i = 0; i < ui.AnswerList->Count(); ++i)
            shown.push_back(ui.AnswerList->Item(i));
        return shown;
    }

    // The next press, to the painted page and the server's message. The page is painted as the event loop
    // paints it, once, after the layouts the change asked for, and only where it changed; the next
    // question's picture, text and answers must have been painted whole.
    bool Step() {
        const qsizetype before = server.Connections().front()->Received.size();
        painted.Reset();
        window->Ui().NextButton->click();
        QCoreApplication::sendPostedEvents();
        return window->Session().Run.Position == 1 && boxes.records.empty() && painted.AllPainted(NextQuestion()) &&
               Until([&] { return server.Connections().front()->Received.size() > before; });
    }
};

void Steps(benchmark::State& state, bool onShare) {
    if (onShare && !Samba().Running()) {
        state.SkipWithError("no Samba server here");
        return;
    }
    Lab lab(onShare);
    if (!lab.ready) {
        state.SkipWithError("the run did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        lab.Read();
        state.ResumeTiming();
        if (!lab.Step()) {
            state.SkipWithError("the step did not reach the next question and the server");
            break;
        }
    }
}

void DecodeOnePicture(benchmark::State& state) {
    for (auto _ : state) {
        QImage image = DecodePicture(Picture(), QStringLiteral("q1.jpg"));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(DecodeOnePicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void LocalStep(benchmark::State& state) {
    Steps(state, false);
}
BENCHMARK(LocalStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40)->Repetitions(5);

void ShareStep(benchmark::State& state) {
    Steps(state, true);
}
BENCHMARK(ShareStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuiApplication app(argc, argv);
    if (!Samba().Running())
        std::printf("StepBench: no Samba server here (%s); the share step is not measured\n",
                    qPrintable(Samba().Why()));
    return kavro::bench::RunWithRatios(
        argc, argv,
        {{"step to the next picture question / decoding its picture", "LocalStep/iterations:40/repeats:5/real_time",
          "DecodeOnePicture/repeats:5/real_time", 1.2},
         {"step with journals on a share / local step", "ShareStep/iterations:40/repeats:5/real_time",
          "LocalStep/iterations:40/repeats:5/real_time", 1.3}});
}
