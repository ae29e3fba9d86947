/*
 * Checks how manager text becomes a list of entries, how those entries are grouped by subject, and
 * how the text is read back from a scrambled file on disk. Most tests hand text straight to the
 * parser. The later ones write a real file in a temporary directory and go through the whole
 * reading path. Text in the entries is CP1251, so expected Cyrillic values are converted before
 * they are compared.
 */
#include "files/ManagerFile.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "support/ExamFiles.h"
#include "support/MemoryLimit.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/WholeFileWrites.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kavro;

namespace {

// Source literals are UTF-8 while entries hold CP1251 bytes, so a Cyrillic literal compared
// without this conversion would never match.
std::string Cp(const char* utf8) {
    return ToCp1251(QString::fromUtf8(utf8));
}

// The order is that of the fields on a line, which lets one comparison cover a whole entry and
// show every differing field at once.
std::vector<std::string> Fields(const ManagerEntry& e) {
    return {e.Caption, e.Path, e.User, e.Password, e.SubjectGroup};
}

} // namespace

TEST(ManagerFileTest, LinesAndFields) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::vector<std::string>> entries;
    };
    // Each expected entry has five fields however many the line holds. The NUL row gives its
    // length, 7, because building a string from a plain literal would stop at the NUL and the case
    // would test nothing.
    const Case cases[] = {
        {"all fields", "A@a.fkv@u@p@S@x@y", {{"A", "a.fkv", "u", "p", "S"}}},
        {"missing fields are empty", "A@a.fkv", {{"A", "a.fkv", "", "", ""}}},
        {"surplus fields are dropped", "A@a@u@p@S@5@6@7@8", {{"A", "a", "u", "p", "S"}}},
        {"nothing is trimmed", " A @ a.fkv @", {{" A ", " a.fkv ", "", "", ""}}},
        {"CR LF, lone CR, lone LF",
         "A\r\nB\rC\nD",
         {{"A", "", "", "", ""}, {"B", "", "", "", ""}, {"C", "", "", "", ""}, {"D", "", "", "", ""}}},
        {"a final line end adds no line", "A\r\n", {{"A", "", "", "", ""}}},
        {"an empty line is an entry",
         "A\r\n\r\nB",
         {{"A", "", "", "", ""}, {"", "", "", "", ""}, {"B", "", "", "", ""}}},
        {"a NUL ends the text", std::string("A\r\nB\0C", 7), {{"A", "", "", "", ""}, {"B", "", "", "", ""}}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        const std::vector<ManagerEntry> entries = ParseManagerText(c.text);
        std::vector<std::vector<std::string>> got;
        for (const ManagerEntry& e : entries)
            got.push_back(Fields(e));
        EXPECT_EQ(got, c.entries) << c.name;
    }
}

// Neither the number of fields nor the length of one may be capped: the first line carries 10,000
// surplus fields and the second a caption of 1,048,576 bytes.
TEST(ManagerFileTest, HugeLinesAreRead) {
    std::string manyFields = "A@a.fkv@u@p@S";
    for (int i = 0; i < 10000; ++i)
        manyFields += "@f";
    const std::string caption(1 << 20, 'c');
    const std::vector<ManagerEntry> entries = ParseManagerText(manyFields + "\r\n" + caption + "@b.fkv");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Fields(entries[0]), (std::vector<std::string>{"A", "a.fkv", "u", "p", "S"}));
    EXPECT_EQ(entries[1].Caption.size(), caption.size());
    EXPECT_EQ(entries[1].Path, "b.fkv");
}

TEST(ManagerFileTest, SubjectGroupsAreCollectedCaseBlindAndMatchedExactly) {
    const ManagerFile file(ParseManagerText(Cp("Механика@a@@@Физика\nОптика@b@@@ФИЗИКА\nБез группы@c\n"
                                               "Алгебра@d@@@Математика\nТермодинамика@e@@@Физика")));
    // Listing folds case and keeps the first spelling, in order of first appearance, so entry 1
    // adds no group of its own and entry 2, without a group, adds none. Looking up a group
    // compares exactly: entries 0 and 4 share one spelling, and entry 1 answers only to the
    // capital one.
    EXPECT_EQ(file.SubjectGroups(), (std::vector<std::string>{Cp("Физика"), Cp("Математика")}));
    EXPECT_EQ(file.EntriesOf(Cp("Физика")), (std::vector<int>{0, 4}));
    EXPECT_EQ(file.EntriesOf(Cp("ФИЗИКА")), (std::vector<int>{1}));
    EXPECT_TRUE(ManagerFile(ParseManagerText("A@a\nB@b")).SubjectGroups().empty());
}

TEST(ManagerFileTest, ReadsScrambledFilesAndReportsMissingOnes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("subjects.fqm"));
    test::WriteManagerFile(path, "Физика@\\\\srv\\exams\\ph.ukv@ivanov@secret@Курс\n");
    const ManagerFile file = ReadManagerFile(path);
    ASSERT_EQ(file.Entries().size(), 1u);
    EXPECT_EQ(Fields(file.Entries()[0]),
              (std::vector<std::string>{Cp("Физика"), "\\\\srv\\exams\\ph.ukv", "ivanov", "secret", Cp("Курс")}));

    // An existing file too short to hold any text gives an empty list and no error, unlike the
    // missing file below.
    for (const std::string& content : {std::string(), std::string("\x90")}) {
        WriteWholeFile(path, content);
        EXPECT_TRUE(ReadManagerFile(path).Entries().empty()) << "a file of " << content.size() << " bytes";
    }
    try {
        ReadManagerFile(dir.filePath(QStringLiteral("missing.fqm")));
        FAIL() << "a missing file must be reported";
    } catch (const EFOpenError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot open file "), std::string::npos);
    }
}

#ifndef KAVRO_UNDER_ASAN
TEST(ManagerFileTest, AFileLargerThanMemoryHoldsIsADamagedFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("subjects.fqm"));
    // The text is 64 MB and the child gets 96 MB, so one copy fits but two, at 128 MB, do not. The
    // allocation failure has to surface as ECorruptFile.
    WriteWholeFile(path, ScrambleWithHeader(std::string(64u << 20, 'a') + "@a.ukv", ManagerFileKey(), 100));
    // Room for the file's bytes, not for its text beside them.
    EXPECT_EQ(test::InChildWithMemoryRoom(96u << 20,
                                          [&] {
                                              // The child's result tells the failures apart: 0 is
                                              // the expected exception, 3 any other exception, and
                                              // 4 a read that succeeded.
                                              try {
                                                  ReadManagerFile(path);
                                              } catch (const ECorruptFile&) {
                                                  return 0;
                                              } catch (...) {
                                                  return 3;
                                              }
                                              return 4;
                                          }),
              0);
}
#endif
