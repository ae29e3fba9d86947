// Class lists as spreadsheets export them, turned into the examinee list the program reads.
#include "exam/ClassList.h"

#include "exam/Registration.h"
#include "texts/Cp1251.h"

#include <QString>
#include <gtest/gtest.h>

namespace kavro {
namespace {

std::string Cp1251(const char* utf8) {
    return ToCp1251(QString::fromUtf8(utf8));
}

TEST(ClassListTest, EverySpreadsheetExportGivesTheListInItsOrder) {
    // One "group@name" per line, ending in CR LF. A comma inside a quoted field stays in the name,
    // and doubled quotes come out single.
    const std::string expected = Cp1251("7А@Иванов Иван\r\n7А@Петров, Пётр\r\n7Б@Сидорова \"Аня\"\r\n");
    const struct {
        const char* what;
        std::string csv;
    } cases[] = {
        {"UTF-8, CR LF", "group,name\r\n7А,Иванов Иван\r\n7А,\"Петров, Пётр\"\r\n7Б,\"Сидорова \"\"Аня\"\"\"\r\n"},
        {"UTF-8 with a byte-order mark, LF, blank rows, other columns",
         "\xEF\xBB\xBFNo,Name,Group\n1,Иванов Иван,7А\n\n2,\"Петров, Пётр\",7А\n,,\n3,\"Сидорова \"\"Аня\"\"\",7Б"},
        {"Windows-1251, semicolons, blanks around fields",
         Cp1251("group;name\r\n 7А ; Иванов Иван\r\n7А;Петров, Пётр\r\n7Б;\"Сидорова \"\"Аня\"\"\"\r\n")},
    };
    for (const auto& c : cases) {
        const std::vector<ClassListRow> examinees = ReadClassList(c.csv);
        EXPECT_EQ(ExamineeListText(examinees), expected) << c.what;
    }

    // The program offers the groups and their names from it, in that order.
    const RegistrationLines lines = RegistrationLines::FromText(expected, false);
    // Feeds the expected text to the registration code, so the format is checked against its
    // reader too. The repeated group 7А is offered once.
    RegistrationList groups;
    LoadRegistrationLists(lines, groups);
    EXPECT_EQ(groups.Items(), (std::vector<std::string>{Cp1251("7А"), Cp1251("7Б")}));
    RegistrationList names;
    FillNamesForGroup(lines, Cp1251("7А"), names);
    EXPECT_EQ(names.Items(), (std::vector<std::string>{Cp1251("Иванов Иван"), Cp1251("Петров, Пётр")}));
}

TEST(ClassListTest, AFaultNamesItsCsvLine) {
    using Kind = ClassListError::Kind;
    const struct {
        const char* what;
        std::string csv;
        Kind kind;
        int line;
    } cases[] = {
        {"a name Windows-1251 lacks", "group,name\n7А,Иванов\n7А,Zoë\n", Kind::Unwritable, 3},
        {"no header", "7А,Иванов\n", Kind::NoHeader, 1},
        {"empty name", "group,name\n7А,Иванов\n\n7Б,\n", Kind::EmptyField, 4},
        {"an @ in a name", "group,name\n7А,ivanov@school\n", Kind::AtSign, 2},
        {"an unending quote", "group,name\n7А,\"Иванов\n7Б,Петров\n", Kind::OpenQuote, 2},
        {"nobody", "group,name\r\n\r\n", Kind::NoExaminees, 2},
        {"KOI8-R",
         "group,name\n7\xE1,\xE9\xD7\xC1\xCE\xCF\xD7 \xE9\xD7\xC1\xCE\n7\xE1,\xF0\xC5\xD4\xD2"
         "\xCF\xD7 \xF0\xA3\xD4\xD2\n7\xE2,\xF3\xC9\xC4\xCF\xD2\xCF\xD7\xC1 \xE1\xCE\xCE\xC1"
         "\n7\xE2,\xEB\xD5\xDA\xCE\xC5\xC3\xCF\xD7\xC1 \xED\xC1\xD2\xC9\xD1\n",
         Kind::Encoding, 2},
    };
    for (const auto& c : cases) {
        try {
            ReadClassList(c.csv);
            // Reached only when nothing was thrown; without it, a faulty list that was read
            // without complaint would pass.
            ADD_FAILURE() << c.what << ": read";
        } catch (const ClassListError& e) {
            EXPECT_EQ(e.What, c.kind) << c.what << ": " << e.Describe(false);
            EXPECT_EQ(e.Line, c.line) << c.what << ": " << e.Describe(false);
            // The flag has to change the message, so a fault described the same way in both forms
            // fails here.
            EXPECT_NE(e.Describe(true), e.Describe(false)) << c.what;
        }
    }
}

} // namespace
} // namespace kavro
