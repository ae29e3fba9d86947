#include "files/LoadExamSettings.h"

#include "files/Codec.h"
#include "files/ExamKeys.h"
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
#include <new>

namespace kavro {

namespace {

constexpr int MaxNameLength = 255;

// Every [Setup] key goes through the key table, which holds its default.
std::string Text(const TextLines& setup, const char* key) {
    return ReadKeyString(setup, KeyScope::Setup, key);
}

int32_t Integer(const TextLines& setup, const char* key) {
    return ReadKeyInteger(setup, KeyScope::Setup, key);
}

bool Flag(const TextLines& setup, const char* key) {
    return ReadKeyFlag(setup, KeyScope::Setup, key);
}

// Keeps the low 8 bits instead of clamping: 300 becomes 44, 256 becomes 0 and -1 becomes 255.
uint8_t LowByte(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

FontSpec CommaFont(const TextLines& setup, const char* key) {
    FontSpec font;
    FontFromText(Text(setup, key), font);
    return font;
}

void ReadTitle(const TextLines& examText, const TextLines& setup, ExamSettings& s) {
    s.TitleTop = Text(setup, "TopEdit");
    s.SubjectTitle = DecodeLineBreaks(Text(setup, "CEdit"));
    s.TitleBottom = Text(setup, "ButEdit");
    s.TitlePicture = Text(setup, "PathGraph");
    s.AuthorJob = Text(setup, "Jobtitle");
    s.AuthorName = Text(setup, "Surname");
    // Each text starts from the font of the text before it, so a missing section inherits.
    FontSpec working = TitleWorkingFont();
    // The four reads must stay in this order, since `working` carries over from one to the next:
    // if only FontTopStr exists and sets size 14, all four title fonts get size 14.
    ReadKeyFontSection(examText, "FontTopStr", working);
    s.TitleTopFont = working;
    ReadKeyFontSection(examText, "FontCEdit", working);
    s.SubjectFont = working;
    ReadKeyFontSection(examText, "FontButEdit", working);
    s.TitleBottomFont = working;
    ReadKeyFontSection(examText, "FontJobEdit", working);
    s.AuthorFont = working;
}

// The exam's own text wins over the rules file. Only the key's value has its line breaks decoded,
// because a key holds one line; the file is taken as it stands. With neither available,
// Instructions is left unchanged.
void ReadInstructions(const TextLines& setup, const QString& programDir, ExamSettings& s) {
    const std::string help = Text(setup, "HelpExam");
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
    return CompareDates(DayOrder::Before, ParseShortDate(s.ExpiryDate), today);
}

SetupOutcome ChooseJournalDir(const TextLines& setup, ExamSettings& s, const SetupContext& context) {
    if (!s.JournalOnShare) {
        s.JournalDir = context.ProgramDir;
        return SetupOutcome::Loaded;
    }
    s.SharePath = Text(setup, "PathDbNet");
    s.ShareUser = Text(setup, "LoginDbNet");
    s.SharePassword = Text(setup, "PaswDbNet");
    s.LocalFallback = Flag(setup, "DbNetLocal");
    s.StayConnected = Flag(setup, "DbNet_1");
    const QString share = FromCp1251(s.SharePath);
    const QString journal = JoinPath(share, QLatin1String(ResultJournalName));
    // An exam that names the share's account connects with it first: a look for the journal without it
    // only costs the file server the logons it refuses.
    const bool accountGiven = !s.ShareUser.empty() || !s.SharePassword.empty();
    if (!accountGiven && FileExists(journal)) {
        s.JournalDir = share;
        return SetupOutcome::Loaded;
    }
    const int answer = context.ConnectShare ? context.ConnectShare(share, s.ShareUser, s.SharePassword) : -1;
    if (ShareAccepted(answer) || FileExists(journal)) {
        s.JournalDir = share;
        return SetupOutcome::Loaded;
    }
    if (!s.LocalFallback)
        return SetupOutcome::ShareUnreachable;
    s.JournalDir = context.ProgramDir;
    s.JournalOnShare = false;
    s.ShareFallenBack = true;
    return SetupOutcome::Loaded;
}

} // namespace

ExamKind ExamFileKindOf(const QString& examFile) {
    // Only the part after the last dot counts, in any letter case: "EXAM.UKV" is Uniform, and so
    // is "a.fkv.ukv".
    const QString suffix = QFileInfo(examFile).suffix().toLower();
    if (suffix == QLatin1String("ukv"))
        return ExamKind::Uniform;
    if (suffix == QLatin1String("fkv"))
        return ExamKind::QuestionFile;
    return ExamKind::None;
}

void ReadExamText(const QString& examFile, ExamKind kind, TextLines& examText, StreamContainer& container) {
    // Cleared before anything can throw, so text from an earlier exam does not survive a failed
    // load. With ExamKind::None neither branch runs and the text stays empty.
    examText.Clear();
    try {
        if (kind == ExamKind::Uniform) {
            container.ClearStreams();
            LoadUniformExam(ReadWholeFile(examFile), ExamFileKey(), container);
            examText.TakeText(UniformExamText(container));
        } else if (kind == ExamKind::QuestionFile) {
            examText.TakeText(LoadUnscrambledText(examFile.left(MaxNameLength), ExamFileKey(), PlainExamMarker));
        }
    } catch (const std::bad_alloc&) {
        // Only a damaged or hostile file is larger than memory holds.
        examText.Clear();
        // Both outputs are emptied so that the caller is not left with half an exam. Only running
        // out of memory is translated here; other exceptions pass through unchanged.
        container.ClearStreams();
        throw ECorruptFile();
    }
}

double ComputeTimeBudget(const TextLines& examText, int lastQuestion, TextLines& scratch) {
    // The sum is 64 bits wide because each AT is a 32-bit integer and many of them could overflow
    // 32 bits.
    int64_t seconds = 0;
    const int count = QuestionCount(lastQuestion);
    for (int q = 0; q < count; ++q) {
        FindSection(examText, scratch, "V" + std::to_string(q));
        seconds += ReadKeyInteger(scratch, KeyScope::Question, "AT");
    }
    // Seconds become days: three questions of 60 seconds give 180 / 86400, about 0.00208.
    return static_cast<double>(seconds) / 86400.0;
}

SetupOutcome ReadExamSettings(const TextLines& examText, ExamSettings& s, const SetupContext& context,
                              TextLines& scratch) {
    TextLines setup;
    if (!FindSection(examText, setup, "Setup"))
        return SetupOutcome::NoSetup;

    const std::string version = Text(setup, "Version");
    bool versionOk = false;
    const double parsedVersion =
        QString::fromLatin1(version.data(), static_cast<qsizetype>(version.size())).toDouble(&versionOk);
    s.FormatVersion = versionOk ? parsedVersion : 1.1;
    s.LastQuestion = Integer(setup, "AllZ");
    s.TextsInExam = Flag(setup, "UniLang");
    s.LanguageIndex = std::max(0, Integer(setup, "Language"));
    // Read this early so that LanguageKnown sees it. When the callback runs, only the version,
    // question, language and report fields have been read from this exam, so it must not rely on
    // later ones.
    s.ReportKind = Integer(setup, "TipResult");
    if (context.LanguageKnown)
        context.LanguageKnown(s);
    s.TimeLimited = Flag(setup, "YTime");
    s.TitleStretch = Flag(setup, "GrStretch");
    ReadTitle(examText, setup, s);
    s.KeepJournals = Flag(setup, "SaveJuornal");
    s.FreeEntry = !Flag(setup, "Spisok");
    s.RandomOrder = Flag(setup, "AnRand");
    s.WriteReportFile = Flag(setup, "YesReport");
    ReadInstructions(setup, context.ProgramDir, s);
    s.InstructionsFont = CommaFont(setup, "FontHelpExam");
    s.QuestionFont = CommaFont(setup, "FontQuestion");
    s.AnswerFont = CommaFont(setup, "FontAnswer");
    s.ResultFont = CommaFont(setup, "FontRes");

    s.ExpiryEnabled = Flag(setup, "TrueLimDate");
    s.ExpiryDate = Text(setup, "LimDate");
    // LimDel is read only once the exam has expired, and the exam file is then deleted before
    // returning. Moving this block below ChooseJournalDir would make an expired exam try to
    // connect to the share first.
    if (Expired(s, context.Today)) {
        s.DeleteWhenExpired = Flag(setup, "LimDel");
        if (s.DeleteWhenExpired)
            ForceDeleteFile(context.ExamFile);
        return SetupOutcome::Expired;
    }

    s.ShowDetailButton = Flag(setup, "YesResult");
    s.ReportKind = Integer(setup, "TipResult");
    s.UsePasswords = Flag(setup, "YesPassword");
    s.ConfirmPassword = Flag(setup, "DublPwrd");
    // Must come before ChooseJournalDir, which reads this flag and may clear it again.
    s.JournalOnShare = Flag(setup, "DbNet");
    if (ChooseJournalDir(setup, s, context) == SetupOutcome::ShareUnreachable)
        return SetupOutcome::ShareUnreachable;

    s.ServerEnabled1 = Flag(setup, "InfIP1");
    s.ServerEnabled2 = Flag(setup, "InfIP2");
    s.ServerEnabled3 = Flag(setup, "InfIP3");
    s.ServerAddress1 = Text(setup, "IP1");
    s.ServerAddress2 = Text(setup, "IP2");
    s.ServerAddress3 = Text(setup, "IP3");
    s.HideTaskbar = Flag(setup, "VisiTackBar");
    s.TaskSwitching = Flag(setup, "TaskBar");
    s.DontKnowAllowed = Flag(setup, "BolNotKnow");
    // When don't-know answers are not allowed, the rule, bonus and limit fields keep the values
    // already in `s`; the exam's keys for them are not looked at.
    if (s.DontKnowAllowed) {
        s.DontKnowRule1 = Flag(setup, "RNotKnow1");
        s.DontKnowRule2 = Flag(setup, "RNotKnow2");
        s.DontKnowBonus = Integer(setup, "NotKnowPlus");
        s.DontKnowLimit = Integer(setup, "NotKnowLimit");
        s.DontKnowRule3 = Flag(setup, "RNotKnow3");
        s.DontKnowBonus3 = Integer(setup, "NotKnowPlus3");
        s.DontKnowLimit3 = Integer(setup, "NotKnowLimit3");
    }
    s.AnswerTimeDisplay = LowByte(Integer(setup, "AnsvTm"));
    s.ShowAnswerTime = Flag(setup, "AnsvTmBol");
    s.GradeScale = Integer(setup, "NCurr");
    s.GradingKind = LowByte(Integer(setup, "TipOc"));
    s.GradeCaption = Text(setup, "Oc");
    s.GradeText5 = Text(setup, "O5");
    s.GradeText4 = Text(setup, "O4");
    s.GradeText3 = Text(setup, "O3");
    s.GradeText2 = Text(setup, "O2");
    // The thresholds are stored in single bytes, so a value outside 0..255 wraps: PO5=300 is kept
    // as 44. Their order relative to one another is not checked here.
    s.GradeThreshold5 = LowByte(Integer(setup, "PO5"));
    s.GradeThreshold4 = LowByte(Integer(setup, "PO4"));
    s.GradeThreshold3 = LowByte(Integer(setup, "PO3"));
    s.GradeThreshold2 = LowByte(Integer(setup, "PO2"));
    // Needs LastQuestion from above. Coming last, the walk through the question sections is
    // skipped for an exam that has expired or whose share is unreachable.
    s.TimeBudget = ComputeTimeBudget(examText, s.LastQuestion, scratch);
    return SetupOutcome::Loaded;
}

} // namespace kavro
