/*
 * Checks two small formatters that fill placeholders from left to right, one with numbers for %d
 * and one with texts for %s, and leave what they don't know as it stands.
 */
#include "texts/FormatNumbers.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

TEST(FormatNumbers, ReplacesOnlyDecimalPlaceholdersInOrder) {
    struct Case {
        const char* format;
        std::initializer_list<long long> values;
        const char* expected;
    };
    const Case cases[] = {
        {"\xC2\xEE\xEF\xF0\xEE\xF1 %d \xE8\xE7 %d", {5, 10}, "\xC2\xEE\xEF\xF0\xEE\xF1 5 \xE8\xE7 10"},
        {"%d%d", {-3, 42}, "-342"},
        {"100%% %d", {7}, "100% 7"},
        {"%d and %d", {1}, "1 and %d"}, // a placeholder without a value stays
        {"no number", {1, 2}, "no number"},
        {"%s %n %x %5d %", {9}, "%s %n %x %5d %"}, // nothing but %d and %% is interpreted
        {"", {1}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumbers(c.format, c.values), c.expected) << c.format;
}

TEST(FormatTexts, ReplacesOnlyTextPlaceholdersInOrder) {
    EXPECT_EQ(FormatTexts("file %s is %s", {"a.pwl", "bad"}), "file a.pwl is bad");
    // The inserted "%d" survives as text, the second %s has no value left and stays, and %% still
    // shrinks to one percent sign.
    EXPECT_EQ(FormatTexts("%s and %s, %d%%", {"%d"}), "%d and %s, %d%") << "what is put in is not read again";
}

} // namespace
} // namespace kavro
