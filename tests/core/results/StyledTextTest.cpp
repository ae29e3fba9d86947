#include "results/StyledText.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

FontSpec Sized(int32_t size) {
    FontSpec f;
    f.Size = size;
    return f;
}

TEST(StyledText, AppendsRunsAndBreaksInTheAttributesInForce) {
    StyledText t;
    t.AppendRichLine("a", Sized(10));
    t.AppendRichText("", Sized(12)); // sets attributes only
    t.AppendRichBreak();             // ...which the break takes
    t.AppendRichText("b", Sized(12));
    t.AppendRichText("c", Sized(10));
    t.AppendRichText("", Sized(14)); // an empty text at the end leaves no run
    const std::vector<StyledRun> expected{{"a\r\n", Sized(10)}, {"\r\nb", Sized(12)}, {"c", Sized(10)}};
    EXPECT_EQ(t.Runs(), expected);
    EXPECT_EQ(t.CurrentFont(), Sized(14));
    EXPECT_EQ(t.PlainText(), "a\r\n\r\nbc");
    t.Clear();
    EXPECT_TRUE(t.Empty());
    EXPECT_EQ(t.PlainText(), "");
}

} // namespace
} // namespace kavro
