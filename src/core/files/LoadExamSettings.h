#pragma once
// Opening an exam file and reading its [Setup] section into ExamSettings. The window calls these
// and performs what the settings ask of the screen; the hooks let it act at the points where the
// reading depends on it (interface texts, network shares).

#include "files/ExamFiles.h"
#include "files/ExamSettings.h"
#include "files/TextLines.h"

#include <QDate>
#include <QString>
#include <functional>
#include <string>

namespace kavro {

class StreamContainer;

/// Uniform for ".ukv", QuestionFile for ".fkv" (in any letter case), None for anything else.
ExamKind ExamFileKindOf(const QString& examFile);

/// Fills `examText` with the exam's section text; for uniform files `container` is reloaded and keeps
/// the pictures. ExamKind::None gives an empty text. File and container errors propagate as exceptions;
/// a file larger than memory holds raises ECorruptFile.
void ReadExamText(const QString& examFile, ExamKind kind, TextLines& examText, StreamContainer& container);

/// The share's answer codes the loader tells apart.
inline constexpr int ShareConnected = 0;
inline constexpr int ShareAlreadyConnected = 85;
/// True for the answers of a share connection that count as connected.
constexpr bool ShareAccepted(int answer) {
    return answer == ShareConnected || answer == ShareAlreadyConnected;
}

struct SetupContext {
    QString ProgramDir;
    QString ExamFile;
    QDate Today;
    /// Runs right after the language keys are known (LanguageIndex, TextsInExam, ReportKind).
    std::function<void(const ExamSettings&)> LanguageKnown;
    /// Connects a share with its credentials; answers 0, 85 or another system error code.
    std::function<int(const QString& path, const std::string& user, const std::string& password)> ConnectShare;
};

enum class SetupOutcome {
    Loaded,          ///< every setting read, TimeBudget computed
    NoSetup,         ///< no [Setup] section: nothing changed
    Expired,         ///< refused: the expiry date has passed (the file is deleted when the exam asks)
    ShareUnreachable ///< the journal share cannot be reached and the exam forbids the local fallback
};

/// Reads [Setup] of `examText` into `settings` key by key, in file-format order; settings not yet read
/// when an exception (a bad font field or expiry date) stops the reading keep their earlier values.
/// `scratch` is the caller's section list, reused for the question sections of the time budget.
SetupOutcome ReadExamSettings(const TextLines& examText, ExamSettings& settings, const SetupContext& context,
                              TextLines& scratch);

/// Sum of the "AT" limits of the question sections V0..V<lastQuestion>, in days.
double ComputeTimeBudget(const TextLines& examText, int lastQuestion, TextLines& scratch);

} // namespace kavro
