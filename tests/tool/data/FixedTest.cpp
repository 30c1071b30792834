/*
 * Checks Fixed against tables of cases: Parse turns decimal text into a raw int64 scaled by
 * 10,000, and Format or ToString turns a raw value back into text.
 */
#include "tool/data/Fixed.h"

#include <gtest/gtest.h>

using tillora::Fixed;

// A fifth decimal rounds half away from zero, so 1.00005 gives 10001 and -0.00005 gives -1. Spaces
// and a sign are accepted; commas, exponents, a lone sign or point, and values past the int64
// range give no value.
TEST(Fixed, Parse) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> raw;
    } cases[] = {
        {"0", 0},           {"12", 120000},      {"1.5", 15000},     {"-1.25", -12500},
        {"+3.0001", 30001}, {" 7.1 ", 71000},    {".5", 5000},       {"5.", 50000},
        {"1.00005", 10001}, {"1.00004", 10000},  {"-0.00005", -1},   {"", std::nullopt},
        {"-", std::nullopt}, {"1,5", std::nullopt}, {"1.2.3", std::nullopt}, {"abc", std::nullopt},
        {".", std::nullopt}, {"1e3", std::nullopt}, {"922337203685477.5807", INT64_MAX},
        {"922337203685477.5808", std::nullopt}, {"-922337203685477.5808", INT64_MIN},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        auto f = Fixed::Parse(c.text);
        if (c.raw) {
            ASSERT_TRUE(f) << c.text;
            EXPECT_EQ(f->Raw(), *c.raw) << c.text;
        } else {
            EXPECT_FALSE(f) << c.text;
        }
    }
}

// Dropped digits also round half away from zero: 12350 is 1.2350 and gives 1.24. A result of zero,
// as with -49, prints without a minus sign.
TEST(Fixed, Format) {
    struct Case {
        std::int64_t raw;
        int decimals;
        const char* text;
    } cases[] = {
        {0, 2, "0.00"},         {12345, 2, "1.23"},    {12350, 2, "1.24"},  {-12350, 2, "-1.24"},
        {-49, 2, "0.00"},       {15000, 3, "1.500"},   {5, 3, "0.001"},     {123456789, 0, "12346"},
        {-1, 4, "-0.0001"},     {INT64_MIN, 4, "-922337203685477.5808"},   {INT64_MAX, 2, "922337203685477.58"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fixed::FromRaw(c.raw).Format(c.decimals), c.text) << c.raw;
    // ToString keeps only the decimals needed, so 1.5000 prints as 1.5.
    EXPECT_EQ(Fixed::FromRaw(15000).ToString(), "1.5");
    EXPECT_EQ(Fixed::FromRaw(-20000).ToString(), "-2");
}
