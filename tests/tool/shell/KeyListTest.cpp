// Key lists as typed on the command line.
#include "tool/shell/KeyList.h"
#include "tool/data/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tillora {
namespace {

// Each range is written as First..Last plus a space, so a single number reads n..n and whole lists
// can be compared as one string.
std::string Spelled(const std::vector<KeyRange>& list) {
    std::string text;
    for (const KeyRange& range : list)
        text += std::to_string(range.First) + ".." + std::to_string(range.Last) + " ";
    return text;
}

// Spaces around numbers and dashes are ignored, 0 is allowed, and a 16-digit key still fits.
TEST(KeyListTest, NumbersAndRanges) {
    const struct {
        const char* Text;
        const char* Ranges;
    } cases[] = {
        {"5", "5..5 "},
        {"5,7,100-120", "5..5 7..7 100..120 "},
        {" 3 - 4 ", "3..4 "},
        {"0-0", "0..0 "},
        {"9999999999999999", "9999999999999999..9999999999999999 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Spelled(ParseKeyList(c.Text)), c.Ranges);
    }
}

// The Error message must quote the piece that failed; an empty piece, from empty text or a stray
// comma, is quoted as "". Twenty digits exceed a signed 64-bit key.
TEST(KeyListTest, WhatDoesNotParseIsNamed) {
    const struct {
        const char* Text;
        const char* Named;
    } cases[] = {
        {"", "\"\""},
        {"5,", "\"\""},
        {"5,,7", "\"\""},
        {"a", "\"a\""},
        {"1-", "\"1-\""},
        {"-3", "\"-3\""},
        {"9-3", "\"9-3\""},
        {"1.5", "\"1.5\""},
        {"99999999999999999999", "\"99999999999999999999\""},
        {"1-2-3", "\"1-2-3\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            ParseKeyList(c.Text);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Named), std::string::npos) << e.what();
        }
    }
}

// Both ends of a range match, and their neighbours do not.
TEST(KeyListTest, MembershipIsInclusive) {
    const std::vector<KeyRange> list = ParseKeyList("5,100-120");
    for (std::int64_t key : {5, 100, 110, 120})
        EXPECT_TRUE(InKeyList(list, key)) << key;
    for (std::int64_t key : {4, 6, 99, 121})
        EXPECT_FALSE(InKeyList(list, key)) << key;
}

} // namespace
} // namespace tillora
