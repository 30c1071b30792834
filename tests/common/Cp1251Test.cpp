/*
 * Tests the Windows-1251 conversions: single bytes to and from code points, whole strings to and
 * from UTF-8, refusal of text the code page cannot hold, and the well-formed UTF-8 test.
 */
#include "common/Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, KnownCharacters) {
    struct Case {
        unsigned char byte;
        char32_t cp;
    } cases[] = {{'A', U'A'},  {0xC0, U'А'}, {0xFF, U'я'}, {0xA8, U'Ё'},
                 {0xB8, U'ё'}, {0x88, U'€'}, {0xB9, U'№'}, {0x96, U'–'},
                 {0xA0, 0xA0}, {0x98, 0x98}, {0xBA, U'є'}, {0xA5, U'Ґ'}};
    // Each pair is checked in both directions, so each listed mapping must be one-to-one.
    for (const auto& c : cases) {
        EXPECT_EQ(cp1251::ToUnicode(c.byte), c.cp) << int(c.byte);
        EXPECT_EQ(cp1251::FromUnicode(c.cp), c.byte) << int(c.byte);
    }
}

TEST(Cp1251, EveryByteSurvivesRoundTrip) {
    // Covers bytes 1 to 255; byte 0 is not part of the round trip.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const auto back = cp1251::FromUtf8(cp1251::ToUtf8(all));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, all);
}

TEST(Cp1251, RefusesWhatItCannotHold) {
    EXPECT_EQ(cp1251::FromUtf8("Касов апарат"),
              std::string("\xCA\xE0\xF1\xEE\xE2 \xE0\xEF\xE0\xF0\xE0\xF2"));
    // FromUtf8 gives nothing both for characters outside the code page and for malformed UTF-8.
    // FirstUnmappable returns the first offending character as UTF-8 text, passing over the euro
    // sign, which maps.
    EXPECT_FALSE(cp1251::FromUtf8("日本"));
    EXPECT_FALSE(cp1251::FromUtf8("\xC3"));     // cut sequence
    EXPECT_FALSE(cp1251::FromUtf8("\xC0\x80")); // overlong
    EXPECT_EQ(cp1251::FirstUnmappable("ab€c日d"), "日");
    EXPECT_EQ(cp1251::FirstUnmappable("abc"), std::nullopt);
}

TEST(Cp1251, TellsWellFormedUtf8) {
    const std::pair<const char*, bool> cases[] = {
        {"plain", true},
        {"Касов апарат 日本 😀", true},
        {"\xC3", false},             // cut sequence
        {"\xC0\x80", false},         // overlong
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\xCA\xE0\xF1", false},     // Windows-1251 text
    };
    for (const auto& [text, utf8] : cases)
        EXPECT_EQ(cp1251::IsUtf8(text), utf8) << text;
}
