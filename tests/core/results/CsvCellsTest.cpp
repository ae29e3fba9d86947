#include "results/CsvCells.h"

#include "texts/Cp1251.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

TEST(CsvCellsTest, TypedTextsNeverBecomeFormulasBrokenLinesOrHiddenBytes) {
    struct Case {
        QString typed;
        const char* cell; ///< UTF-8, as written to the file
    };
    const Case cases[] = {
        {QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {QStringLiteral("+1"), "'+1"},
        {QStringLiteral("-2"), "'-2"},
        {QStringLiteral("@SUM(A1)"), "'@SUM(A1)"},
        {QStringLiteral("\tTab"), "' Tab"},
        {QStringLiteral("\rCR"), "' CR"},
        {QStringLiteral("a=b-c"), "a=b-c"},
        {QStringLiteral("Line one\r\nline two\nthree"), "Line one line two three"},
        {QStringLiteral("Иванов, Пётр; 10А"), "\"Иванов, Пётр; 10А\""},
        {QStringLiteral(""), ""},
        {QStringLiteral("42"), "42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvCell(c.typed).toStdString(), c.cell) << c.typed.toStdString();

    // What the workstation sends as Windows-1251 bytes: NUL, ESC, BEL and the byte the code page leaves
    // undefined all show as something a reader sees.
    const QString received = FromCp1251(std::string_view("A\0B\x1B[2J\x07\x98\x7F", 10));
    EXPECT_EQ(VisibleText(received), QStringLiteral(u"A\u2400B\u241B[2J\u2407\uFFFD\u2421"));
    EXPECT_EQ(InertCellText(FromCp1251(std::string_view("\0x", 2))), QStringLiteral(u"'\u2400x"));
    EXPECT_EQ(VisibleText(QString(QChar(char16_t(0x85)))), QStringLiteral(u"\uFFFD"));

    EXPECT_EQ(CsvLine({QStringLiteral("a"), QStringLiteral("=1"), QString()}), "a,'=1,\r\n");
}

} // namespace
} // namespace kavro
