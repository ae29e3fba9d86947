// Showing a picture-answer question with four 1-megapixel JPEG pictures against decoding the four
// pictures alone: the window's own work must stay small beside the decoding.

#include "BenchPictures.h"
#include "RatioReport.h"

#include "files/Codec.h"
#include "files/ExamFiles.h"
#include "files/Keys.h"
#include "gui/GuiApplication.h"
#include "gui/mainwindow/ExamWindow.h"
#include "pictures/PictureDecoder.h"
#include "util/ProgramValues.h"
#include "util/WholeFileWrites.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace kavro;

// Measures how long an exam window takes to show a question with four JPEG answers, against
// decoding the same four byte strings directly. Shared() builds one fixture on first use, which
// writes an exam file to a temporary folder and loads it into a shown window. Both benchmarks draw
// on that fixture, and main compares their times, then destroys the window while the application
// still exists.
struct Fixture {
    QTemporaryDir dir;
    std::vector<std::string> pictures;
    std::unique_ptr<ExamWindow> window;
    Fixture() {
        const std::string text = "[Setup]\r\nSaveJuornal=0\r\nAllZ=0\r\n[V0]\r\nForm=2\r\nAllW=4\r\nB3=1\r\nB4=1\r\n"
                                 "S1=a\r\nS2=b\r\nS3=c\r\nS4=d\r\nP1=p1.jpg\r\nP2=p2.jpg\r\nP3=p3.jpg\r\nP4=p4.jpg\r\n";
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 1; i <= 4; ++i) {
            pictures.push_back(Jpeg(i));
            // Entry names have to match P1 to P4 in the text above: i = 1 gives p1.jpg.
            entries.emplace_back("p" + std::to_string(i) + ".jpg", pictures.back());
        }
        const QString path = dir.filePath(QStringLiteral("pictures.ukv"));
        WriteWholeFile(path, BuildUniformExam(text, entries, true));
        Program().ProgramDir = dir.path() + QLatin1Char('/');
        window = std::make_unique<ExamWindow>();
        window->ExamFile = path;
        window->resize(1024, 768);
        window->show();
        window->LoadExam();
        QCoreApplication::processEvents();
    }
};

Fixture& Shared() {
    // Built on the first call, not at namespace scope, because a widget needs the application
    // object that main creates.
    static Fixture fixture;
    return fixture;
}

void DecodeFourPictures(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state)
        for (int i = 0; i < 4; ++i) {
            QImage image = DecodePicture(f.pictures[i], QStringLiteral("p.jpg"));
            benchmark::DoNotOptimize(image.constBits());
        }
}
// The ratio divides times as reported, so both benchmarks need the same unit; of the five
// repetitions the reporter keeps the fastest.
BENCHMARK(DecodeFourPictures)->Unit(benchmark::kMillisecond)->Repetitions(5);

void ShowPictureQuestion(benchmark::State& state) {
    Fixture& f = Shared();
    f.window->Run.Position = 0;
    for (auto _ : state) {
        f.window->ShowQuestion(f.window->Session().PageOfQuestion(0));
        benchmark::DoNotOptimize(f.window->Run.CurrentCorrect);
    }
}
BENCHMARK(ShowPictureQuestion)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while the application is constructed, so this has to come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuiApplication app(argc, argv);
    const int status = kavro::bench::RunWithRatios(
        argc, argv,
        {{"ShowQuestion with four 1 MP JPEGs / decoding them", "ShowPictureQuestion", "DecodeFourPictures", 1.1}});
    Shared().window->CloseWithoutAsking = true;
    Shared().window->close();
    // The static fixture outlives main's locals; without this reset the window would be destroyed
    // after the application.
    Shared().window.reset();
    return status;
}
