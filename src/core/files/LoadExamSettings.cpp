#include "files/LoadExamSettings.h"

#include "files/Codec.h"
#include "files/JournalLines.h"
#include "files/Keys.h"
#include "files/QuestionCount.h"
#include "files/StreamContainer.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/KavroError.h"
#include "util/Paths.h"
#include "util/ShortDates.h"

#include <QFileInfo>
#include <algorithm>

namespace kavro {

namespace {

constexpr int MaxNameLength = 255;

std::string ReadText(const TextLines& setup, const char* key) {
    return ReadString(setup, key, "");
}

uint8_t LowByte(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

FontSpec CommaFont(const TextLines& setup, const char* key, const char* fallback) {
    FontSpec font;
    FontFromText(ReadString(setup, key, fallback), font);
    return font;
}

void ReadTitle(const TextLines& examText, const TextLines& setup, ExamSettings& s) {
    s.TitleTop = ReadText(setup, "TopEdit");
    s.SubjectTitle = DecodeLineBreaks(ReadText(setup, "CEdit"));
    s.TitleBottom = ReadText(setup, "ButEdit");
    s.TitlePicture = ReadText(setup, "PathGraph");
    s.AuthorJob = ReadText(setup, "Jobtitle");
    s.AuthorName = ReadText(setup, "Surname");
    // Each text starts from the font of the text before it, so a missing section inherits.
    FontSpec working = TitleWorkingFont();
    ReadFontSection(examText, "TopStr", working);
    s.TitleTopFont = working;
    ReadFontSection(examText, "CEdit", working);
    s.SubjectFont = working;
    ReadFontSection(examText, "ButEdit", working);
    s.TitleBottomFont = working;
    ReadFontSection(examText, "JobEdit", working);
    s.AuthorFont = working;
}

void ReadInstructions(const TextLines& setup, const QString& programDir, ExamSettings& s) {
    const std::string help = ReadText(setup, "HelpExam");
    if (!help.empty()) {
        s.Instructions = DecodeLineBreaks(help);
        return;
    }
    const QString rules =
        FindFileAnyCase(JoinPath(JoinPath(programDir, QStringLiteral("SetDefault")), QStringLiteral("Rules.txt")));
    if (!rules.isEmpty()) {
        try {
            s.Instructions = ReadWholeFile(rules);
        } catch (const KavroError&) {
            // An unreadable rules file is treated like a missing one: the page keeps its text.
        }
    }
}

bool Expired(const ExamSettings& s, const QDate& today) {
    if (!s.ExpiryEnabled || s.ExpiryDate.size() <= 4)
        return false;
    return CompareDates(4, ParseShortDate(s.ExpiryDate), today);
}

SetupOutcome ChooseJournalDir(const TextLines& setup, ExamSettings& s, const SetupContext& context) {
    if (!s.JournalOnShare) {
        s.JournalDir = context.ProgramDir;
        return SetupOutcome::Loaded;
    }
    s.SharePath = ReadString(setup, "PathDbNet", "\\\\");
    s.ShareUser = ReadText(setup, "LoginDbNet");
    s.SharePassword = ReadText(setup, "PaswDbNet");
    s.LocalFallback = ReadFlag(setup, "DbNetLocal", true);
    s.StayConnected = ReadFlag(setup, "DbNet_1", true);
    const QString share = FromCp1251(s.SharePath);
    const QString journal = JoinPath(share, QLatin1String(ResultJournalName));
    if (FileExists(journal)) {
        s.JournalDir = share;
        return SetupOutcome::Loaded;
    }
    const int answer = context.ConnectShare ? context.ConnectShare(share, s.ShareUser, s.SharePassword) : -1;
    if (answer == ShareConnected || answer == ShareAlreadyConnected || FileExists(journal)) {
        s.JournalDir = share;
        return SetupOutcome::Loaded;
    }
    if (!s.LocalFallback)
        return SetupOutcome::ShareUnreachable;
    s.JournalDir = context.ProgramDir;
    s.JournalOnShare = false;
    return SetupOutcome::Loaded;
}

} // namespace

ExamKind ExamFileKindOf(const QString& examFile) {
    const QString suffix = QFileInfo(examFile).suffix().toLower();
    if (suffix == QLatin1String("ukv"))
        return ExamKind::Uniform;
    if (suffix == QLatin1String("fkv"))
        return ExamKind::QuestionFile;
    return ExamKind::None;
}

void ReadExamText(const QString& examFile, ExamKind kind, TextLines& examText, StreamContainer& container) {
    examText.Clear();
    if (kind == ExamKind::Uniform) {
        container.ClearStreams();
        LoadUniformExam(ReadWholeFile(examFile), ExamFileKey(), container);
        examText.SetText(UniformExamText(container));
    } else if (kind == ExamKind::QuestionFile) {
        examText.SetText(LoadUnscrambledText(examFile.left(MaxNameLength), ExamFileKey(), PlainExamMarker));
    }
}

double ComputeTimeBudget(const TextLines& examText, int lastQuestion, TextLines& scratch) {
    int64_t seconds = 0;
    const int count = QuestionCount(lastQuestion);
    for (int q = 0; q < count; ++q) {
        FindSection(examText, scratch, "V" + std::to_string(q));
        seconds += ReadInteger(scratch, "AT", 0);
    }
    return static_cast<double>(seconds) / 86400.0;
}

SetupOutcome ReadExamSettings(const TextLines& examText, ExamSettings& s, const SetupContext& context,
                              TextLines& scratch) {
    TextLines setup;
    if (!FindSection(examText, setup, "Setup"))
        return SetupOutcome::NoSetup;

    const std::string version = ReadString(setup, "Version", "1.1");
    bool versionOk = false;
    const double parsedVersion =
        QString::fromLatin1(version.data(), static_cast<qsizetype>(version.size())).toDouble(&versionOk);
    s.FormatVersion = versionOk ? parsedVersion : 1.1;
    s.LastQuestion = ReadInteger(setup, "AllZ", 1);
    s.TextsInExam = ReadFlag(setup, "UniLang", false);
    s.LanguageIndex = std::max(0, ReadInteger(setup, "Language", 0));
    s.ReportKind = ReadInteger(setup, "TipResult", 0);
    if (context.LanguageKnown)
        context.LanguageKnown(s);
    s.TimeLimited = ReadFlag(setup, "YTime", false);
    s.TitleStretch = ReadFlag(setup, "GrStretch", false);
    ReadTitle(examText, setup, s);
    s.KeepJournals = ReadFlag(setup, "SaveJuornal", true);
    s.FreeEntry = !ReadFlag(setup, "Spisok", true);
    s.RandomOrder = ReadFlag(setup, "AnRand", false);
    s.WriteReportFile = ReadFlag(setup, "YesReport", true);
    ReadInstructions(setup, context.ProgramDir, s);
    s.InstructionsFont = CommaFont(setup, "FontHelpExam", "MS Sans Serif,0,0,-2147483640,0,10");
    s.QuestionFont = CommaFont(setup, "FontQuestion", "MS Sans Serif,0,0,-2147483640,0,10");
    s.AnswerFont = CommaFont(setup, "FontAnswer", "MS Sans Serif,0,0,-2147483640,0,8");
    s.ResultFont = CommaFont(setup, "FontRes", "MS Sans Serif,0,0,-2147483640,0,10");

    s.ExpiryEnabled = ReadFlag(setup, "TrueLimDate", false);
    s.ExpiryDate = ReadText(setup, "LimDate");
    if (Expired(s, context.Today)) {
        s.DeleteWhenExpired = ReadFlag(setup, "LimDel", false);
        if (s.DeleteWhenExpired)
            ForceDeleteFile(context.ExamFile);
        return SetupOutcome::Expired;
    }

    s.ShowDetailButton = ReadFlag(setup, "YesResult", false);
    s.ReportKind = ReadInteger(setup, "TipResult", 0);
    s.UsePasswords = ReadFlag(setup, "YesPassword", false);
    s.ConfirmPassword = ReadFlag(setup, "DublPwrd", true);
    s.JournalOnShare = ReadFlag(setup, "DbNet", false);
    if (ChooseJournalDir(setup, s, context) == SetupOutcome::ShareUnreachable)
        return SetupOutcome::ShareUnreachable;

    s.ServerEnabled1 = ReadFlag(setup, "InfIP1", false);
    s.ServerEnabled2 = ReadFlag(setup, "InfIP2", false);
    s.ServerEnabled3 = ReadFlag(setup, "InfIP3", false);
    s.ServerAddress1 = ReadText(setup, "IP1");
    s.ServerAddress2 = ReadText(setup, "IP2");
    s.ServerAddress3 = ReadText(setup, "IP3");
    s.HideTaskbar = ReadFlag(setup, "VisiTackBar", false);
    s.TaskSwitching = ReadFlag(setup, "TaskBar", false);
    s.DontKnowAllowed = ReadFlag(setup, "BolNotKnow", false);
    if (s.DontKnowAllowed) {
        s.DontKnowRule1 = ReadFlag(setup, "RNotKnow1", true);
        s.DontKnowRule2 = ReadFlag(setup, "RNotKnow2", false);
        s.DontKnowBonus = ReadInteger(setup, "NotKnowPlus", 5);
        s.DontKnowLimit = ReadInteger(setup, "NotKnowLimit", 60);
        s.DontKnowRule3 = ReadFlag(setup, "RNotKnow3", false);
        s.DontKnowBonus3 = ReadInteger(setup, "NotKnowPlus3", 10);
        s.DontKnowLimit3 = ReadInteger(setup, "NotKnowLimit3", 60);
    }
    s.AnswerTimeDisplay = LowByte(ReadInteger(setup, "AnsvTm", 0));
    s.ShowAnswerTime = ReadFlag(setup, "AnsvTmBol", true);
    s.GradeScale = ReadInteger(setup, "NCurr", 5);
    s.GradingKind = LowByte(ReadInteger(setup, "TipOc", 0));
    s.GradeCaption = ReadText(setup, "Oc");
    s.GradeText5 = ReadText(setup, "O5");
    s.GradeText4 = ReadText(setup, "O4");
    s.GradeText3 = ReadText(setup, "O3");
    s.GradeText2 = ReadText(setup, "O2");
    s.GradeThreshold5 = LowByte(ReadInteger(setup, "PO5", 80));
    s.GradeThreshold4 = LowByte(ReadInteger(setup, "PO4", 60));
    s.GradeThreshold3 = LowByte(ReadInteger(setup, "PO3", 40));
    s.GradeThreshold2 = LowByte(ReadInteger(setup, "PO2", 20));
    s.TimeBudget = ComputeTimeBudget(examText, s.LastQuestion, scratch);
    return SetupOutcome::Loaded;
}

} // namespace kavro
