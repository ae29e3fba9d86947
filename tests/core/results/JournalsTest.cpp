/*
 * Pins down, byte for byte, what a workstation writes into the subject journal, the result journal
 * and the report directory. The first tests check the text helpers alone. The others set up an
 * exam run in the fixture, call WriteJournals and read the files back. JournalState links
 * successive calls: it keeps the subject number once looked up and tells what became of the last
 * report. Files held open, size-limited children and killed children then show that a failure
 * leaves neither half a line nor half a report.
 */
#include "results/Journals.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "support/ExamFiles.h"
#include "support/FileLimit.h"
#include "texts/Cp1251.h"
#include "util/ProgramValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kavro {
namespace {

using test::Cp1251Text;

// The files hold Windows-1251 while the literals here are UTF-8, so Cyrillic text has to pass
// through this before it is compared with file bytes.
std::string Cp(const char* utf8) {
    return ToCp1251(QString::fromUtf8(utf8));
}

// Each view is copied into a string because it points into text, which is often a temporary such
// as the result of Read and is gone after the calling statement.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    ForEachJournalLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// Separators plus one, so seven @ signs make eight fields, and an empty record still counts as one
// field.
int FieldCount(const std::string& record) {
    return static_cast<int>(std::count(record.begin(), record.end(), '@')) + 1;
}

// Holds one exam run and everything needed to file it. Tests change settings, run, examinee or
// options first and then call WriteJournals with Context(); state is carried over between calls
// within one test.
class JournalsTest : public ::testing::Test {
protected:
    // Creates an empty subject journal but no result journal. Tests that expect a result line have
    // to write Journal.fqj themselves, since an append does not create it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings.JournalDir = dir.path();
        // The index of the last question, counted from 0, so the exam has three questions and its
        // subject record ends in @3@5.
        settings.LastQuestion = 2;
        settings.SubjectTitle = Cp("Физика");
        examinee = {Cp("10А"), Cp("Иванов Иван"), ""};
        // Fixes the date for every expected text: 05/03/06 in the journal line and 050306 in the
        // report's file name.
        options.Today = QDate(2006, 3, 5);
        options.Random = &random;
        // Replaces the real report with one short line and notes the report kind it was asked for,
        // which can differ from the one in settings.
        options.ReportText = [this](const RunContext& context) {
            reportKindSeen = context.Settings.ReportKind;
            return std::string("report of ") + context.Examinee.Name + "\r\n";
        };
        settings.ReportKind = 2;
        Write("JTema.fqj", "");
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    std::string Read(const char* name) const { return ReadWholeFile(Path(name)); }
    void Write(const char* name, const std::string& bytes) const { WriteWholeFile(Path(name), bytes); }
    // Put together anew at each call, so changes a test makes to the run or the settings before
    // calling it are included.
    RunContext Context() const { return {settings, run, examText, texts, examFile, examinee}; }

    // Three questions: right, wrong, don't-know.
    void FinishRun(int percent = 66, int grade = 4) {
        run.CorrectAnswers = {};
        run.ChosenAnswers = {};
        run.CorrectAnswers[0] = 1, run.ChosenAnswers[0] = 1;
        run.CorrectAnswers[1] = 2, run.ChosenAnswers[1] = 3;
        run.CorrectAnswers[2] = 4, run.ChosenAnswers[2] = DontKnowAnswer;
        run.Percent = percent;
        run.Grade = grade;
        run.Unfinished = false;
    }

    QTemporaryDir dir;
    ExamSettings settings;
    ExamRun run;
    TextLines examText;
    InterfaceTexts texts;
    QString examFile = QStringLiteral("/exams/c.fkv");
    Examinee examinee;
    JournalState state;
    JournalWriteOptions options;
    Random random{3};
    // Stays at -1 until a report text is requested.
    int reportKindSeen = -1;
};

// After each removal the search begins again at the front, so pieces that only then come together
// go as well: "aabb" becomes "ab" and then "". "ababa" loses its first "aba" and keeps "ba". An
// empty part must leave the text alone, since it would be found without end.
TEST(JournalTextTest, RemoveSubstringSearchesAgainFromTheStart) {
    const struct {
        const char *text, *part, *expected;
    } cases[] = {{"aabb", "ab", ""},           {"И.И. Иванов", ".", "ИИ Иванов"},
                 {"a\r\n\r\nb", "\r\n", "ab"}, {"a\r\r\nn", "\r\n", "a\rn"},
                 {"abc", "", "abc"},           {"ababa", "aba", "ba"}};
    for (const auto& c : cases)
        EXPECT_EQ(RemoveSubstring(Cp(c.text), Cp(c.part)), Cp(c.expected)) << c.text;
}

// CR LF counts as one line end, so the doubled pair gives exactly one empty line. A line end at
// the very end of the text opens no further line, and the length of 15 is passed because the
// literal contains a NUL.
TEST(JournalTextTest, LinesEndAtCrLfLoneCrLoneLfAndNul) {
    EXPECT_EQ(Lines(std::string("a\r\nb\rc\nd\r\n\r\ne\0f", 15)),
              (std::vector<std::string>{"a", "b", "c", "d", "", "e", "f"}));
    EXPECT_EQ(Lines("a\r"), std::vector<std::string>{"a"});
    EXPECT_EQ(Lines("\n"), std::vector<std::string>{""});
    EXPECT_TRUE(Lines("").empty());
}

// Every @, CR, LF and tab in a field becomes one space, so CR LF leaves two. Titles are also
// trimmed and cut at 255 characters. File names differ: their line breaks are dropped, so
// "ex\r\nam.fkv" becomes "exam.fkv", while an @ still turns into a space.
TEST(JournalTextTest, FieldsNeverGainOrLoseSeparators) {
    EXPECT_EQ(JournalField(Cp("a@b\r\nc\td")), "a b  c d");
    EXPECT_EQ(SubjectTitle(Cp("  Тема\r\nвторая@часть \t")), Cp("Тема  вторая часть"));
    EXPECT_EQ(SubjectTitle(std::string(300, 'x')).size(), 255u);
    EXPECT_EQ(SubjectFileName(QStringLiteral("C:\\Exams\\a@b.fkv")), "a b.fkv");
    EXPECT_EQ(SubjectFileName(QStringLiteral("/e/ex\r\nam.fkv")), "exam.fkv");
    EXPECT_EQ(SubjectRecord(3, "a@b", "x\r\ny", 4, 5), "3@a b@x  y@4@5");
}

// Dots are removed and path separators become underscores: "../../etc/passwd" loses its dots,
// leaving "//etc/passwd", and ends as "__etc_passwd". A name made of dots alone comes out empty.
// In the file name only this part is free text; the subject number, the date and the counter stand
// around it.
TEST(JournalTextTest, ReportNamePartCannotLeaveTheReportDirectory) {
    const struct {
        const char *name, *expected;
    } cases[] = {{"  И.И. Иванов ", "ИИ Иванов"},
                 {"../../etc/passwd", "__etc_passwd"},
                 {"..", ""},
                 {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
                 {"x@y", "x y"},
                 {"tab\there\x01", "tab here"}};
    for (const auto& c : cases)
        EXPECT_EQ(ReportNamePart(Cp(c.name)), Cp(c.expected)) << c.name;
    EXPECT_EQ(ReportNamePart(std::string(300, 'n')).size(), 100u);
    EXPECT_EQ(ReportFileName(3, QDate(2006, 3, 5), Cp("Иванов Иван"), 1), Cp("3_050306 Иванов Иван 1.fqr"));
}

// Either the file name or the title is enough for a match, but an empty title matches nothing. A
// subject that is not found gets the next number, here 3 after two lines.
TEST_F(JournalsTest, LookUpByFileNameOrTitleWithoutRegardToCase) {
    Write("JTema.fqj", Cp1251Text("1@A.FKV@Алгебра@10@5\n2@B.FKV@Геометрия@12@5\n"));
    const struct {
        const char *file, *title;
        int number;
        bool found;
    } cases[] = {{"b.fkv", "Нечто", 2, true},
                 {"c.fkv", "АЛГЕБРА", 1, true},
                 {"c.fkv", "Физика", 3, false},
                 {"c.fkv", "", 3, false}};
    for (const auto& c : cases) {
        // The lookup lives inside the loop body, so a journal it still holds is released before
        // the next row opens it again.
        SubjectLookup lookup = LookUpSubject(Path("JTema.fqj"), Cp(c.file), Cp(c.title));
        EXPECT_EQ(lookup.Number, c.number) << c.file << " " << c.title;
        EXPECT_EQ(lookup.Found, c.found) << c.file;
        EXPECT_EQ(lookup.File != nullptr, !c.found) << "a new exam keeps the journal held for its record";
    }
}

TEST_F(JournalsTest, LookUpCountsNonEmptyLinesAndCopesWithBadNumbers) {
    Write("JTema.fqj", "1@a@x@1@5\r\n \t\r\n2@b@y@1@5\r\n");
    EXPECT_EQ(LookUpSubject(Path("JTema.fqj"), "new", "new").Number, 3) << "blank lines are not counted";
    Write("JTema.fqj", "one@a@x@1@5\r\n-4@b@y@1@5\r\n");
    // The subject is on the second line and -4 is not accepted as a number, so it gets 2.
    EXPECT_EQ(LookUpSubject(Path("JTema.fqj"), "b", "").Number, 2) << "no number: the line's place";
    EXPECT_EQ(LookUpSubject(Path("missing.fqj"), "b", "").Number, 1);
    // Not found and no open file together mean that the journal could not be read. The number 1 is
    // then no real answer, and a run must not be filed under it.
    EXPECT_EQ(LookUpSubject(Path("missing.fqj"), "b", "").File, nullptr);
}

TEST_F(JournalsTest, PrepareCreatesMissingJournalsAndKeepsExistingOnes) {
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    // Program() is shared by the whole process, so the old directory is put back right after the
    // call, before any check, and later tests do not write into this temporary one.
    const QString previousProgramDir = Program().ProgramDir;
    Program().ProgramDir = programDir.path() + QLatin1Char('/');
    Write("Journal.fqj", "kept\r\n");
    // Cleared first so that the check below proves PrepareJournals sets it again: a newly loaded
    // exam has to be looked up anew.
    state.SubjectLookupPending = false;
    PrepareJournals(settings, state);
    Program().ProgramDir = previousProgramDir;
    EXPECT_TRUE(state.SubjectLookupPending);
    EXPECT_EQ(Read("JTema.fqj"), "");
    EXPECT_EQ(Read("Journal.fqj"), "kept\r\n");
    EXPECT_FALSE(QFile::exists(Path("JSpisok.fqj"))) << "the examinee list is no journal of the shared directory";
    EXPECT_TRUE(QFile::exists(programDir.filePath(QStringLiteral("JSpisok.fqj"))));
}

TEST_F(JournalsTest, FinishedRunsAddTheSubjectOnceAndCountTheirReportFiles) {
    Write("JTema.fqj", Cp("1@a.fkv@Алгебра@10@5")); // no line end at the end
    Write("Journal.fqj", "");
    FinishRun();
    WriteJournals(Context(), state, options);
    EXPECT_FALSE(state.SubjectLookupPending);
    // The only existing line lacks its line end but still counts, so the new subject becomes
    // number 2.
    EXPECT_EQ(state.SubjectNumber, 2);
    EXPECT_EQ(reportKindSeen, 0) << "the file holds every answer";
    EXPECT_EQ(settings.ReportKind, 2);
    // With the journal ruined, a second lookup would give another number or add a record. An
    // unchanged file and the number 2 in the second line show that the state was used.
    Write("JTema.fqj", "unreadable now"); // the loaded exam keeps its number without a new lookup
    FinishRun(100, 5);
    WriteJournals(Context(), state, options);

    EXPECT_EQ(Read("JTema.fqj"), "unreadable now");
    const std::vector<std::string> lines = Lines(Read("Journal.fqj"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Cp("05/03/06@10А@Иванов Иван@2@102@66@4@2_050306 Иванов Иван 1.fqr"));
    // The last number in the file name counts the reports with the same subject, date and name, so
    // the second run gets 2 and does not overwrite the first report.
    EXPECT_EQ(lines[1], Cp("05/03/06@10А@Иванов Иван@2@102@100@5@2_050306 Иванов Иван 2.fqr"));
    const QString report = dir.filePath(QStringLiteral("report/")) + FromCp1251(Cp("2_050306 Иванов Иван 2.fqr"));
    EXPECT_EQ(state.ReportFilePath, report);
    EXPECT_EQ(LoadUnscrambledText(report, ReportFileKey(), ""), Cp("report of Иванов Иван\r\n"));
}

TEST_F(JournalsTest, ARunWhoseSubjectCannotBeLookedUpIsNotFiledUntilItCan) {
    const std::string subjects = Cp("1@a.fkv@Алгебра@10@5\r\n2@c.fkv@Физика@3@5\r\n");
    Write("Journal.fqj", "");
    settings.WriteReportFile = true;
    FinishRun();
    ScopedRetryPolicy quick({3, 1});
    Write("JTema.fqj", subjects);
    {
        // ReadShareNone keeps everyone else out for this block, so all retries fail and the run
        // stays unfiled.
        const auto holder = OpenFile(Path("JTema.fqj"), ReadShareNone);
        ASSERT_NE(holder, nullptr);
        EXPECT_FALSE(WriteJournals(Context(), state, options)) << "held by another workstation";
    }
    QFile::remove(Path("JTema.fqj"));
    EXPECT_FALSE(WriteJournals(Context(), state, options)) << "missing";
    EXPECT_EQ(Read("Journal.fqj"), "") << "never filed under a guessed number";
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("report"))).exists()) << "nor a report named after one";
    // Still pending, so the next call looks the subject up again instead of going on with a number
    // from a failed attempt.
    EXPECT_TRUE(state.SubjectLookupPending);

    Write("JTema.fqj", subjects);
    // The same run is handed over a third time and now goes in once, as number 2, because c.fkv
    // stands on the second line.
    EXPECT_TRUE(WriteJournals(Context(), state, options));
    EXPECT_EQ(Lines(Read("Journal.fqj")),
              std::vector<std::string>{Cp("05/03/06@10А@Иванов Иван@2@102@66@4@2_050306 Иванов Иван 1.fqr")});
}

TEST_F(JournalsTest, NewSubjectRecordFollowsATornLastLine) {
    Write("JTema.fqj", Cp("1@a.fkv@Алгебра@10@5\r\n2@b.f"));
    Write("Journal.fqj", "");
    FinishRun();
    WriteJournals(Context(), state, options);
    EXPECT_EQ(Lines(Read("JTema.fqj")),
              (std::vector<std::string>{Cp("1@a.fkv@Алгебра@10@5"), "2@b.f", Cp("3@c.fkv@Физика@3@5")}));
}

// The marks are "100": the first answer is right, and the two questions without an answer count as
// 0. Percent and grade are set to 55 and 3, yet an unfinished run is written with 0 and 0, which
// is how readers recognise it. The last field is empty because no report was made.
TEST_F(JournalsTest, AbandonedRunMarksUnreachedQuestionsAsNotAnswered) {
    Write("Journal.fqj", "");
    settings.WriteReportFile = false;
    run.CorrectAnswers[0] = 2, run.ChosenAnswers[0] = 2; // answered right; 1 open, 2 never reached
    run.Percent = 55;
    run.Grade = 3;
    run.Unfinished = true;
    WriteJournals(Context(), state, options);
    EXPECT_EQ(Lines(Read("Journal.fqj")), std::vector<std::string>{Cp("05/03/06@10А@Иванов Иван@1@100@0@0@")});
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("report"))).exists()) << "no report asked for, no directory";
}

TEST_F(JournalsTest, HostileExamineeTextsKeepTheRecordAndTheReportInPlace) {
    Write("JTema.fqj", "");
    Write("Journal.fqj", "");
    settings.SubjectTitle = Cp("Тема@с\r\nпереносом");
    // The journal and the file name treat the same name differently. The journal keeps dots and
    // slashes, which do no harm in a field, and replaces only separators and line breaks. In the
    // file name the dots go and both slashes become underscores, which leaves "__x y  z".
    examinee = {Cp("10@А\r\n"), Cp("../..\\x@y\r\nz"), ""};
    FinishRun();
    WriteJournals(Context(), state, options);
    const std::vector<std::string> lines = Lines(Read("Journal.fqj"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(FieldCount(lines[0]), 8);
    EXPECT_EQ(lines[0], Cp("05/03/06@10 А  @../..\\x y  z@1@102@66@4@1_050306 __x y  z 1.fqr"));
    EXPECT_EQ(Lines(Read("JTema.fqj")), std::vector<std::string>{Cp("1@c.fkv@Тема с  переносом@3@5")});
    // Compares the directories themselves, so a name that climbed out of report/ would show even
    // if the file name looked right.
    EXPECT_EQ(QFileInfo(state.ReportFilePath).absolutePath(),
              QDir(dir.filePath(QStringLiteral("report"))).absolutePath());
}

TEST_F(JournalsTest, ResultLineIsWrittenEvenWhenTheReportCannotBe) {
    Write("Journal.fqj", "");
    // A plain file named report makes it impossible to create the directory. The result matters
    // more than the report, so the line is still written, with an empty last field.
    Write("report", "a file where the directory should be");
    FinishRun();
    WriteJournals(Context(), state, options);
    EXPECT_TRUE(state.ReportFilePath.isEmpty());
    EXPECT_TRUE(state.ReportNotWritten);
    EXPECT_EQ(Lines(Read("Journal.fqj")), std::vector<std::string>{Cp("05/03/06@10А@Иванов Иван@1@102@66@4@")});
}

TEST_F(JournalsTest, AFullReportFolderKeepsTheLineWithoutTheReportAndSaysSo) {
    Write("Journal.fqj", "");
    options.ReportText = [](const RunContext&) { return std::string(20000, 'r'); };
    // The child gets its own copy of the state, so what it noted there is handed back as the exit
    // code, while the files it wrote are read here directly.
    FinishRun();
    // The line fits under the limit, the report does not.
    EXPECT_EQ(test::InChildWithFileSizeLimit(4096,
                                             [&] {
                                                 WriteJournals(Context(), state, options);
                                                 return state.ReportNotWritten ? 1 : 0;
                                             }),
              1);
    EXPECT_EQ(Lines(Read("Journal.fqj")), std::vector<std::string>{Cp("05/03/06@10А@Иванов Иван@1@102@66@4@")});
    // Hidden files are listed too, so a half-written report would show under whatever name it had.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("report"))).entryList(QDir::Files | QDir::Hidden), QStringList());

    options.ReportText = [](const RunContext&) { return std::string("short"); };
    WriteJournals(Context(), state, options);
    EXPECT_FALSE(state.ReportNotWritten);
    EXPECT_FALSE(state.ReportFilePath.isEmpty());
}

TEST_F(JournalsTest, AReportFolderOnAnotherFileSystemReceivesReports) {
    // /dev/shm is a file system of its own on Linux: report/ is an administrator's symlink to it.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/kavro-reports-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    struct stat here {
    }, there{};
    // Two directories lie on the same file system if their device numbers match, and then the test
    // would prove nothing. A rename cannot cross from one file system to another, so a temporary
    // file kept beside the journals could not simply be moved into this report directory.
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &here), 0);
    ASSERT_EQ(::stat(QFile::encodeName(elsewhere.path()).constData(), &there), 0);
    if (here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system here";
    ASSERT_TRUE(QFile::link(elsewhere.path(), Path("report")));
    Write("Journal.fqj", "");
    FinishRun();
    WriteJournals(Context(), state, options);
    EXPECT_FALSE(state.ReportNotWritten);
    ASSERT_FALSE(state.ReportFilePath.isEmpty());
    EXPECT_EQ(LoadUnscrambledText(state.ReportFilePath, ReportFileKey(), ""), Cp("report of Иванов Иван\r\n"));
    // Exactly one entry: the temporary file used on the way is gone from the target directory.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(state.ReportFilePath).fileName()});
}

// The first call finds no result journal and must not create one. In the second the journal
// exists, but KeepJournals is off, so it stays empty.
TEST_F(JournalsTest, NoResultJournalNoLineAndNoJournalsWhenOff) {
    FinishRun();
    WriteJournals(Context(), state, options);
    EXPECT_FALSE(FileExists(Path("Journal.fqj")));
    settings.KeepJournals = false;
    Write("Journal.fqj", "");
    WriteJournals(Context(), state, options);
    EXPECT_EQ(Read("Journal.fqj"), "");
}

TEST_F(JournalsTest, ReportPathStaysWithinTheLimit) {
    examinee.Name = std::string(400, 'N');
    const QString path = SaveReportFile(dir.path(), 12, options.Today, examinee.Name, "text", random);
    // The limit covers the whole path with its directory, not just the file name, and a name of
    // 400 characters still has to end in a file that exists.
    EXPECT_LE(path.size(), 255);
    EXPECT_TRUE(FileExists(path));
}

// A last line without a line end gets one before the new line is added. After "torn\r" only the
// missing LF is supplied, so no empty line appears, and a lone LF is accepted as it is.
TEST_F(JournalsTest, AppendRepairsATornTailAndWritesWholeLines) {
    const struct {
        std::string before, after;
    } cases[] = {{"", "x\r\n"},
                 {"a\r\n", "a\r\nx\r\n"},
                 {"torn", "torn\r\nx\r\n"},
                 {"torn\r", "torn\r\nx\r\n"},
                 {"unix\n", "unix\nx\r\n"}};
    for (const auto& c : cases) {
        Write("j.fqj", c.before);
        EXPECT_TRUE(AppendLineToFile(Path("j.fqj"), "x", WriteShareRead));
        EXPECT_EQ(Read("j.fqj"), c.after) << c.before;
    }
    EXPECT_FALSE(AppendLineToFile(Path("none.fqj"), "x", WriteShareRead));
    EXPECT_FALSE(FileExists(Path("none.fqj"))) << "an append never creates the journal";

    ScopedRetryPolicy quick({3, 1});
    const auto holder = OpenFile(Path("j.fqj"), ReadShareNone);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(AppendLineToFile(Path("j.fqj"), "y", WriteShareRead)) << "held by another workstation";
}

// Builds a journal of the wanted length, numbering the lines from 1. The text is appended after
// the number and therefore has to begin with the separator.
std::string Lines(int count, const char* text) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += std::to_string(i + 1) + text + "\r\n";
    return lines;
}

TEST_F(JournalsTest, AFullDiskLeavesEveryJournalByteForByte) {
    // Both journals end at or past the limit, so neither the new subject nor the result line fits,
    // and the report is larger than any file may grow.
    Write("JTema.fqj", Lines(100, Cp("@a.fkv@Алгебра@10@5").c_str()));
    Write("Journal.fqj", Lines(95, Cp("@10А@Петров@1@102@66@4@").c_str()));
    const std::string subjects = Read("JTema.fqj");
    const std::string results = Read("Journal.fqj");
    options.ReportText = [](const RunContext&) { return std::string(20000, 'r'); };
    FinishRun();
    // The subject journal has 2292 bytes and the result journal 2556, so the limit is 2300. The
    // record of subject 101 needs more than the 8 bytes left, and the result journal is past the
    // limit already.
    const off_t limit = static_cast<off_t>(std::min(subjects.size(), results.size()) + 8);
    EXPECT_EQ(test::InChildWithFileSizeLimit(limit,
                                             [&] {
                                                 WriteJournals(Context(), state, options);
                                                 return 0;
                                             }),
              0);
    EXPECT_EQ(Read("JTema.fqj"), subjects);
    EXPECT_EQ(Read("Journal.fqj"), results);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("report"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    // Temporary files can also lie in a directory beside the journals, so that one is checked as
    // well as report/.
    EXPECT_EQ(QDir(dir.filePath(QLatin1String(InProgressDirectoryName))).entryList(QDir::Files | QDir::Hidden),
              QStringList())
        << "no temporary file either";
}

TEST_F(JournalsTest, AWriterKilledWhileWritingItsReportLeavesNoReportAndTheNextStartCleansUp) {
    const std::string text(20000, 'r');
    // The size limit kills the child in the middle of the report's write, as kill -9 would.
    EXPECT_EQ(test::InChildWithFileSizeLimit(
                  4096,
                  [&] {
                      SaveReportFile(dir.path(), 3, options.Today, examinee.Name, text, random);
                      return 0;
                  },
                  test::PastTheLimit::Kills),
              -1);
    const QDir reports(dir.filePath(QStringLiteral("report")));
    const QDir temporaries(reports.filePath(QLatin1String(InProgressDirectoryName)));
    EXPECT_EQ(reports.entryList(QDir::Files | QDir::Hidden), QStringList())
        << "the name is claimed only by a whole report";
    // What the dead writer got onto the disk lies in the in-progress directory, where no reader
    // looks for reports.
    ASSERT_EQ(temporaries.entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Removing leftovers is part of preparing the journals, so it has to run before the report is
    // saved again.
    PrepareJournals(settings, state, random);
    const QString path = SaveReportFile(dir.path(), 3, options.Today, examinee.Name, text, random);
    // The number is still 1, because the killed attempt never took the final name.
    EXPECT_EQ(QFileInfo(path).fileName(), FromCp1251(Cp("3_050306 Иванов Иван 1.fqr")));
    EXPECT_EQ(LoadUnscrambledText(path, ReportFileKey(), ""), text);
    EXPECT_EQ(reports.entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    EXPECT_EQ(temporaries.entryList(QDir::Files | QDir::Hidden), QStringList())
        << "the dead writer's temporary file is gone";
}

} // namespace
} // namespace kavro
