/*
 * These tests check how group and name choices for registration are gathered from two kinds of
 * text lines, the result journal and the examinee list. RegistrationLines splits the text
 * according to a flag, LoadRegistrationLists collects the groups, and FillNamesForGroup collects
 * the names for one group. Both fill a RegistrationList, which drops empty and repeated texts. The
 * last tests read the sources from disk, including a missing file and one that a writer holds
 * open. Texts are Windows-1251 inside the tested code and are turned to UTF-8 only for comparison.
 */
#include "exam/Registration.h"
#include "util/WholeFileWrites.h"

#include "support/ExamFiles.h"
#include "texts/Cp1251.h"
#include "util/Paths.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

using test::Cp1251Text;

// Converts the Windows-1251 items so that they can be compared with the UTF-8 literals in the
// tests.
std::vector<std::string> Utf8(const std::vector<std::string>& items) {
    std::vector<std::string> out;
    for (const std::string& item : items)
        out.push_back(FromCp1251(item).toStdString());
    return out;
}

// Takes the group in UTF-8, looks it up in Windows-1251 and returns the names in UTF-8, so the
// tests can use plain literals on both sides.
std::vector<std::string> Names(const RegistrationLines& source, const char* group) {
    RegistrationList names;
    FillNamesForGroup(source, ToCp1251(QString::fromUtf8(group)), names);
    return Utf8(names.Items());
}

// Add answers false for a text it did not take, either empty or already present in another case.
// The Cyrillic letters, Ё among them, show that case is folded beyond ASCII.
TEST(RegistrationListTest, KeepsTheFirstSpellingOfTextsEqualWithoutRegardToCase) {
    RegistrationList list;
    EXPECT_TRUE(list.Add(ToCp1251(QStringLiteral(u"10а"))));
    EXPECT_FALSE(list.Add(ToCp1251(QStringLiteral(u"10А"))));
    EXPECT_FALSE(list.Add(""));
    EXPECT_TRUE(list.Add(ToCp1251(QStringLiteral(u"Ёж"))));
    EXPECT_TRUE(list.Contains(ToCp1251(QStringLiteral(u"ёЖ"))));
    EXPECT_EQ(Utf8(list.Items()), (std::vector<std::string>{"10а", "Ёж"}));
    list.Clear();
    EXPECT_TRUE(list.Items().empty());
    // Clear must also forget what the case-blind lookup knows, not just empty the visible items.
    EXPECT_FALSE(list.Contains(ToCp1251(QStringLiteral(u"Ёж"))));
}

TEST(RegistrationLinesTest, ResultJournalGivesEachGroupAndNameOnce) {
    // In the journal the group is the second field and the name the third. The blank line, the
    // line with an empty group and the line without any separator add no group, which leaves two.
    const RegistrationLines source = RegistrationLines::FromText(Cp1251Text("05/03/06@10А@Иванов Иван@1@11@100@5@\n"
                                                                            "05/03/06@10а@иванов иван@1@10@50@3@\n"
                                                                            "\n"
                                                                            "05/03/06@@Безгруппный@1@1@1@2@\n"
                                                                            "05/03/06@9Б@@1@1@1@2@\n"
                                                                            "05/03/06@10А@Петров@2@0@0@0@\n"
                                                                            "торн\n"),
                                                                 true);
    RegistrationList groups;
    LoadRegistrationLists(source, groups);
    EXPECT_EQ(Utf8(groups.Items()), (std::vector<std::string>{"10А", "9Б"}));
    // Asked for with a small letter, the group still finds lines written 10А, and the name
    // repeated in another case is listed once in its first spelling.
    EXPECT_EQ(Names(source, "10а"), (std::vector<std::string>{"Иванов Иван", "Петров"}));
    EXPECT_TRUE(Names(source, "9Б").empty()) << "empty names are skipped";
    EXPECT_TRUE(Names(source, "").empty()) << "an empty group matches nothing";
}

TEST(RegistrationLinesTest, ExamineeListMatchesGroupsByCaseBlindSubstring) {
    // In this list the group is the first field and the name the second. A line without a
    // separator still counts as a group but has no name to offer.
    const RegistrationLines source = RegistrationLines::FromText(Cp1251Text("10А@Андреев\n"
                                                                            "110@Борисов\n"
                                                                            "11Б@Волков\n"
                                                                            "10а@Андреев\n"
                                                                            "Только группа\n"),
                                                                 false);
    RegistrationList groups;
    LoadRegistrationLists(source, groups);
    EXPECT_EQ(Utf8(groups.Items()), (std::vector<std::string>{"10А", "110", "11Б", "Только группа"}));
    // The text 10 occurs in 10А, 110 and 10а. The third line repeats Андреев, so two names remain.
    EXPECT_EQ(Names(source, "10"), (std::vector<std::string>{"Андреев", "Борисов"}));
    EXPECT_EQ(Names(source, "б"), std::vector<std::string>{"Волков"});
    EXPECT_TRUE(Names(source, "Только группа").empty());
}

class RegistrationReadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const char* name) const { return JoinPath(dir.path(), QLatin1String(name)); }
    QTemporaryDir dir;
    RegistrationLines lines;
};

TEST_F(RegistrationReadTest, ReadsTheSourceOfTheModeAndAMissingOneAsEmpty) {
    WriteWholeFile(Path("Journal.fqj"), "d@journal group@name\r\n");
    WriteWholeFile(Path("JSpisok.fqj"), "list group@name\r\n");
    // The flag selects both the file and the field layout: true reads Journal.fqj with the group
    // in second place, false reads JSpisok.fqj with the group first.
    ASSERT_EQ(ReadRegistrationSource(dir.path(), true, lines), RegistrationRead::Read);
    EXPECT_EQ(lines.Groups(), std::vector<std::string>{"journal group"});
    ASSERT_EQ(ReadRegistrationSource(dir.path(), false, lines), RegistrationRead::Read);
    EXPECT_EQ(lines.Groups(), std::vector<std::string>{"list group"});
    ForceDeleteFile(Path("JSpisok.fqj"));
    ASSERT_EQ(ReadRegistrationSource(dir.path(), false, lines), RegistrationRead::Read);
    // lines still held the earlier list, so a count of zero also shows that reading a missing file
    // replaces the old content.
    EXPECT_EQ(lines.Count(), 0u);
}

TEST_F(RegistrationReadTest, AWriterHoldingTheJournalIsWaitedForOnlySoLong) {
    WriteWholeFile(Path("Journal.fqj"), "d@g@n\r\n");
    {
        // The inner block closes this reader before the writer below opens the same file.
        const auto reader = OpenFile(Path("Journal.fqj"), ReadShareRead);
        EXPECT_EQ(ReadRegistrationSource(dir.path(), true, lines, {2, 1}), RegistrationRead::Read)
            << "another reader does not stop us";
    }
    const auto writer = OpenFile(Path("Journal.fqj"), WriteShareRead);
    // Without a writer really holding the file, the Busy check below would test nothing.
    ASSERT_NE(writer, nullptr);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ReadRegistrationSource(dir.path(), true, lines, {4, 50}), RegistrationRead::Busy);
    // Four tries with 50 ms between them make three pauses, 150 ms in all; 140 leaves room for
    // timer rounding.
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_LT(clock.elapsed(), 2000);
}

} // namespace
} // namespace kavro
