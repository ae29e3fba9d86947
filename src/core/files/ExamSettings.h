#pragma once
// The settings of the loaded exam: one field per key of its [Setup] section, with the value an exam
// gets when the key is missing, empty or invalid, plus the values derived while loading.

#include "files/FontSpec.h"

#include <QString>
#include <cstdint>
#include <string>

namespace kavro {

/// Colour 0x80000008: the system's window-text colour, as exam files write it (-2147483640).
inline constexpr int32_t WindowTextColor = static_cast<int32_t>(0x80000008u);

/// The font the title texts start from on every load: 8 points, window-text colour, charset 1
/// (the system default set), default pitch, no style.
inline FontSpec TitleWorkingFont() {
    return FontSpec{"MS Sans Serif", 0, 1, WindowTextColor, 0, 8};
}

/// "MS Sans Serif,0,0,-2147483640,0,<size>": the comma-form default of the page fonts.
inline FontSpec PageFontDefault(int32_t size) {
    return FontSpec{"MS Sans Serif", 0, 0, WindowTextColor, 0, size};
}

struct ExamSettings {
    double FormatVersion = 1.1;                      ///< Version; nothing depends on it
    int32_t LastQuestion = 1;                        ///< AllZ: questions V0..V<LastQuestion>
    bool TextsInExam = false;                        ///< UniLang
    int32_t LanguageIndex = 0;                       ///< Language, negative values become 0
    bool TimeLimited = false;                        ///< YTime
    bool TitleStretch = false;                       ///< GrStretch
    std::string TitleTop;                            ///< TopEdit
    std::string SubjectTitle;                        ///< CEdit, line breaks decoded
    std::string TitleBottom;                         ///< ButEdit
    std::string TitlePicture;                        ///< PathGraph
    std::string AuthorJob;                           ///< Jobtitle
    std::string AuthorName;                          ///< Surname
    FontSpec TitleTopFont = TitleWorkingFont();      ///< section FontTopStr
    FontSpec SubjectFont = TitleWorkingFont();       ///< section FontCEdit
    FontSpec TitleBottomFont = TitleWorkingFont();   ///< section FontButEdit
    FontSpec AuthorFont = TitleWorkingFont();        ///< section FontJobEdit, both author lines
    bool KeepJournals = true;                        ///< SaveJuornal
    bool FreeEntry = false;                          ///< not Spisok
    bool RandomOrder = false;                        ///< AnRand
    bool WriteReportFile = true;                     ///< YesReport
    std::string Instructions;                        ///< HelpExam, or the rules file when empty
    FontSpec InstructionsFont = PageFontDefault(10); ///< FontHelpExam
    FontSpec QuestionFont = PageFontDefault(10);     ///< FontQuestion
    FontSpec AnswerFont = PageFontDefault(8);        ///< FontAnswer
    FontSpec ResultFont = PageFontDefault(10);       ///< FontRes
    bool ExpiryEnabled = false;                      ///< TrueLimDate
    std::string ExpiryDate;                          ///< LimDate, day/month/year
    bool DeleteWhenExpired = false;                  ///< LimDel
    bool ShowDetailButton = false;                   ///< YesResult
    int32_t ReportKind = 0;                          ///< TipResult
    bool UsePasswords = false;                       ///< YesPassword
    bool ConfirmPassword = true;                     ///< DublPwrd
    int32_t ScreenDpi = 96;                          ///< horizontal pixels per inch of the screen
    bool JournalOnShare = false;                     ///< DbNet
    std::string SharePath = "\\\\";                  ///< PathDbNet, a UNC path
    std::string ShareUser;                           ///< LoginDbNet
    std::string SharePassword;                       ///< PaswDbNet; never logged or shown
    bool LocalFallback = true;                       ///< DbNetLocal
    bool StayConnected = true;                       ///< DbNet_1
    QString JournalDir;                              ///< SharePath or ProgramDir
    /// The share did not answer and JournalOnShare was switched off: the runs written in the program
    /// directory meanwhile are handed to the share's journals once it answers again.
    bool ShareFallenBack = false;
    bool ServerEnabled1 = false;   ///< InfIP1
    bool ServerEnabled2 = false;   ///< InfIP2
    bool ServerEnabled3 = false;   ///< InfIP3
    std::string ServerAddress1;    ///< IP1
    std::string ServerAddress2;    ///< IP2
    std::string ServerAddress3;    ///< IP3
    bool HideTaskbar = false;      ///< VisiTackBar
    bool TaskSwitching = false;    ///< TaskBar
    bool DontKnowAllowed = false;  ///< BolNotKnow
    bool DontKnowRule1 = true;     ///< RNotKnow1: don't-know adds nothing
    bool DontKnowRule2 = false;    ///< RNotKnow2: each don't-know adds DontKnowBonus
    int32_t DontKnowBonus = 5;     ///< NotKnowPlus
    int32_t DontKnowLimit = 60;    ///< NotKnowLimit
    bool DontKnowRule3 = false;    ///< RNotKnow3; the third rule applies when 1 and 2 are off
    int32_t DontKnowBonus3 = 10;   ///< NotKnowPlus3
    int32_t DontKnowLimit3 = 60;   ///< NotKnowLimit3
    uint8_t AnswerTimeDisplay = 0; ///< AnsvTm: 0 elapsed, 1 remaining seconds
    bool ShowAnswerTime = true;    ///< AnsvTmBol
    int32_t GradeScale = 5;        ///< NCurr, only written into the subject journal
    uint8_t GradingKind = 0;       ///< TipOc: 0 scores the run, others do not
    std::string GradeCaption;      ///< Oc
    std::string GradeText5;        ///< O5
    std::string GradeText4;        ///< O4
    std::string GradeText3;        ///< O3
    std::string GradeText2;        ///< O2
    uint8_t GradeThreshold5 = 80;  ///< PO5
    uint8_t GradeThreshold4 = 60;  ///< PO4
    uint8_t GradeThreshold3 = 40;  ///< PO3
    uint8_t GradeThreshold2 = 20;  ///< PO2; every percentage below PO3 is grade 2
    double TimeBudget = 0.0;       ///< sum of the questions' time limits, in days
};

} // namespace kavro
