// The in-progress record of a run, and the recovery of runs whose program died, with real processes, in a
// local journal directory and in one on the tests' own Samba server.
#include "results/RunRecord.h"

#include "files/Codec.h"
#include "files/JournalLines.h"
#include "files/Keys.h"
#include "files/LoadExamSettings.h"
#include "net/NetworkShares.h"
#include "support/CrashPoints.h"
#include "support/SambaServer.h"
#include "texts/Cp1251.h"
#include "util/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace kavro {
namespace {

// Journals and records hold Windows-1251 bytes, so texts written here as UTF-8 are converted
// before they are set or compared.
std::string Cp(const char* utf8) {
    return ToCp1251(QString::fromUtf8(utf8));
}

// Waits until the child has ended and gives its raw status for the WIF macros. The loop repeats a
// wait that a signal interrupted; it needs a child that nobody has waited for yet, since any other
// pid would fail forever.
int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return status;
}

enum class Where { Local, Share };

// Holds one exam of four questions, its run and a journal directory, either local or on the Samba
// server. Tests change the run with Answer, take a snapshot of it with Entry and give that to a
// RunRecorder. They write through the path that Journals returns but look at the files through
// localJournals, which on a share is the server's own disk.
class RunRecordFixture : public ::testing::Test {
protected:
    explicit RunRecordFixture(Where backend) : where(backend) {}

    void SetUp() override {
        if (OnShare()) {
            KAVRO_NEED_SAMBA(server());
            DisconnectNetworkShare(server().Unc());
            // Connected before any journal path is used; the disconnect before it makes sure that
            // this login is really tried.
            ASSERT_EQ(ConnectNetworkShare(server().Unc(), server().User(), server().Password()), ShareConnected);
        }
        settings.KeepJournals = true;
        // The index of the last question, counted from 0: the exam has four.
        settings.LastQuestion = 3;
        settings.WriteReportFile = true;
        settings.SubjectTitle = Cp("Физика");
        // The name holds "@", the separator of the journal lines, and must come out as "Иванов
        // Иван".
        examinee = {Cp("10А"), Cp("Иванов@Иван"), ""};
        options.Today = QDate(2006, 3, 5);
        // One line per question with the chosen answer. A recorded report thus shows which state
        // of the run it was taken from: answers 1 and 2 of four give 1, 2, 0, 0.
        options.ReportText = [](const RunContext& context) {
            std::string text;
            for (int q = 0; q <= context.Settings.LastQuestion; ++q)
                text += std::to_string(context.Run.ChosenAnswers[static_cast<size_t>(q)]) + "\r\n";
            return text;
        };
        run.Unfinished = true;
    }

    void TearDown() override {
        if (OnShare()) {
            DisconnectNetworkShare(server().Unc());
            // An empty path would be the working directory.
            if (!localJournals.isEmpty())
                QDir(localJournals).removeRecursively();
        }
    }
    static test::SambaServer& server() { return test::SambaServer::Shared(); }
    bool OnShare() const { return where == Where::Share; }
    // A forked child is another workstation: on a share, a client of its own.
    void InChild() const {
        if (OnShare())
            server().BecomeAnotherWorkstation();
    }

    // The journals of the test, ready as the window's start leaves them.
    QString Journals() {
        // Static, so that tests run one after another in the same process get different folders on
        // the shared server.
        static int serial = 0;
        if (OnShare()) {
            // Named with the process too: the suite's Samba server is every share test's at once.
            const QString folder =
                QStringLiteral("Журналы %1 %2").arg(QCoreApplication::applicationPid()).arg(++serial);
            // The same folder under two names: this one on the server's disk, the returned one as
            // the workstations reach it.
            localJournals = server().Local(folder);
            EXPECT_TRUE(QDir().mkpath(localJournals));
            return Journals(server().Unc(folder));
        }
        localJournals = journals.path();
        return Journals(journals.path());
    }
    // Journals in `dir`, ready as the window's start leaves them.
    QString Journals(const QString& dir) {
        // The call also points `settings` at this directory. A test that prepares a second one has
        // to set JournalDir back before it goes on with the first.
        settings.JournalDir = dir;
        JournalState prepared;
        PrepareJournals(settings, prepared, random);
        return dir;
    }
    void Answer(int q, int chosen) {
        // Answer 1 is the correct one for each question, so choosing 1 is right and choosing 2 is
        // wrong.
        run.CorrectAnswers[static_cast<size_t>(q)] = 1;
        run.ChosenAnswers[static_cast<size_t>(q)] = chosen;
    }
    JournalEntry Entry() const {
        return MakeJournalEntry({settings, run, examText, texts, examFile, examinee}, options);
    }
    std::string Read(const QString& dir, const char* name) const {
        return ReadWholeFile(JoinPath(dir, QString::fromUtf8(name)));
    }
    // The records in the test's journals, looked at directly.
    QStringList Records() const {
        // Hidden files are included, so a leftover temporary file counts as well. Directories are
        // not, so records moved into a subfolder no longer count.
        return QDir(JoinPath(localJournals, QLatin1String(InProgressDirectoryName)))
            .entryList(QDir::Files | QDir::Hidden);
    }
    // A run that records two answers of four and is then killed.
    void KilledRun(const QString& dir) {
        // The child works on its own copy of the fixture: its answers never reach the parent's
        // `run`.
        const pid_t child = fork();
        if (child == 0) {
            InChild();
            RunRecorder record;
            Answer(0, 1);
            record.Update(dir, Entry(), random);
            Answer(1, 2);
            record.Update(dir, Entry(), random);
            // SIGKILL cannot be caught, so neither Finish nor a destructor runs, and the record
            // stays as the second Update left it.
            std::raise(SIGKILL);
        }
        // Also proves that the child got as far as the kill: one that ended in any other way is no
        // killed run.
        ASSERT_TRUE(WIFSIGNALED(WaitFor(child)));
        ASSERT_EQ(Records().size(), 1);
    }

    QTemporaryDir journals;
    QString localJournals; // the journals of Journals() on this machine
    QTemporaryDir closed;  // the same run, closed at the same question
    ExamSettings settings;
    ExamRun run;
    TextLines examText;
    InterfaceTexts texts;
    QString examFile = QStringLiteral("/exams/c.fkv");
    Examinee examinee;
    JournalWriteOptions options;
    Random random{5};

private:
    const Where where;
};

// The cases that hold on both backends.
class RunRecordTest : public RunRecordFixture, public ::testing::WithParamInterface<Where> {
protected:
    RunRecordTest() : RunRecordFixture(GetParam()) {}
};

// Kills at every write, in a local journal directory only: those on a share are the crash stress's
// (share-stress.sh), whose workstations are processes of their own.
class RunRecordCrashTest : public RunRecordFixture {
protected:
    RunRecordCrashTest() : RunRecordFixture(Where::Local) {}
};

INSTANTIATE_TEST_SUITE_P(Backends, RunRecordTest, ::testing::Values(Where::Local, Where::Share),
                         [](const ::testing::TestParamInfo<Where>& info) {
                             return std::string(info.param == Where::Local ? "Local" : "Share");
                         });

TEST_P(RunRecordTest, AKilledRunIsRecordedAtTheNextStartAsClosingAtItsQuestionWouldHave) {
    const QString dir = Journals();
    KilledRun(dir);
    EXPECT_EQ(Read(dir, "Journal.fqj"), "") << "nothing yet: the program died";

    // The same two answers are given once more, this time in the parent and closed in the normal
    // way. That journal is the pattern for the recovered one.
    const QString other = Journals(closed.path());
    Answer(0, 1);
    Answer(1, 2);
    JournalState state;
    WriteJournals({settings, run, examText, texts, examFile, examinee}, state, options);
    const std::string expected = Read(other, "Journal.fqj");
    // Question 1 is right, question 2 wrong, and the two that were never answered are written as 0
    // too, hence 1000. Percent and grade stay 0 because the run was not finished.
    ASSERT_EQ(expected, Cp("05/03/06@10А@Иванов Иван@1@1000@0@0@1_050306 Иванов Иван 1.fqr\r\n"));

    // Journals(closed.path()) had moved the settings to the other directory.
    settings.JournalDir = dir;
    JournalState next;
    PrepareJournals(settings, next, random); // the next start
    EXPECT_EQ(Read(dir, "Journal.fqj"), expected);
    EXPECT_EQ(Read(dir, "JTema.fqj"), Read(other, "JTema.fqj"));
    const QString report = QStringLiteral("report/") + FromCp1251(Cp("1_050306 Иванов Иван 1.fqr"));
    // The report comes from the text kept in the record, since the process that could have built
    // it is gone.
    EXPECT_EQ(LoadUnscrambledText(JoinPath(dir, report), ReportFileKey(), ""), "1\r\n2\r\n0\r\n0\r\n");
    EXPECT_EQ(Records(), QStringList()) << "recorded once, and removed";

    PrepareJournals(settings, next, random);
    EXPECT_EQ(Read(dir, "Journal.fqj"), expected) << "never twice";
}

TEST_P(RunRecordTest, SeveralWorkstationsStartingAtOnceRecordTheRunOnce) {
    const QString dir = Journals();
    KilledRun(dir);
    // The pipe is a starting gate: nothing is ever written to it, and a read returns only once no
    // process holds its writing end any more.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> starts;
    for (int i = 0; i < 8; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // Each child has inherited the writing end. If it kept its copy, the gate would never
            // open for anyone.
            close(go[1]);
            InChild();
            char byte;
            (void)!read(go[0], &byte, 1); // all wait here until the pipe closes
            JournalState state;
            // A seed of its own: the children would otherwise all draw the same numbers from the
            // copied generator.
            Random mine(static_cast<uint32_t>(i));
            PrepareJournals(settings, state, mine);
            // _exit skips the exit handlers and output buffers that the child took over from the
            // test program.
            _exit(0);
        }
        starts.push_back(child);
    }
    close(go[0]);
    // The last copy on the parent's side; from here on the starts run against each other.
    close(go[1]);
    for (pid_t pid : starts)
        EXPECT_TRUE(WIFEXITED(WaitFor(pid)));
    EXPECT_EQ(Read(dir, "Journal.fqj"), Cp("05/03/06@10А@Иванов Иван@1@1000@0@0@1_050306 Иванов Иван 1.fqr\r\n"));
    // Starts that came too late must not leave a second report, nor a hidden temporary one.
    EXPECT_EQ(QDir(JoinPath(localJournals, QStringLiteral("report"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(Records(), QStringList());
}

TEST_P(RunRecordTest, ARunStillGoingIsLeftAloneAndItsEndRemovesTheRecord) {
    const QString dir = Journals();
    // The recorder lives until the end of the test. As long as it has not finished, its run counts
    // as still going.
    RunRecorder record;
    Answer(0, 1);
    ASSERT_TRUE(record.Update(dir, Entry(), random));
    const QString path = record.Path();
    Answer(1, 1);
    ASSERT_TRUE(record.Update(dir, Entry(), random));
    EXPECT_EQ(record.Path(), path) << "one record per run, replaced";
    EXPECT_EQ(Records().size(), 1) << "no temporary file left beside it";
    // Beside the lock, as any reader that takes none.
    QFile file(JoinPath(JoinPath(localJournals, QLatin1String(InProgressDirectoryName)), Records().value(0)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A record lies scrambled on the disk, under the same key as the reports, and has to be
    // unscrambled before it is parsed.
    const std::optional<JournalEntry> held =
        ParseRunRecord(UnscrambleBytes(file.readAll().toStdString(), ReportFileKey(), ""));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->Marks, "1100");

    // Another workstation starting now: this run goes on, so it is not written.
    const pid_t child = fork();
    if (child == 0) {
        InChild();
        // The number of recovered runs becomes the exit status, the simplest way to bring it back
        // to the parent; 0 means that the run was left alone.
        _exit(RecoverAbandonedRuns(dir, random));
    }
    const int status = WaitFor(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read(dir, "Journal.fqj"), "");

    record.Finish();
    EXPECT_EQ(Records(), QStringList());
    EXPECT_EQ(RecoverAbandonedRuns(dir, random), 0);
}

TEST_F(RunRecordCrashTest, ARecoveryKilledAtAnyStepLeavesTheRunRecordedOnce) {
    if (!test::CanTraceChildren())
        GTEST_SKIP() << "strace cannot watch a process here";
    const QString dir = journals.path();
    localJournals = dir;
    settings.JournalDir = dir;
    std::string line;
    // Each round builds the directory with one killed run, has the recovery killed at one write,
    // and then checks what the next start makes of the remains.
    const int kills = test::KillAtEveryWrite(
        [&] {
            // Everything is removed first, so no round inherits a journal line or a record from
            // the one before.
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
            JournalState prepared;
            PrepareJournals(settings, prepared, random);
            KilledRun(dir);
        },
        [&] { return RecoverAbandonedRuns(dir, random); },
        [&](const std::string& syscall, int occurrence) {
            const std::string moment = syscall + " #" + std::to_string(occurrence);
            JournalState next;
            PrepareJournals(settings, next, random); // the next start
            std::vector<std::string> lines;
            ForEachJournalLine(Read(dir, "Journal.fqj"), [&](std::string_view l) { lines.emplace_back(l); });
            // No line would mean a lost run, two a run recorded twice.
            ASSERT_EQ(lines.size(), 1u) << moment;
            if (line.empty())
                line = lines[0];
            // In Windows-1251 the first 20 bytes hold the date, the group and the surname with its
            // space. The later fields, with the report's file name, may differ between rounds.
            EXPECT_EQ(lines[0].substr(0, 20), line.substr(0, 20)) << moment;
            EXPECT_EQ(Records(), QStringList()) << moment;
        });
    // Guards against a test that passes because hardly anything was killed.
    EXPECT_GE(kills, 6);
}

TEST_P(RunRecordTest, UnreadableRecordsAreMovedAsideAndReportedOnce) {
    const QString dir = Journals();
    KilledRun(dir);
    const QString inProgress = JoinPath(localJournals, QLatin1String(InProgressDirectoryName));
    for (const char* name : {"torn.run", "foreign.run"}) {
        QFile file(JoinPath(inProgress, QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The torn file starts like a record and stops within its date; the foreign one has
        // nothing of a record.
        file.write(name[0] == 't' ? "KavroRun 1\r\n2006" : "\x01\x02\x03 not ours");
    }
    JournalState state;
    PrepareJournals(settings, state, random);
    // Sorted because the order in which the records are found is not part of the promise.
    std::sort(state.SetAsideRecords.begin(), state.SetAsideRecords.end());
    EXPECT_EQ(state.SetAsideRecords, (std::vector<QString>{QStringLiteral("foreign.run"), QStringLiteral("torn.run")}));
    EXPECT_EQ(Records(), QStringList()) << "the good record is written, the others moved";
    EXPECT_EQ(QDir(JoinPath(inProgress, QStringLiteral("damaged"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("foreign.run"), QStringLiteral("torn.run")}));
    EXPECT_NE(Read(dir, "Journal.fqj"), "");
    PrepareJournals(settings, state, random);
    // The same state is passed again, so the list has to be emptied by the call and not merely
    // left without additions.
    EXPECT_TRUE(state.SetAsideRecords.empty()) << "said once";
}

TEST(RunRecordText, HoldsTheEntryAndRefusesWhatIsNoRecord) {
    JournalEntry entry;
    entry.SubjectFile = "c.fkv";
    entry.SubjectTitle = Cp("Физика");
    entry.QuestionCount = 4;
    entry.GradeScale = 5;
    entry.Date = QDate(2006, 3, 5);
    // The separator, the CR and the LF each become one space, which gives "10 A" with two spaces
    // after it.
    entry.Group = "10@A\r\n";
    entry.Name = Cp("Иванов");
    entry.Marks = "1200";
    entry.WithReport = true;
    // The report may hold "@" and line ends: it comes back unchanged, unlike the fields before it.
    entry.ReportText = "00:01\r\n@\r\n";
    const std::string text = RunRecordText(entry);
    const std::optional<JournalEntry> back = ParseRunRecord(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Group, "10 A  ") << "as the journal line will hold it";
    EXPECT_EQ(back->Name, entry.Name);
    EXPECT_EQ(back->SubjectTitle, entry.SubjectTitle);
    EXPECT_EQ(back->Date, entry.Date);
    EXPECT_EQ(back->Marks, entry.Marks);
    EXPECT_EQ(back->ReportText, entry.ReportText);
    EXPECT_TRUE(back->WithReport && back->Unfinished);
    // Nothing, plain text, a record cut after 20 bytes, and one with an "x" put before its first
    // "@", which spoils a single field while the rest stays whole.
    for (const std::string& bad : {std::string(), std::string("garbage"), text.substr(0, 20),
                                   text.substr(0, text.find("@")) + "x" + text.substr(text.find("@"))})
        EXPECT_FALSE(ParseRunRecord(bad)) << bad;

    // A kept finished run, for journals elsewhere (a path may hold "@").
    entry.Unfinished = false;
    // A percentage may be negative, and the sign has to survive the way through the text.
    entry.Percent = -12;
    entry.Grade = 2;
    entry.ReportFile = Cp("1_050306 Иванов 1.fqr");
    // Unlike the group, the directory must keep its "@": with a space in its place it would name
    // another directory.
    entry.JournalDir = QStringLiteral(u"\\\\server\\журналы@лаб");
    const std::optional<JournalEntry> kept = ParseRunRecord(RunRecordText(entry));
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->Unfinished);
    EXPECT_EQ(kept->Percent, -12);
    EXPECT_EQ(kept->Grade, 2);
    EXPECT_EQ(kept->ReportFile, entry.ReportFile);
    EXPECT_EQ(kept->JournalDir, entry.JournalDir);
    EXPECT_FALSE(kept->EndTold);
    entry.EndTold = true;
    EXPECT_TRUE(ParseRunRecord(RunRecordText(entry))->EndTold);
    // The records of the programs before: the second knew no end told (a run that never ended),
    // the first held abandoned runs only, of the journals it lies beside.
    const std::optional<JournalEntry> second =
        ParseRunRecord("KavroRun 2\r\n20060305@10A@N@c.fkv@T@4@5@1200@0@0@75@4@r.fqr@\\\\server\\a@b\r\nreport");
    // Here the directory is the rest of the line after the report's name, so the "@" within it
    // does not start a new field.
    ASSERT_TRUE(second);
    EXPECT_TRUE(!second->Unfinished && second->Grade == 4 && !second->EndTold);
    EXPECT_EQ(second->JournalDir, QStringLiteral("\\\\server\\a@b"));
    const std::optional<JournalEntry> first =
        ParseRunRecord("KavroRun 1\r\n20060305@10A@N@c.fkv@T@4@5@1200@0\r\nreport");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->Unfinished && first->JournalDir.isEmpty() && first->ReportText == "report");
}

TEST(KeptRunTest, ARecordOnTheWorkstationIsWrittenIntoItsOwnJournalsOnly) {
    QTemporaryDir base;
    QTemporaryDir mine;
    QTemporaryDir other;
    for (const QTemporaryDir* dir : {&mine, &other}) {
        ExamSettings settings;
        settings.JournalDir = dir->path();
        JournalState prepared;
        CreateJournals(settings, prepared);
    }
    JournalEntry entry;
    entry.Date = QDate(2006, 3, 5);
    entry.Group = "10A";
    entry.Name = "N";
    entry.SubjectFile = "c.fkv";
    entry.Marks = "11";
    entry.Unfinished = false;
    entry.Percent = 100;
    entry.Grade = 5;
    entry.JournalDir = mine.path();
    RunRecorder record;
    // After Keep the record may be recovered although `record` still exists, unlike the record of
    // a run that is still being updated.
    ASSERT_TRUE(record.Keep(base.path(), entry));
    Random random(3);
    // The entry names `mine` as its journals, so a start with `other` writes nothing and leaves
    // the record where it is for the right one.
    EXPECT_EQ(RecoverKeptRuns(base.path(), other.path(), random), 0);
    EXPECT_EQ(ReadWholeFile(other.filePath(QStringLiteral("Journal.fqj"))), "");
    EXPECT_EQ(RecoverKeptRuns(base.path(), mine.path(), random), 1);
    EXPECT_EQ(ReadWholeFile(mine.filePath(QStringLiteral("Journal.fqj"))), "05/03/06@10A@N@1@11@100@5@\r\n");
    EXPECT_EQ(RecoverKeptRuns(base.path(), mine.path(), random), 0) << "once";

    // A line that reached the journal though its write was answered as failed: the mark made before it tells.
    const QString journal = mine.filePath(QStringLiteral("Journal.fqj"));
    const std::string before = ReadWholeFile(journal);
    entry.Name = "M";
    RunRecorder again;
    ASSERT_TRUE(again.Update(base.path(), entry));
    const std::string line = "05/03/06@10A@M@1@11@100@5@";
    // The mark holds the line and the journal's size before the append. It has to be made first:
    // taken afterwards, the size would already include the line that a recovery must look for.
    ASSERT_TRUE(again.MarkLine(line, FileSizeOf(journal)));
    ASSERT_TRUE(AppendLineToFile(journal, line, WriteShareRead));
    ASSERT_TRUE(again.Keep(base.path(), entry));
    // The run counts as recovered, hence 1, but the line is found behind the marked size and is
    // not written again.
    EXPECT_EQ(RecoverKeptRuns(base.path(), mine.path(), random), 1);
    EXPECT_EQ(ReadWholeFile(journal), before + line + "\r\n") << "not twice";
}

} // namespace
} // namespace kavro
