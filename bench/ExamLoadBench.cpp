// Loading the settings of a 1024-question uniform exam against the bare cost of getting its text:
// reading the file, unscrambling, unpacking and splitting it into lines.

#include "RatioReport.h"

#include "exam/ExamRun.h"
#include "files/Codec.h"
#include "files/ExamFiles.h"
#include "files/Keys.h"
#include "files/LoadExamSettings.h"
#include "files/LoadInterfaceTexts.h"
#include "files/StreamContainer.h"
#include "util/WholeFileWrites.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

using namespace kavro;

std::string ExamText(int questions) {
    std::string text =
        "[Setup]\r\nAllZ=" + std::to_string(questions - 1) +
        "\r\nYTime=1\r\nAnRand=1\r\nCEdit=Subject\r\nBolNotKnow=1\r\nRNotKnow1=0\r\nFontHelpExam=Arial,0,204,0,0,12\r\n"
        "FontQuestion=Arial,1,204,0,0,14\r\nFontAnswer=Arial,0,204,0,0,12\r\nFontRes=Arial,1,204,0,0,14\r\n"
        "[FontTopStr]\r\nName=Arial\r\nSize=20\r\n";
    for (int q = 0; q < questions; ++q) {
        text += "[V" + std::to_string(q) + "]\r\nForm=" + std::to_string(q % 4) + "\r\nVopros=Question number " +
                std::to_string(q) +
                " asks something of some length&<hr>second line\r\nAllW=4\r\nCorNo=" + std::to_string(q % 4 + 1) +
                "\r\nAR=1\r\nAT=" + std::to_string(q % 90) + "\r\nB1=1\r\nB2=1\r\nB3=1\r\nB4=1\r\n";
        for (int k = 1; k <= 4; ++k)
            text +=
                "S" + std::to_string(k) + "=Answer " + std::to_string(k) + " of question " + std::to_string(q) + "\r\n";
    }
    return text;
}

struct ExamFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("big.ukv"));
    ExamFile() {
        WriteWholeFile(path, BuildUniformExam(ExamText(1024), {}, true));
        QFile::copy(QStringLiteral(KAVRO_SOURCE_DIR "/data/Language.fll"),
                    dir.filePath(QStringLiteral("Language.fll")));
    }
};

const ExamFile& File() {
    static const ExamFile file;
    return file;
}

void ReadAndSplit(benchmark::State& state) {
    const QString path = File().path;
    for (auto _ : state) {
        TextLines text;
        StreamContainer container;
        ReadExamText(path, ExamKind::Uniform, text, container);
        benchmark::DoNotOptimize(text.Count());
    }
}
BENCHMARK(ReadAndSplit)->Unit(benchmark::kMillisecond);

// What the main window does on every showing, without the screen: text, settings with the interface
// texts and the time budget, and the question order.
void LoadExamSettingsBench(benchmark::State& state) {
    const QString path = File().path;
    const QString programDir = File().dir.path() + QLatin1Char('/');
    Random random(3);
    auto run = std::make_unique<ExamRun>();
    for (auto _ : state) {
        TextLines text;
        TextLines scratch;
        StreamContainer container;
        ExamSettings settings;
        InterfaceTexts texts;
        ReadExamText(path, ExamKind::Uniform, text, container);
        SetupContext context;
        context.ProgramDir = programDir;
        context.ExamFile = path;
        context.Today = QDate(2026, 12, 22);
        context.LanguageKnown = [&](const ExamSettings& s) {
            LoadInterfaceTexts(texts, s.LanguageIndex, programDir + QStringLiteral("Language.fll"), programDir,
                               QDir::currentPath(), s.TextsInExam, text, s.ReportKind);
        };
        ReadExamSettings(text, settings, context, scratch);
        BuildQuestionOrder(*run, settings.LastQuestion, settings.RandomOrder, random);
        benchmark::DoNotOptimize(settings.TimeBudget);
    }
}
BENCHMARK(LoadExamSettingsBench)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Keep glibc from returning the large buffers to the system between iterations: otherwise one side
    // pays page faults the other does not, depending on the order it frees them in.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return kavro::bench::RunWithRatios(
        argc, argv,
        {{"LoadExamSettings of 1024 questions / read and split", "LoadExamSettingsBench", "ReadAndSplit", 2.0}});
}
