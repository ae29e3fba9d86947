// A question and a report of 10 MB that are one unbroken word, against 10 MB of ordinary words: the
// word may cost at most 3 times as much to show.

#include "RatioReport.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "files/StreamContainer.h"
#include "gui/GuiApplication.h"
#include "gui/mainwindow/ExamWindow.h"
#include "gui/widgets/StyledTextView.h"
#include "util/ProgramValues.h"
#include "util/WholeFileWrites.h"

#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTextEdit>
#include <benchmark/benchmark.h>

namespace {

using namespace kavro;

// Times how long the exam window and a report view take to show text of this size, once as short
// words and once as a single word. One Fixture, built on first use, holds the window with both
// questions loaded and the report view, and the benchmarks share it. Each pass sets the text,
// forces the full layout and paints it. main has to destroy the fixture before the application
// object goes away.
constexpr size_t Size = 10u << 20;

// Six bytes are added at a time, so the text ends at 10,485,762 bytes, two more than OneWord.
std::string Words() {
    std::string text;
    text.reserve(Size);
    while (text.size() < Size)
        text += "\xF1\xEB\xEE\xE2\xEE "; // "слово "
    return text;
}

// One Windows-1251 letter repeated, with no space where a line could break.
std::string OneWord() {
    return std::string(Size, '\xF4');
}

// Members are destroyed in reverse order, so the report and the window go before the directory
// holding their exam file is removed.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<ExamWindow> window;
    QTextEdit report;
    Fixture() {
        // AllZ is the index of the last question, so 1 means two questions: V0 with ordinary words
        // and V1 with the single word.
        const std::string exam = "[Setup]\r\nSaveJuornal=0\r\nAllZ=1\r\n[V0]\r\nVopros=" + Words() +
                                 "\r\nAllW=2\r\n[V1]\r\nVopros=" + OneWord() + "\r\nAllW=2\r\n";
        MemoryStream scrambled;
        // The text is packed into a container first and the result is scrambled, so loading has to
        // unscramble before it can unpack.
        ScrambleStream(MemoryStream(SaveContainer({{"unifileexam", exam}}, true)), scrambled, ExamFileKey());
        const QString path = dir.filePath(QStringLiteral("long.ukv"));
        WriteWholeFile(path, scrambled.Data());
        Program().ProgramDir = dir.path() + QLatin1Char('/');
        window = std::make_unique<ExamWindow>();
        window->ExamFile = path;
        window->resize(1024, 768);
        window->show();
        window->LoadExam();
        QCoreApplication::processEvents();
        window->Run.Position = 0;
        report.setReadOnly(true);
        report.resize(1000, 600);
        report.show();
    }
};

// Made on first use and destroyed by main while the application still exists.
std::unique_ptr<Fixture>& Instance() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

// Builds the fixture when a benchmark first asks for it. Instance() alone never builds it, which
// lets main check whether one exists.
Fixture& Shared() {
    if (!Instance())
        Instance() = std::make_unique<Fixture>();
    return *Instance();
}

// Shown means laid out to its end and painted.
void LaidOut(QTextEdit* view) {
    // Qt lays out a long document lazily. Asking for the document size makes it finish, so text
    // below the visible part is paid for as well.
    benchmark::DoNotOptimize(view->document()->documentLayout()->documentSize());
    benchmark::DoNotOptimize(view->grab());
}

void ShowQuestion(benchmark::State& state, int n) {
    // Fetched before the loop, so loading the exam does not count towards the first question
    // shown.
    Fixture& f = Shared();
    for (auto _ : state) {
        f.window->ShowQuestion(f.window->Session().PageOfQuestion(n));
        LaidOut(f.window->Ui().QuestionView[0]);
    }
}
void BM_QuestionOfWords(benchmark::State& state) {
    ShowQuestion(state, 0);
}
void BM_QuestionOfOneWord(benchmark::State& state) {
    ShowQuestion(state, 1);
}

void ShowReport(benchmark::State& state, const std::string& text) {
    Fixture& f = Shared();
    StyledText styled;
    // The text is styled once, outside the loop; only showing it is timed.
    styled.AppendRichText(text, FontSpec{});
    for (auto _ : state) {
        ShowStyledText(&f.report, styled);
        LaidOut(&f.report);
    }
}
void BM_ReportOfWords(benchmark::State& state) {
    ShowReport(state, Words());
}
void BM_ReportOfOneWord(benchmark::State& state) {
    ShowReport(state, OneWord());
}

BENCHMARK(BM_QuestionOfWords)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QuestionOfOneWord)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReportOfWords)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReportOfOneWord)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when the application object is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuiApplication app(argc, argv);
    const int status = kavro::bench::RunWithRatios(
        argc, argv,
        {{"question: one 10 MB word / 10 MB of words", "BM_QuestionOfOneWord", "BM_QuestionOfWords", 3.0},
         {"report: one 10 MB word / 10 MB of words", "BM_ReportOfOneWord", "BM_ReportOfWords", 3.0}});
    // There is no fixture when a filter left out all the benchmarks. Otherwise its widgets must be
    // deleted here, while the application still exists, and not with the other statics after main.
    if (Instance()) {
        Instance()->window->CloseWithoutAsking = true;
        Instance()->window->close();
        Instance().reset();
    }
    return status;
}
