/*
 * These tests cover choosing a subject from a manager file and starting it, including the network
 * share its exam may lie on. Manager lines are parsed and loaded, ItemSelected or MarkToggled
 * picks an entry, and Start returns the exam path and notes its share in ProgramValues.
 * SubjectChange then settles which share is released, depending on whether the new subject really
 * started. A recording share service and a replaceable Exists function stand in for the network
 * and, in most cases, the disk.
 */
#include "exam/SubjectManager.h"

#include "session/SubjectChange.h"

#include "texts/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kavro;

namespace {

// Manager texts are handled in Windows-1251, while the literals here are UTF-8.
std::string Cp(const char* utf8) {
    return ToCp1251(QString::fromUtf8(utf8));
}

// Records share calls instead of making them. The test chooses the result code in answer, and may
// set onConnect to change what Exists reports while the connection is being made.
struct ShareRecorder : ShareService {
    struct Call {
        QString path;
        std::string user;
        std::string password;
    };
    std::vector<Call> connects;
    std::vector<QString> disconnects;
    int answer = 0;
    std::function<void()> onConnect;

    int ConnectNetworkShare(const QString& path, const std::string& user, const std::string& password) override {
        connects.push_back({path, user, password});
        if (onConnect)
            onConnect();
        return answer;
    }
    void DisconnectNetworkShare(const QString& path) override { disconnects.push_back(path); }
    bool NetworkShareConnected(const QString&) override { return false; }
};

// Builds a manager from text in which no exam file can be found, so Start does not depend on the
// disk. Tests that need a reachable file replace Exists afterwards.
SubjectManager Loaded(const std::string& text, const QString& managerPath = QStringLiteral("subjects.fqm")) {
    SubjectManager manager;
    manager.Load(ManagerFile(ParseManagerText(text)), managerPath);
    manager.Exists = [](const QString&) { return false; };
    return manager;
}

// Reads the list as shown, after the subject group has filtered it; positions here are list rows,
// not lines of the file.
std::vector<std::string> Captions(const SubjectManager& m) {
    std::vector<std::string> captions;
    for (int i = 0; i < m.ShownCount(); ++i)
        captions.push_back(m.Shown(i).Caption);
    return captions;
}

std::vector<bool> Marks(const SubjectManager& m) {
    std::vector<bool> marks;
    for (int i = 0; i < m.ShownCount(); ++i)
        marks.push_back(m.Checked(i));
    return marks;
}

} // namespace

TEST(SubjectManagerTest, SubjectGroupsChooseTheSubjectsShown) {
    SubjectManager plain = Loaded("A@a.fkv\nB@b.fkv@u@p\nC");
    // No line has a fifth field, so there are no subject groups: the index is -1 and the list is
    // not filtered.
    EXPECT_EQ(plain.SubjectGroup(), -1);
    EXPECT_EQ(Captions(plain), (std::vector<std::string>{"A", "B", "C"})) << "short lines are listed too";

    // The fifth field is the subject group, and the first group is chosen on loading. C differs
    // from it in case and B has no group, so neither is shown.
    SubjectManager grouped = Loaded(Cp("A@a@@@Физика\nB@b\nC@c@@@ФИЗИКА\nD@d@@@Химия\nE@e@@@Физика"));
    EXPECT_EQ(grouped.SubjectGroup(), 0);
    EXPECT_EQ(Captions(grouped), (std::vector<std::string>{"A", "E"}))
        << "only the exact form, and never an entry without a subjectGroup";
    grouped.ItemSelected(1);
    ASSERT_TRUE(grouped.StartEnabled());
    // Index 1 is Химия although ФИЗИКА stands earlier in the file. The selection made above
    // belonged to the old list and must go with it, which also turns Start off.
    grouped.ChooseSubjectGroup(1);
    EXPECT_EQ(Captions(grouped), (std::vector<std::string>{"D"}));
    EXPECT_EQ(grouped.SelectedEntry(), -1);
    EXPECT_FALSE(grouped.StartEnabled());
    EXPECT_EQ(Marks(grouped), (std::vector<bool>{false}));
}

// The marks behave like radio buttons: at most one row is marked, and it matches SelectedEntry
// after a selection as well as after a toggle.
TEST(SubjectManagerTest, TheMarksAlwaysShowTheOneChosenSubject) {
    SubjectManager m = Loaded("A@a\nB@b\nC@c");
    EXPECT_FALSE(m.StartEnabled());
    m.ItemSelected(1);
    EXPECT_EQ(m.SelectedEntry(), 1);
    EXPECT_EQ(Marks(m), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(m.StartEnabled());

    m.ItemSelected(2);
    EXPECT_EQ(Marks(m), (std::vector<bool>{false, false, true}));

    // Marking another subject chooses it; clearing the chosen one's mark is undone.
    m.MarkToggled(0, true);
    EXPECT_EQ(m.SelectedEntry(), 0);
    EXPECT_EQ(Marks(m), (std::vector<bool>{true, false, false}));
    // Clearing the only mark would leave a chosen subject that looks unchosen, so the mark comes
    // back and the choice stays.
    m.MarkToggled(0, false);
    EXPECT_EQ(m.SelectedEntry(), 0);
    EXPECT_EQ(Marks(m), (std::vector<bool>{true, false, false}));

    // With nothing chosen yet, marking a subject chooses it; Start waits for a selection.
    SubjectManager fresh = Loaded("A@a\nB@b");
    fresh.MarkToggled(1, true);
    EXPECT_EQ(fresh.SelectedEntry(), 1);
    EXPECT_EQ(Marks(fresh), (std::vector<bool>{false, true}));
}

TEST(SubjectManagerTest, StartWithoutAChoiceDoesNothing) {
    ProgramValues program;
    ShareRecorder shares;
    SubjectManager m = Loaded("A@a.fkv");
    // Start answers with an empty optional when nothing is selected, and it must not touch the
    // network on the way. The second manager has no usable entry at all.
    EXPECT_FALSE(m.Start(program, shares).has_value());
    SubjectManager empty = Loaded("");
    EXPECT_FALSE(empty.Start(program, shares).has_value());
    EXPECT_TRUE(shares.connects.empty());
}

TEST(SubjectManagerTest, StartConnectsTheShareOfAnExamThatIsNotReachedYet) {
    // One start: the manager line, whether the exam is reachable before and after connecting, the
    // code the connection returns, and what Start should do and leave behind.
    struct Case {
        const char* name;
        std::string line;
        bool existsBefore;
        int answer;
        bool existsAfter;
        bool connects;
        QString path;
        QString share;
        bool release;
    };
    const QString exam = QStringLiteral("\\\\srv\\exams\\ph.ukv");
    const QString unc = QStringLiteral("\\\\srv\\exams");
    const std::string line = "Ph@\\\\srv\\exams\\ph.ukv@ivanov@secret";
    // The first line has blanks around its fields, which must not reach the path, user or
    // password. A nonzero code alone does not mean failure: with 85 and 1326 the exam is reachable
    // afterwards and the share is marked for release, with 67 it is not. An exam already reachable
    // is not connected again, but its share is still marked.
    const Case cases[] = {
        {"connected", "Ph@ \\\\srv\\exams\\ph.ukv @ ivanov @ secret ", false, 0, true, true, exam, unc, true},
        {"already connected", line, false, 85, true, true, exam, unc, true},
        {"failed but reachable", line, false, 1326, true, true, exam, unc, true},
        {"failed", line, false, 67, false, true, exam, unc, false},
        {"reachable already", line, true, 0, true, false, exam, unc, true},
        {"local path", "Ph@C:\\Exams\\ph.ukv@u@p", false, 0, false, false, QStringLiteral("C:\\Exams\\ph.ukv"),
         QStringLiteral("C:\\Exams"), false},
        {"bare name", "Ph@ph.ukv", false, 0, false, false, QStringLiteral("ph.ukv"), QString(), false},
    };
    for (const Case& c : cases) {
        ProgramValues program;
        program.ReleaseExamShare = false; // a local path keeps whatever the program had
        ShareRecorder shares;
        shares.answer = c.answer;
        bool exists = c.existsBefore;
        // Exists reads this variable by reference, so Start sees the earlier state when it first
        // looks and the later one once the connection has been tried.
        shares.onConnect = [&] { exists = c.existsAfter; };
        SubjectManager m = Loaded(c.line);
        m.Exists = [&](const QString&) { return exists; };
        m.ItemSelected(0);
        const std::optional<QString> path = m.Start(program, shares);
        // A path comes back even when connecting failed; Start is empty only without a choice.
        ASSERT_TRUE(path.has_value()) << c.name;
        EXPECT_EQ(*path, c.path) << c.name;
        EXPECT_EQ(program.ExamShare, c.share) << c.name;
        EXPECT_EQ(program.ReleaseExamShare, c.release) << c.name;
        // Stops the test on a wrong count, as the checks below read the first recorded call.
        ASSERT_EQ(shares.connects.size(), c.connects ? 1u : 0u) << c.name;
        if (c.connects) {
            EXPECT_EQ(shares.connects[0].path, unc) << c.name;
            EXPECT_EQ(shares.connects[0].user, "ivanov") << c.name;
            EXPECT_EQ(shares.connects[0].password, "secret") << c.name;
        }
    }
}

TEST(SubjectManagerTest, ARelativeExamPathIsFoundBesideTheManagerFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("plain")));
    QFile exam(dir.filePath(QStringLiteral("plain/science.fkv")));
    ASSERT_TRUE(exam.open(QIODevice::WriteOnly));
    exam.close();
    // Built without the Loaded helper, so the manager keeps its own Exists and looks at the real
    // directory.
    SubjectManager m;
    m.Load(ManagerFile(ParseManagerText("Science@plain\\science.fkv\nOther@nowhere.fkv")),
           dir.filePath(QStringLiteral("subjects.fqm")));
    ProgramValues program;
    ShareRecorder shares;
    m.ItemSelected(0);
    // The directory of the manager file is put in front and the written path is kept, backslash
    // included, although the file was created with a forward slash. Comparing the optional with a
    // string also requires that it holds a value.
    EXPECT_EQ(m.Start(program, shares), dir.path() + QStringLiteral("/plain\\science.fkv"));
    m.ItemSelected(1);
    EXPECT_EQ(m.Start(program, shares), QStringLiteral("nowhere.fkv")) << "a path found nowhere stays as written";
}

TEST(SubjectManagerTest, ThePreviousExamShareGoesOnlyWhenAnotherSubjectHasStarted) {
    // One change of subject: the share in use and whether it is held, the new exam path, the
    // outcome, and the shares that should be disconnected.
    struct Case {
        const char* name;
        const char* previousShare;
        bool previousHeld;
        const char* chosenPath;
        bool started;
        std::vector<QString> disconnects;
    };
    const QString physics = QStringLiteral("\\\\srv\\exams\\physics");
    const QString other = QStringLiteral("\\\\other\\tests");
    // A start releases the previous share, a failed start the new one. Shares are compared by
    // server and share name without regard to case, so physics and math below the same share
    // release nothing. A share that is not held is never disconnected.
    const Case cases[] = {
        {"first subject", "", true, "\\\\other\\tests\\a.fkv", true, {}},
        {"another share started", "\\\\srv\\exams\\physics", true, "\\\\other\\tests\\a.fkv", true, {physics}},
        {"another share not started", "\\\\srv\\exams\\physics", true, "\\\\other\\tests\\a.fkv", false, {other}},
        {"same share started", "\\\\srv\\exams\\physics", true, "\\\\SRV\\exams\\math\\a.fkv", true, {}},
        {"same share not started", "\\\\srv\\exams\\physics", true, "\\\\srv\\exams\\math\\a.fkv", false, {}},
        {"local started", "\\\\srv\\exams\\physics", true, "/exams/a.fkv", true, {physics}},
        {"local not started", "\\\\srv\\exams\\physics", true, "/exams/a.fkv", false, {}},
        {"previous not held", "\\\\srv\\exams\\physics", false, "\\\\other\\tests\\a.fkv", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShareRecorder shares;
        ProgramValues program;
        program.ExamShare = QLatin1String(c.previousShare);
        program.ReleaseExamShare = c.previousHeld;
        SubjectManager m = Loaded(std::string("S@") + c.chosenPath + "@u@p\n");
        m.ItemSelected(0);
        // Made before Start, because Start overwrites ExamShare and the previous values are needed
        // to release or restore them.
        SubjectChange change(program, shares);
        ASSERT_EQ(m.Start(program, shares), QLatin1String(c.chosenPath));
        EXPECT_TRUE(shares.disconnects.empty()) << "nothing is released before the subject has started";
        if (c.started) {
            change.Started();
            EXPECT_EQ(program.ExamShare, DirectoryOf(QLatin1String(c.chosenPath)));
        } else {
            change.NotStarted();
            EXPECT_EQ(program.ExamShare, QLatin1String(c.previousShare)) << "the current exam's share again";
            EXPECT_EQ(program.ReleaseExamShare, c.previousHeld);
        }
        EXPECT_EQ(shares.disconnects, c.disconnects);
    }
}

TEST(SubjectManagerTest, ShareAndDirectoryOfAPath) {
    // The double backslash may stand at index 0, 1 or 2. In ab\\srv it is at 2 and counts; in
    // abc\\srv it is at 3 and does not.
    for (const char* onShare : {"\\\\srv\\s\\a.fkv", "x\\\\srv\\a", "ab\\\\srv"})
        EXPECT_TRUE(IsExamOnShare(QLatin1String(onShare))) << onShare;
    for (const char* local : {"abc\\\\srv", "C:\\a\\b.fkv", "/srv/a.fkv", "a.fkv"})
        EXPECT_FALSE(IsExamOnShare(QLatin1String(local))) << local;
    // The path is cut at its last separator, whichever kind that is. The root keeps its slash, and
    // a bare file name has no directory.
    EXPECT_EQ(DirectoryOf(QStringLiteral("\\\\srv\\s\\a.fkv")), QStringLiteral("\\\\srv\\s"));
    EXPECT_EQ(DirectoryOf(QStringLiteral("/exams/plain\\a.fkv")), QStringLiteral("/exams/plain"));
    EXPECT_EQ(DirectoryOf(QStringLiteral("/a.fkv")), QStringLiteral("/"));
    EXPECT_EQ(DirectoryOf(QStringLiteral("a.fkv")), QString());
}
