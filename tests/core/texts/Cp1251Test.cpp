/*
 * Checks case folding of Windows-1251 bytes and their conversion to and from Unicode. The two
 * directions are first run against each other over a whole byte string, then encoding is compared
 * character by character with Qt's codec as an independent reference. A separate conversion for
 * display is checked with control bytes.
 */
#include "texts/Cp1251.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace kavro {
namespace {

TEST(Cp1251, FoldsLatinAndCyrillicLettersOnly) {
    EXPECT_TRUE(EqualsNoCase("SETUP", "setup"));
    // "ЭКЗАМЕН" / "экзамен" and Ё / ё in Windows-1251
    EXPECT_TRUE(EqualsNoCase("\xDD\xCA\xC7\xC0\xCC\xC5\xCD", "\xFD\xEA\xE7\xE0\xEC\xE5\xED"));
    EXPECT_TRUE(EqualsNoCase("\xA8", "\xB8"));
    // "[" and "{" lie 0x20 apart, just as "A" and "a" do, so folding by offset alone would wrongly
    // match them.
    EXPECT_FALSE(EqualsNoCase("[", "{"));
    EXPECT_FALSE(EqualsNoCase("@", "`"));
    EXPECT_FALSE(EqualsNoCase("ab", "abc"));
    EXPECT_EQ(FoldCase('1'), '1');
}

TEST(Cp1251, RoundTripsEveryAssignedByteAndFlagsUnmappableText) {
    std::string all;
    for (int i = 1; i < 256; ++i)
        if (i != 0x98)
            all.push_back(static_cast<char>(i));
    bool ok = false;
    EXPECT_EQ(ToCp1251(FromCp1251(all), &ok), all);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ToCp1251(QStringLiteral(u"a\u4E2Db"), &ok), "a?b");
    EXPECT_FALSE(ok);
    // The emoji takes two UTF-16 units but gives one "?"; the lone surrogate at the end gives its
    // own.
    EXPECT_EQ(ToCp1251(QStringLiteral(u"a\U0001F600b\xD800"), &ok), "a?b?") << "a pair is one character";
    EXPECT_FALSE(ok);
}

TEST(Cp1251, EncodesEveryCharacterAsTheCodecDoes) {
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        const QString one(QChar(static_cast<char16_t>(c)));
        // The encoder is made anew for each character because an error stays in its state and
        // would mark later characters too.
        QStringEncoder codec("windows-1251");
        const QByteArray expected = codec.encode(one);
        const bool codecMaps = !codec.hasError() && expected.size() == 1 && c != 0xFFFD;
        bool ok = false;
        const std::string got = ToCp1251(one, &ok);
        ASSERT_EQ(ok, codecMaps) << std::hex << static_cast<uint32_t>(c);
        ASSERT_EQ(got, codecMaps ? expected.toStdString() : "?") << std::hex << static_cast<uint32_t>(c);
    }
}

TEST(Cp1251, ControlCharactersOfATitleShowAsVisibleSymbols) {
    // The literal is split so that "C" isn't read as another hex digit of \x01, and the length is
    // given because the text holds a zero byte.
    const std::string title("A\tB\x01"
                            "C\x7F\r\n\0\xC0",
                            10);
    EXPECT_EQ(FromCp1251ShowingControls(title), QString::fromUtf8("A\u2409B\u2401C\u2421\u240D\u240A\u2400\u0410"));
    EXPECT_EQ(FromCp1251ShowingControls("plain"), QStringLiteral("plain"));
}

} // namespace
} // namespace kavro
