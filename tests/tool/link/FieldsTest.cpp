/*
 * Checks the `;`-separated field helpers and the 64-bit number parser against tables of inputs.
 * Fields are numbered from 1, a field counts only when a `;` ends it, and only the first 255
 * characters are searched. `ParseInt64` returns nothing on overflow, while `IsDecimalNumber`
 * checks only the form: an optional sign followed by digits.
 */
#include "tool/link/Fields.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tillora {
namespace {

TEST(FieldsTest, GetField) {
    struct Case {
        std::string text;
        int n;
        std::string field;
    };
    // 254 'a's put the first `;` at character 255, so field 1 is complete, but field 2's closing
    // `;` at 257 falls outside the 255 that count.
    const std::string longText = std::string(254, 'a') + ";b;"; // the 2nd ";" is character 257
    const std::vector<Case> cases{
        {"1;ABC;", 1, "1"},
        {"1;ABC;", 2, "ABC"},
        {"1;ABC", 2, ""}, // the last field has no ";"
        {"", 1, ""},
        {"1;;3;", 2, ""},
        {"1;;3;", 3, "3"},
        {"1;;3;", 4, ""},
        {"1;ABC;", 0, ""},
        {"D", 1, ""},
        {longText, 1, std::string(254, 'a')},
        {longText, 2, ""}, // only the first 255 characters count
    };
    // Each failure prints the input and field number, so the failing row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(GetField(c.text, c.n), c.field) << c.text << " #" << c.n;
}

TEST(FieldsTest, CutField) {
    struct Case {
        std::string text;
        int n;
        std::string field;
        std::string rest;
    };
    // `CutField` returns field n and removes it and its `;` from the text; the rest is also cut to
    // 255 characters. For "1;" plus 300 'z's, 255 characters leave "1;" plus 253 'z's, and cutting
    // "1;" leaves the 253.
    const std::vector<Case> cases{
        {"7;X;Y;", 1, "7", "X;Y;"},
        {"7;X;Y;", 2, "X", "7;Y;"},
        {"7;X;Y;", 4, "", "7;X;Y;"},
        {"D", 1, "", "D"},
        {"", 1, "", ""},
        {";X;", 1, "", "X;"},
        {"1;" + std::string(300, 'z'), 1, "1", std::string(253, 'z')},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CutField(text, c.n), c.field) << c.text << " #" << c.n;
        EXPECT_EQ(text, c.rest) << c.text << " #" << c.n;
    }
}

TEST(FieldsTest, ParseInt64) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
        bool decimal;
    };
    // The two overflowing rows are still decimal in form, so `IsDecimalNumber` says true where
    // `ParseInt64` gives nothing; whitespace, a second sign or a point makes both fail.
    const std::vector<Case> cases{
        {"0", 0, true},
        {"42", 42, true},
        {"-7", -7, true},
        {"+5", 5, true},
        {"3000000000", 3000000000LL, true},
        {"9223372036854775807", INT64_MAX, true},
        {"-9223372036854775808", INT64_MIN, true},
        {"9223372036854775808", std::nullopt, true},
        {"99999999999999999999", std::nullopt, true},
        {"", std::nullopt, false},
        {"-", std::nullopt, false},
        {"+-1", std::nullopt, false},
        {"1.5", std::nullopt, false},
        {" 1", std::nullopt, false},
        {"1 ", std::nullopt, false},
        {"12a", std::nullopt, false},
        {"ABC", std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseInt64(c.text), c.value) << c.text;
        EXPECT_EQ(IsDecimalNumber(c.text), c.decimal) << c.text;
    }
}

} // namespace
} // namespace tillora
