// Prices typed into a grid and read back from the register, for both money
// formats.
#include "tool/pages/PriceText.h"
#include "tool/data/Error.h"

#include <gtest/gtest.h>

#include <string>

namespace tillora {
namespace {

TEST(PriceTextTest, TypedPrices) {
    const struct {
        int DecPoint;
        const char* Typed;
        const char* Stored; // or the message
    } cases[] = {
        {2, "12.5", "12.50"},
        {2, "9999999.99", "9999999.99"},
        {2, "10000000", kVeryLargePriceMessage},
        {2, "9999999.995", kVeryLargePriceMessage}, // rounds above the top
        {2, "12,5", kIncorrectSumMessage},
        {2, "", kIncorrectSumMessage},
        {2, "-3", "-3.00"},
        {2, "0.125", "0.13"},
        {3, "7", "7.00"}, // any DecPoint but 0 means two decimals
        {0, "1250", "1250"},
        {0, "9999999", "9999999"},
        {0, "10000000", kVeryLargePriceMessage},
        {0, "12.5", kIncorrectSumMessage},
        {0, "12.50", kIncorrectSumMessage},
        {0, "-5", "-5"},
        {0, "99999999999", kIncorrectSumMessage}, // not a 32-bit integer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.DecPoint) + " " + c.Typed);
        std::string text = c.Typed;
        try {
            CheckTypedPrice(text, c.DecPoint);
            EXPECT_EQ(text, c.Stored);
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.Stored);
            EXPECT_EQ(text, c.Typed); // the typed text is not taken over
        }
    }
}

TEST(PriceTextTest, PricesReadBack) {
    const struct {
        int DecPoint;
        const char* Field;
        const char* Stored;
    } cases[] = {
        {2, "7.5", "7.50"}, {2, "", "0.00"},     {2, "x", "0.00"}, {2, "12", "12.00"},
        {0, "7.5", "0"},    {0, "1250", "1250"}, {0, "", "0"},     {0, "-4", "-4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.DecPoint) + " " + c.Field);
        EXPECT_EQ(PriceFromEcr(c.Field, c.DecPoint), c.Stored);
    }
}

} // namespace
} // namespace tillora
