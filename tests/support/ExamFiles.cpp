/*
 * Builds exam, question and manager files for tests from UTF-8 text. Each writer first passes its
 * text through Cp1251Text, then packs or scrambles the bytes with the program's own routines and
 * writes the file whole. UseProgramDir prepares the program-wide values instead.
 */
#include "support/ExamFiles.h"

#include "files/Codec.h"
#include "files/ExamFiles.h"
#include "files/Keys.h"
#include "files/MemoryStream.h"
#include "texts/Cp1251.h"
#include "util/ProgramValues.h"
#include "util/WholeFileWrites.h"

#include <QFile>

#include <stdexcept>

namespace kavro::test {

std::string Cp1251Text(const std::string& utf8) {
    QString text = QString::fromUtf8(utf8);
    // CR LF is reduced to LF first; otherwise the second replacement would turn an existing CR LF
    // into CR CR LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    bool ok = false;
    std::string bytes = ToCp1251(text, &ok);
    if (!ok)
        throw std::invalid_argument("test text does not fit Windows-1251");
    return bytes;
}

void WriteUniformExam(const QString& path, const std::string& utf8Text,
                      const std::map<std::string, std::string>& pictures, bool compressed) {
    const std::vector<std::pair<std::string, std::string>> entries(pictures.begin(), pictures.end());
    WriteWholeFile(path, BuildUniformExam(Cp1251Text(utf8Text), entries, compressed));
}

void UseProgramDir(const QString& directory) {
    // Resetting replaces all the values, so the directory has to be set afterwards.
    Program() = ProgramValues{};
    Program().ProgramDir = directory + QLatin1Char('/');
    // QFile::copy does not overwrite: a Language.fll already in the directory stays as it is.
    QFile::copy(QStringLiteral(KAVRO_SOURCE_DIR "/data/Language.fll"), directory + QStringLiteral("/Language.fll"));
}

void WriteQuestionFile(const QString& path, const std::string& utf8Text, bool scrambled) {
    const std::string plain = Cp1251Text(utf8Text);
    if (!scrambled) {
        WriteWholeFile(path, plain);
        return;
    }
    MemoryStream out;
    ScrambleStream(MemoryStream(plain), out, ExamFileKey());
    WriteWholeFile(path, out.Data());
}

void WriteManagerFile(const QString& path, const std::string& utf8Text) {
    MemoryStream out;
    ScrambleStream(MemoryStream(Cp1251Text(utf8Text)), out, ManagerFileKey());
    WriteWholeFile(path, out.Data());
}

} // namespace kavro::test
