/*
 * Checks how an exam file becomes ExamSettings. ReadExamText turns a file, scrambled or plain,
 * into text lines, and ReadExamSettings reads those lines with a SetupContext that supplies the
 * paths, today's date and the callbacks for the language and the journal share. Most tests here
 * skip the file and go through Read, which makes such a context and counts the callbacks. The
 * outcome tells whether the exam loaded, expired, had no setup section or could not reach its
 * share.
 */
#include "files/LoadExamSettings.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "files/StreamContainer.h"
#include "support/ExamFiles.h"
#include "support/MemoryLimit.h"
#include "util/KavroError.h"
#include "util/WholeFileWrites.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

// What one call of Read gave, with the number of times each callback was run.
struct Loaded {
    SetupOutcome outcome;
    ExamSettings settings;
    int connects = 0;
    int languageCalls = 0;
};

// Runs the reader on a text written in UTF-8 and converted to the code page first. The default
// connectAnswer stands for a failed connection; the share test passes 0 for a successful one.
Loaded Read(const std::string& utf8, const QString& programDir = QStringLiteral("/prog/"),
            QDate today = QDate(2026, 12, 22), int connectAnswer = 67) {
    Loaded result;
    TextLines text(test::Cp1251Text(utf8));
    TextLines scratch;
    SetupContext context;
    context.ProgramDir = programDir;
    context.ExamFile = programDir + QStringLiteral("exam.fkv");
    context.Today = today;
    // Both callbacks hold a reference to the local result, so they may run only while this
    // function is active.
    context.LanguageKnown = [&](const ExamSettings&) { ++result.languageCalls; };
    context.ConnectShare = [&](const QString&, const std::string&, const std::string&) {
        ++result.connects;
        return connectAnswer;
    };
    result.outcome = ReadExamSettings(text, result.settings, context, scratch);
    return result;
}

TEST(ExamSettingsReading, DefaultsWidthsAndNegatedKeys) {
    const Loaded plain = Read("[Setup]\n");
    ASSERT_EQ(plain.outcome, SetupOutcome::Loaded);
    EXPECT_EQ(plain.settings.LastQuestion, 1) << "two questions, V0 and V1";
    EXPECT_TRUE(plain.settings.KeepJournals);
    EXPECT_FALSE(plain.settings.FreeEntry);
    EXPECT_EQ(plain.settings.JournalDir, QStringLiteral("/prog/"));
    EXPECT_EQ(plain.settings.AnswerFont.Size, 8);
    EXPECT_EQ(plain.languageCalls, 1);

    // Spisok is stored negated, so 0 turns free entry on. The byte-sized settings keep the low
    // byte of their number: 257 gives 1, 300 gives 300 - 256 = 44 and 512 gives 0. A negative
    // language index falls back to 0, and the mark &<hr> in a text becomes a CR LF.
    const Loaded odd = Read("[Setup]\nSpisok=0\nLanguage=-3\nAnsvTm=257\nPO5=300\nTipOc=512\nVersion=2.5\n"
                            "CEdit=a&<hr>b\nHelpExam=x&<hr>y\n");
    EXPECT_TRUE(odd.settings.FreeEntry);
    EXPECT_EQ(odd.settings.LanguageIndex, 0);
    EXPECT_EQ(odd.settings.AnswerTimeDisplay, 1);
    EXPECT_EQ(odd.settings.GradeThreshold5, 44);
    EXPECT_EQ(odd.settings.GradingKind, 0);
    EXPECT_DOUBLE_EQ(odd.settings.FormatVersion, 2.5);
    EXPECT_EQ(odd.settings.SubjectTitle, "a\r\nb");
    EXPECT_EQ(odd.settings.Instructions, "x\r\ny");
}

TEST(ExamSettingsReading, WithoutHelpExamTheRulesFileIsFoundInAnyLetterCase) {
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid() && QDir(program.path()).mkpath(QStringLiteral("SetDefault")));
    // The name is in capitals on disk, so on a file system that tells letter case apart the file
    // is found only by comparing names without regard to case.
    WriteWholeFile(program.filePath(QStringLiteral("SetDefault/RULES.TXT")), "the rules");
    const Loaded loaded = Read("[Setup]\n", program.path() + QLatin1Char('/'));
    EXPECT_EQ(loaded.settings.Instructions, "the rules");
}

TEST(ExamSettingsReading, DontKnowKeysAreReadOnlyWhenTheAnswerIsOffered) {
    const std::string keys = "RNotKnow1=0\nRNotKnow2=1\nNotKnowPlus=7\n";
    // NotKnowPlus=7 is in the text but not read without BolNotKnow=1, so the bonus keeps its
    // default of 5.
    EXPECT_EQ(Read("[Setup]\n" + keys).settings.DontKnowBonus, 5);
    const Loaded on = Read("[Setup]\nBolNotKnow=1\n" + keys);
    EXPECT_FALSE(on.settings.DontKnowRule1);
    EXPECT_TRUE(on.settings.DontKnowRule2);
    EXPECT_EQ(on.settings.DontKnowBonus, 7);
}

TEST(ExamSettingsReading, TitleFontsInheritFromTheTextBefore) {
    // Each title text without a section of its own takes the font of the text before it: the
    // subject follows the top text and the author follows the bottom one. With no font section at
    // all they start from TitleWorkingFont.
    const Loaded both = Read("[Setup]\n[FontTopStr]\nName=Arial\nSize=20\n[FontButEdit]\nSize=9\nStyle=2\n");
    EXPECT_EQ(both.settings.TitleTopFont.Name, "Arial");
    EXPECT_EQ(both.settings.SubjectFont, both.settings.TitleTopFont) << "no FontCEdit: the top text's font";
    EXPECT_EQ(both.settings.TitleBottomFont.Size, 9);
    EXPECT_EQ(both.settings.AuthorFont, both.settings.TitleBottomFont);
    const Loaded none = Read("[Setup]\n");
    EXPECT_EQ(none.settings.TitleTopFont, TitleWorkingFont());
    EXPECT_EQ(none.settings.SubjectFont, TitleWorkingFont());
}

TEST(ExamSettingsReading, TimeBudgetSumsTheQuestionLimits) {
    // V0 and V2 give 90 + 30 = 120 seconds. V1 has no limit and adds nothing, and V7 lies beyond
    // AllZ=2.
    const Loaded loaded = Read("[Setup]\nAllZ=2\n[V0]\nAT=90\n[V2]\nAT=30\n[V7]\nAT=1000\n");
    // The budget is a fraction of a day, so it is multiplied by 86400 to compare seconds; the
    // tolerance takes up rounding in the division.
    EXPECT_NEAR(loaded.settings.TimeBudget * 86400, 120.0, 1e-9);
}

struct ExpiryCase {
    const char* keys;
    QDate today;
    SetupOutcome outcome;
};

TEST(ExamSettingsReading, ExpiryDate) {
    // The limit is the last day on which the exam still opens: 31/12/06 loads on that day and is
    // expired on the next. With TrueLimDate=0 the date has no effect. One-digit parts and a date
    // of only two parts are accepted as well.
    const ExpiryCase cases[] = {
        {"TrueLimDate=1\nLimDate=31/12/06\n", QDate(2006, 12, 31), SetupOutcome::Loaded},
        {"TrueLimDate=1\nLimDate=31/12/06\n", QDate(2007, 1, 1), SetupOutcome::Expired},
        {"TrueLimDate=0\nLimDate=31/12/06\n", QDate(2007, 1, 1), SetupOutcome::Loaded},
        {"TrueLimDate=1\nLimDate=1/1/7\n", QDate(2007, 1, 2), SetupOutcome::Expired},
        {"TrueLimDate=1\nLimDate=1/17\n", QDate(2030, 1, 2), SetupOutcome::Loaded},
    };
    for (const ExpiryCase& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(Read(std::string("[Setup]\n") + c.keys, QStringLiteral("/prog/"), c.today).outcome, c.outcome);
    }
    EXPECT_THROW(Read("[Setup]\nTrueLimDate=1\nLimDate=31/02/07\n"), KavroError) << "an impossible date is an error";
}

TEST(ExamSettingsReading, ExpiredExamIsDeletedWhenItAsks) {
    QTemporaryDir dir;
    const QString programDir = dir.path() + QLatin1Char('/');
    // The content does not matter, since Read hands over the text itself; the file only has to
    // exist under the path that Read puts in ExamFile.
    WriteWholeFile(programDir + QStringLiteral("exam.fkv"), "x");
    // Without LimDel the expired exam stays on disk. The order matters: the second call removes
    // the file that this one has to leave.
    Read("[Setup]\nTrueLimDate=1\nLimDate=01/01/20\n", programDir);
    EXPECT_TRUE(QFile::exists(programDir + QStringLiteral("exam.fkv")));
    Read("[Setup]\nTrueLimDate=1\nLimDate=01/01/20\nLimDel=1\n", programDir);
    EXPECT_FALSE(QFile::exists(programDir + QStringLiteral("exam.fkv")));
}

TEST(ExamSettingsReading, JournalShareConnectsOnlyWhenItsJournalIsNotThere) {
    QTemporaryDir share;
    const std::string sharePath = QDir::toNativeSeparators(share.path()).toStdString();
    const std::string keys = "[Setup]\nDbNet=1\nPathDbNet=" + sharePath + "\n";
    // The share directory exists but holds no journal yet, so one connection is tried; it succeeds
    // and the journal goes to the share.
    const Loaded reachable = Read(keys + "DbNetLocal=0\n", QStringLiteral("/prog/"), QDate(2026, 1, 1), 0);
    EXPECT_EQ(reachable.connects, 1);
    EXPECT_EQ(reachable.settings.JournalDir, share.path());

    // The connection fails here. Without DbNetLocal=0 the journal falls back to the program
    // directory and the exam still loads; with it the same failure ends the load.
    const Loaded fallback = Read(keys);
    EXPECT_EQ(fallback.outcome, SetupOutcome::Loaded);
    EXPECT_EQ(fallback.settings.JournalDir, QStringLiteral("/prog/"));
    EXPECT_FALSE(fallback.settings.JournalOnShare);
    EXPECT_EQ(Read(keys + "DbNetLocal=0\n").outcome, SetupOutcome::ShareUnreachable);

    // An empty file is enough, as only the presence of the journal is asked for. The default
    // answer is a failure, so the load below could not reach the share by connecting.
    WriteWholeFile(share.filePath(QStringLiteral("Journal.fqj")), "");
    const Loaded present = Read(keys + "DbNetLocal=0\n");
    EXPECT_EQ(present.connects, 0) << "a journal already there needs no connection";
    EXPECT_EQ(present.settings.JournalDir, share.path());
}

TEST(ExamSettingsReading, NoSetupSectionChangesNothing) {
    ExamSettings settings;
    settings.LastQuestion = 42;
    // The blank before the bracket makes this another section name, so the text counts as having
    // no setup and the marker value 42 must stay.
    TextLines text(std::string("[setup ]\nAllZ=3\n"));
    TextLines scratch;
    EXPECT_EQ(ReadExamSettings(text, settings, SetupContext{}, scratch), SetupOutcome::NoSetup);
    EXPECT_EQ(settings.LastQuestion, 42);
}

TEST(ExamText, KindsByExtensionAndThePlainMarker) {
    EXPECT_EQ(ExamFileKindOf(QStringLiteral("/a/b.UKV")), ExamKind::Uniform);
    EXPECT_EQ(ExamFileKindOf(QStringLiteral("b.fkv")), ExamKind::QuestionFile);
    EXPECT_EQ(ExamFileKindOf(QStringLiteral("b.fqm")), ExamKind::None);
    QTemporaryDir dir;
    TextLines text;
    StreamContainer container;
    // Both forms are written to the same path and read with the same arguments, so the reader has
    // to tell them apart by the content of the file.
    for (bool scrambled : {false, true}) {
        test::WriteQuestionFile(dir.filePath(QStringLiteral("q.fkv")), "[Setup]\nAllZ=4\n", scrambled);
        ReadExamText(dir.filePath(QStringLiteral("q.fkv")), ExamKind::QuestionFile, text, container);
        EXPECT_EQ(ReadInteger(text, "AllZ", 0), 4);
    }
    test::WriteUniformExam(dir.filePath(QStringLiteral("u.ukv")), "[Setup]\nAllZ=6\n");
    ReadExamText(dir.filePath(QStringLiteral("u.ukv")), ExamKind::Uniform, text, container);
    EXPECT_EQ(text[0], "[Setup]");
    EXPECT_THROW(ReadExamText(dir.filePath(QStringLiteral("missing.ukv")), ExamKind::Uniform, text, container),
                 EFOpenError);
}

#ifndef KAVRO_UNDER_ASAN
TEST(ExamText, AnExamLargerThanMemoryHoldsIsADamagedFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.fkv"));
    // The text is a little over 64 MiB. One copy fits into the 96 MiB allowed below, while the
    // file's bytes and the text together need about 128 MiB.
    WriteWholeFile(path, ScrambleWithHeader("[Setup]\r\n" + std::string(64u << 20, 'a'), ExamFileKey(), 100));
    // Room for the file's bytes, not for its text beside them.
    EXPECT_EQ(test::InChildWithMemoryRoom(96u << 20,
                                          [&] {
                                              // The result tells the cases apart: 0 is the
                                              // expected ECorruptFile with the text left empty, 2
                                              // the same error with text left over, 3 another
                                              // exception such as std::bad_alloc, and 4 no error.
                                              TextLines text;
                                              StreamContainer container;
                                              try {
                                                  ReadExamText(path, ExamKind::QuestionFile, text, container);
                                              } catch (const ECorruptFile&) {
                                                  return text.Empty() ? 0 : 2;
                                              } catch (...) {
                                                  return 3;
                                              }
                                              return 4;
                                          }),
              0);
}
#endif

} // namespace
} // namespace kavro
