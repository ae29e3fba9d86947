#include "util/Fields.h"
#include "util/KavroError.h"
#include "util/Paths.h"
#include "util/ShortDates.h"

#include <QDir>
#include <gtest/gtest.h>

#include <array>

using namespace kavro;

TEST(ExpandYear, WindowsTwoDigitYearsAndKeepsFullOnesFrom1990) {
    // In these rows 0 to 90 gain 2000, while 91, 99, 1985 and 1989 gain 1900, so 1985 becomes
    // 3885; from 1990 on a year is kept. Only the low 16 bits count: 65536 + 90 acts as 90 and
    // gives 2090, and -1 acts as 65535.
    const std::pair<int, int> cases[] = {{0, 2000},    {5, 2005},      {90, 2090},         {91, 1991},
                                         {99, 1999},   {1985, 3885},   {1989, 3889},       {1990, 1990},
                                         {2006, 2006}, {65535, 65535}, {65536 + 90, 2090}, {-1, 65535}};
    for (const auto& [year, expanded] : cases)
        EXPECT_EQ(ExpandYear(year), expanded) << year;
}

// Neighbouring days are compared, so the test fixes the step of one but not the absolute numbers.
// The range is the window of two-digit years.
TEST(DayNumber, EveryCalendarDayFollowsTheDayBefore) {
    // Covers month ends, leap days (2000 included) and year ends.
    for (QDate day(1991, 1, 1); day < QDate(2090, 12, 31); day = day.addDays(1))
        ASSERT_EQ(DayNumber(day.addDays(1)), DayNumber(day) + 1) << day.toString(Qt::ISODate).toStdString();
}

TEST(DayNumber, TwoDigitYearWindowAppliesToDates) {
    // QDate takes 5 literally as the year 5, so the expansion to 2005 has to happen in DayNumber.
    // A null date counts as 0.
    EXPECT_EQ(DayNumber(QDate(5, 3, 1)), DayNumber(QDate(2005, 3, 1)));
    EXPECT_EQ(DayNumber(QDate(1985, 3, 1)), DayNumber(QDate(3885, 3, 1)));
    EXPECT_EQ(DayNumber(QDate()), 0);
}

TEST(CompareDates, OrdersCompareByDay) {
    const QDate earlier(2006, 3, 1), later(2006, 3, 2);
    const QDateTime morning(earlier, QTime(1, 0)), evening(earlier, QTime(23, 0));
    struct Case {
        DayOrder order;
        bool earlierFirst, equal, laterFirst;
    };
    const Case cases[] = {{DayOrder::Same, false, true, false},   {DayOrder::Different, true, false, true},
                          {DayOrder::After, false, false, true},  {DayOrder::NotBefore, false, true, true},
                          {DayOrder::Before, true, false, false}, {DayOrder::NotAfter, true, true, false}};
    for (const auto& c : cases) {
        const int order = static_cast<int>(c.order);
        EXPECT_EQ(CompareDates(c.order, earlier, later), c.earlierFirst) << order;
        EXPECT_EQ(CompareDates(c.order, morning.date(), evening.date()), c.equal) << order;
        EXPECT_EQ(CompareDates(c.order, later, earlier), c.laterFirst) << order;
    }
    EXPECT_FALSE(CompareDates(DayOrder::Same, QDate(2004, 12, 31), QDate(2005, 1, 1)));
}

TEST(ShortDate, FormatsTwoDigitFieldsWithSlashes) {
    EXPECT_EQ(FormatShortDate(QDate(2006, 3, 5)), "05/03/06");
    EXPECT_EQ(FormatShortDate(QDate(2010, 1, 9)), "09/01/10");
    EXPECT_EQ(FormatShortDate(QDate(2000, 12, 31)), "31/12/00");
    EXPECT_EQ(FormatShortDate(QDate(1999, 11, 30)), "30/11/99");
}

// The round trip holds only inside the two-digit window: a year written as 90 would be read as
// 2090, not 1990.
TEST(ShortDate, ParsesWhatItFormats) {
    for (QDate day(1991, 1, 1); day < QDate(2090, 12, 31); day = day.addDays(7))
        ASSERT_EQ(ParseShortDate(FormatShortDate(day)), day);
}

TEST(ShortDate, ParsesShortAndFullFields) {
    EXPECT_EQ(ParseShortDate("31/12/05"), QDate(2005, 12, 31));
    EXPECT_EQ(ParseShortDate("1/2/2007"), QDate(2007, 2, 1));
    EXPECT_EQ(ParseShortDate("29/02/04"), QDate(2004, 2, 29));
    EXPECT_EQ(ParseShortDate("+1/02/91"), QDate(1991, 2, 1));
}

TEST(ShortDate, RefusesMalformedTextsWithTheirMessage) {
    // There are two kinds of failure. A field that isn't an integer is quoted in the message, and
    // a missing one is quoted as empty. Numbers that form no date fail later, at the encoding, as
    // "-1" does. The third field takes all that follows the second slash, so "1/2/3/4" quotes
    // '3/4'.
    const std::pair<const char*, const char*> cases[] = {
        {"", "'' is not a valid integer value"},
        {"31/12", "'' is not a valid integer value"},
        {"aa/1/05", "'aa' is not a valid integer value"},
        {"1/ 2/05", "' 2' is not a valid integer value"},
        {"1/2/05 ", "'05 ' is not a valid integer value"},
        {"1/2/3/4", "'3/4' is not a valid integer value"},
        {"+-1/2/05", "'+-1' is not a valid integer value"},
        {"99999999999/1/05", "'99999999999' is not a valid integer value"},
        {"30/02/05", "Invalid argument to date encode"},
        {"29/02/05", "Invalid argument to date encode"},
        {"0/1/05", "Invalid argument to date encode"},
        {"1/13/05", "Invalid argument to date encode"},
        {"-1/1/05", "Invalid argument to date encode"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ParseShortDate(text);
            // Reached only when nothing was thrown; an exception of another type isn't caught here
            // and fails the test by itself.
            ADD_FAILURE() << "accepted " << text;
        } catch (const EConvertError& error) {
            EXPECT_STREQ(error.what(), message) << text;
        }
    }
}

TEST(JoinPath, AddsOneSeparatorInTheDirectorysStyle) {
    // Either kind of slash at the end counts as a separator, even a backslash after a POSIX path.
    // An empty directory adds none, which keeps the name relative.
    const std::array<std::array<const char*, 3>, 7> cases{{
        {"C:\\Exams", "Journal.fqj", "C:\\Exams\\Journal.fqj"},
        {"C:\\Exams\\", "Journal.fqj", "C:\\Exams\\Journal.fqj"},
        {"\\\\server\\share\\dir", "Journal.fqj", "\\\\server\\share\\dir\\Journal.fqj"},
        {"/opt/kavro", "Journal.fqj", "/opt/kavro/Journal.fqj"},
        {"/opt/kavro/", "Journal.fqj", "/opt/kavro/Journal.fqj"},
        {"/opt/kavro\\", "report", "/opt/kavro\\report"},
        {"", "Journal.fqj", "Journal.fqj"},
    }};
    for (const auto& [directory, name, joined] : cases)
        EXPECT_EQ(JoinPath(QString::fromLatin1(directory), QString::fromLatin1(name)), QString::fromLatin1(joined));
}

TEST(SplitFields, KeepsEmptyFieldsAndCountsSeparators) {
    // Filled with "x" to show that fields the text doesn't reach are cleared, not left as they
    // were.
    std::array<std::string, 5> fields{"x", "x", "x", "x", "x"};
    EXPECT_EQ(SplitFields("a@@b@", '@', fields), 3);
    EXPECT_EQ(fields, (std::array<std::string, 5>{"a", "", "b", "", ""}));

    EXPECT_EQ(SplitFields("", '@', fields), 0);
    EXPECT_EQ(fields, (std::array<std::string, 5>{}));

    EXPECT_EQ(SplitFields(" 12 /05", '/', fields), 1);
    EXPECT_EQ(fields[0], " 12 ");
}

TEST(SplitFields, DropsFieldsBeyondTheList) {
    std::array<std::string, 3> fields;
    // The result counts the separators in the whole text, 4 here, although only two fields can be
    // stored. A caller can thus tell that fields were dropped.
    EXPECT_EQ(SplitFields("a@b@c@d@e", '@', std::span(fields).first(2)), 4);
    EXPECT_EQ(fields, (std::array<std::string, 3>{"a", "b", ""}));
    EXPECT_EQ(SplitFields("a@b", '@', std::span<std::string>()), 1);
}

TEST(FieldAt, GivesEmptyOutsideTheText) {
    EXPECT_EQ(FieldAt("a@b", '@', 1), "b");
    EXPECT_EQ(FieldAt("a@b", '@', 4), "");
    EXPECT_EQ(FieldAt("0@1@2@3@4@5@6@7@8@9@10@11", '@', 9), "9");
    EXPECT_EQ(FieldAt("a@b", '@', -1), "");
    // Index 9 is the last one served: the text does have an eleventh field, "10", yet index 10
    // gives an empty one.
    EXPECT_EQ(FieldAt("0@1@2@3@4@5@6@7@8@9@10", '@', 10), "");
}

TEST(GetTempDirectory, IsAnExistingDirectoryEndingInASeparator) {
    const QString directory = GetTempDirectory();
    // The closing slash lets a file name be appended directly.
    EXPECT_TRUE(directory.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QDir(directory).exists());
}
