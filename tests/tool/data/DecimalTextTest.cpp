// Numbers from outside read exactly as written, and the decimal mark of a
// column decided from all its texts, never guessed from one.
#include "tool/data/DecimalText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tillora {
namespace {

// A group separator must be followed by exactly three digits, and one text may use only one kind
// of separator. "1,20" and "1,2990" are refused as groups, and "1234,567" is refused for its four
// leading digits. Spaces and no-break spaces group numbers that use a decimal comma. Exponents,
// units, repeated marks and texts with no digits are all refused.
TEST(DecimalText, ReadsWhatIsWrittenAndNothingElse) {
    struct Case {
        const char* text;
        DecimalMark mark;
        Grouping grouping;
        std::optional<std::string> value; // Decimal::Text(), or nothing for refused
    } cases[] = {
        {"12.50", DecimalMark::Point, Grouping::Refused, "12.5"},
        {" -0.125 ", DecimalMark::Point, Grouping::Refused, "-0.125"},
        {"+007", DecimalMark::Point, Grouping::Refused, "7"},
        {".5", DecimalMark::Point, Grouping::Refused, "0.5"},
        {"-0.00", DecimalMark::Point, Grouping::Refused, "0"},
        {"1,20", DecimalMark::Comma, Grouping::Refused, "1.2"},
        {"1,20", DecimalMark::Point, Grouping::Allowed, std::nullopt}, // a group of two
        {"1,299", DecimalMark::Point, Grouping::Allowed, "1299"},
        {"1,299", DecimalMark::Point, Grouping::Refused, std::nullopt},
        {"1,299", DecimalMark::Comma, Grouping::Allowed, "1.299"},
        {"1,299,000.5", DecimalMark::Point, Grouping::Allowed, "1299000.5"},
        {"1.299,50", DecimalMark::Comma, Grouping::Allowed, "1299.5"},
        {"1.299,50", DecimalMark::Point, Grouping::Allowed, std::nullopt},
        {"1 299,50", DecimalMark::Comma, Grouping::Allowed, "1299.5"},
        {"1\xC2\xA0"
         "299,50",
         DecimalMark::Comma, Grouping::Allowed, "1299.5"},
        {"1,299.000,5", DecimalMark::Point, Grouping::Allowed, std::nullopt},
        {"1,2990", DecimalMark::Point, Grouping::Allowed, std::nullopt},
        {"1234,567", DecimalMark::Point, Grouping::Allowed, std::nullopt},
        {"1,299 000", DecimalMark::Point, Grouping::Allowed, std::nullopt}, // two separators
        {"3,8E+12", DecimalMark::Comma, Grouping::Allowed, std::nullopt},
        {"4.6e12", DecimalMark::Point, Grouping::Allowed, std::nullopt},
        {"1.2.3", DecimalMark::Point, Grouping::Allowed, std::nullopt},
        {"12 kg", DecimalMark::Point, Grouping::Allowed, std::nullopt},
        {"", DecimalMark::Point, Grouping::Allowed, std::nullopt},
        {".", DecimalMark::Point, Grouping::Allowed, std::nullopt},
        {"-", DecimalMark::Point, Grouping::Allowed, std::nullopt},
    };
    for (const Case& c : cases) {
        // ParseDecimal gives an empty optional for a refused text, which is compared as nullopt.
        const std::optional<Decimal> read = ParseDecimal(c.text, c.mark, c.grouping);
        EXPECT_EQ(read ? std::optional<std::string>(read->Text()) : std::nullopt, c.value)
            << c.text;
    }
}

// ToFixed gives a value only when no digit past the places is lost. Rounded rounds halves away
// from zero: 0.125 becomes 0.13, raw 1300, and -0.125 becomes -1300. 1.0049999 becomes 1.00, and
// with 0 places 12.5 becomes 13, raw 130000. Twenty nines overflow, so both are empty.
TEST(DecimalText, NothingIsRoundedUnlessAsked) {
    struct Case {
        const char* text;
        int places;
        std::optional<std::int64_t> exact; // raw ten-thousandths
        std::optional<std::int64_t> rounded;
    } cases[] = {
        {"19.999", 2, std::nullopt, 200000},
        {"0.125", 2, std::nullopt, 1300},
        {"1.005", 2, std::nullopt, 10100},
        {"1.0049999", 2, std::nullopt, 10000},
        {"-0.125", 2, std::nullopt, -1300},
        {"-0.004", 2, std::nullopt, 0},
        {"12.50", 2, 125000, 125000},
        {"12.50000", 0, std::nullopt, 130000},
        {"12.000", 0, 120000, 120000},
        {"99999999999999999999", 2, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Every text here parses, so value() does not throw.
        const Decimal number = ParseDecimal(c.text, DecimalMark::Point).value();
        const std::optional<Fixed> exact = number.ToFixed(c.places);
        const std::optional<Fixed> rounded = number.Rounded(c.places);
        EXPECT_EQ(exact ? std::optional(exact->Raw()) : std::nullopt, c.exact) << c.text;
        EXPECT_EQ(rounded ? std::optional(rounded->Raw()) : std::nullopt, c.rounded) << c.text;
    }
}

// The mark is decided from every text in the column. It is Ambiguous when each mark found stands
// before exactly three digits with no other evidence, and Example names the text that shows it. A
// comma or point elsewhere settles the matter. Whole numbers alone, and contradicting marks, read
// as a point. Texts that are not numbers are skipped.
TEST(DecimalText, AColumnsMarkIsDecidedFromAllItsTexts) {
    using Is = MarkDecision::Is;
    struct Case {
        const char* name;
        std::vector<std::string_view> texts;
        Is reading;
        const char* example;
    } cases[] = {
        {"points", {"1.20", "12", "0.99"}, Is::Point, ""},
        {"commas with two decimals", {"1,20", "12", "0,99"}, Is::Comma, ""},
        {"every comma before three digits", {"1,299", "2,500", "12,990"}, Is::Ambiguous, "1,299"},
        {"a point decimal makes the commas groups", {"12.50", "1,299"}, Is::Point, ""},
        {"a comma decimal makes the points groups", {"1.299", "12,50"}, Is::Comma, ""},
        {"both marks in one value", {"1.299,50"}, Is::Comma, ""},
        {"a point before three digits and no comma", {"1.299", "19.999"}, Is::Point, ""},
        {"a point before three digits and a comma", {"1.299", "2,500"}, Is::Ambiguous, "1.299"},
        {"whole numbers only", {"1", "250", "1 000"}, Is::Point, ""},
        {"texts that are no numbers say nothing", {"abc", "1,20"}, Is::Comma, ""},
        {"contradicting marks", {"1.20", "1,20"}, Is::Point, ""},
    };
    for (const Case& c : cases) {
        const MarkDecision decision = DecideDecimalMark(c.texts);
        EXPECT_EQ(decision.Reading, c.reading) << c.name;
        EXPECT_EQ(decision.Example, c.example) << c.name;
    }
    // The message gives both readings of the example and the two options that settle it.
    EXPECT_EQ(AmbiguousMarkMessage("1,299"),
              "1,299 reads as 1299 with a decimal point and as 1.299 with a decimal comma: give "
              "--decimal point or --decimal comma.");
}

} // namespace
} // namespace tillora
