/*
 * Lays out a directory for a try and works out the command that runs in it. PrepareTrial copies
 * the program files and saves the exam as changed by TrialCopy; TrialCommand puts the paths into
 * arguments. Neither starts the program.
 */
#include "TrialRun.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/ProgramLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kavro::editor {

ExamDocument TrialCopy(const ExamDocument& exam) {
    ExamDocument copy = exam;
    copy.Setup.Set("DbNet", "0");
    for (const char* server : {"InfIP1", "InfIP2", "InfIP3"})
        copy.Setup.Set(server, "0");
    return copy;
}

QString PrepareTrial(const ExamDocument& exam, const QString& dir, const QString& examinationDir) {
    const QDir root(dir);
    const QString program = root.filePath(QStringLiteral("program"));
    QStringList files = ShippedProgramFiles();
    files << QStringLiteral("JSpisok.fqj");
    for (const QString& file : files) {
        const QString from = QDir(examinationDir).filePath(file);
        if (!QFileInfo(from).isFile())
            continue;
        const QString to = QDir(program).filePath(file);
        // QFile::copy does not overwrite: copies left in `dir` by an earlier try make it fail and
        // raise, so each try needs a fresh directory.
        if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(from, to))
            throw KavroError(ToCp1251(QStringLiteral("%1 cannot be copied to %2").arg(from, to)));
    }
    // When no file was copied the loop has made no directory, and the try still needs one to run
    // in.
    QDir().mkpath(program);
    const QString examPath = root.filePath(QStringLiteral("exam.ukv"));
    SaveExamDocument(TrialCopy(exam), examPath, ExamFileFormat::Uniform, TextEncoding::Cp1251);
    return examPath;
}

std::pair<QString, QStringList> TrialCommand(const QString& examPath, const QString& programDir,
                                             const QString& editorDir) {
    const QString beside = QDir(editorDir).filePath(QStringLiteral("kavro"));
    const QString program = QFileInfo(beside).isExecutable() ? beside : QStringLiteral("kavro");
    return {program, {QStringLiteral("--program-dir"), programDir, examPath}};
}

} // namespace kavro::editor
