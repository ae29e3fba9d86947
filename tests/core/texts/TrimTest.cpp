#include "texts/Trim.h"

#include <gtest/gtest.h>

#include <string>

namespace kavro {
namespace {

// Every byte up to 0x20 is a blank here; letters of the code page above it (0xA0, a no-break space
// in Windows-1251, included) are content.
TEST(TrimBlanks, DropsBytesUpToBlankAtBothEndsOnly) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {std::string("\0\x1F a b \x7F", 8), "a b \x7F"},
        {"\x01\xC0\xE1\x20\xE2\x02", "\xC0\xE1\x20\xE2"},
        {"\xA0x\xA0", "\xA0x\xA0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimBlanks(c.text), c.expected) << c.text;
}

TEST(TrimBlanks, AnswersAViewIntoTheText) {
    const std::string text = "  inner  ";
    const std::string_view trimmed = TrimBlanks(text);
    EXPECT_EQ(trimmed.data(), text.data() + 2);
    EXPECT_EQ(trimmed.size(), 5u);
}

} // namespace
} // namespace kavro
