/*
 * Tests Value, which holds a null, a whole number, a text, a boolean or a fixed-point money
 * amount, and FieldDef, which turns texts and values of other kinds into a field's kind or throws
 * Error. Outcome reduces each conversion to "kind:text" or "error:message", so each case table
 * compares plain strings. The tests cover how each kind converts and prints, how texts of
 * different lengths are copied, moved and ordered, and the ranges and texts each field kind
 * accepts.
 */
#include "tool/data/Value.h"
#include "tool/data/Error.h"
#include "tool/data/FieldDef.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using tillora::Error;
using tillora::FieldDef;
using tillora::FieldType;
using tillora::Fixed;
using tillora::Value;

namespace {

// What a conversion gave: the value's kind and text, or the error message.
std::string Outcome(const std::function<Value()>& convert) {
    try {
        Value v = convert();
        // Kinds are tested in this order, and anything that is none of the first four is reported
        // as "fixed".
        std::string kind = v.IsNull()      ? "null"
                           : v.IsInteger() ? "int"
                           : v.IsString()  ? "str"
                           : v.IsBoolean() ? "bool"
                                           : "fixed";
        return kind + ":" + v.AsText();
    } catch (const Error& e) {
        return std::string("error:") + e.what();
    }
}

} // namespace

TEST(Value, NullGivesEmptyDefaultsOfEveryKind) {
    Value v;
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(v.AsInteger(), 0);
    EXPECT_EQ(v.AsText(), "");
    EXPECT_FALSE(v.AsBoolean());
    EXPECT_EQ(v.AsFixed(), Fixed());
    // An empty text and a null convert alike but are not equal, and a null sorts before a negative
    // number.
    EXPECT_NE(Value(""), Value()) << "an empty text is not null";
    EXPECT_LT(Value(), Value(std::int64_t{-5})) << "null sorts first";
}

TEST(Value, ConversionsBetweenKinds) {
    struct Case {
        Value value;
        // FromRaw(125000) prints 12.5 and "12.345" becomes FromRaw(123450), so raw units are
        // ten-thousandths: 125000 / 10000 = 12.5. A fractional amount has no whole number, while
        // FromInt(-3) converts to -3.
        std::optional<std::int64_t> integer; // nothing: conversion error
        std::string text;
    } cases[] = {
        {Value(std::int64_t{-42}), -42, "-42"},
        {Value(INT64_MIN), INT64_MIN, "-9223372036854775808"},
        {Value(true), 1, "True"},
        {Value(false), 0, "False"},
        {Value(Fixed::FromRaw(125000)), std::nullopt, "12.5"},
        {Value(Fixed::FromInt(-3)), -3, "-3"},
        {Value(" 17"), 17, " 17"},
        {Value("+8"), 8, "+8"},
        {Value("17 "), std::nullopt, "17 "},
        {Value("abc"), std::nullopt, "abc"},
        {Value("9223372036854775808"), std::nullopt, "9223372036854775808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.AsText(), c.text);
        if (c.integer)
            EXPECT_EQ(c.value.AsInteger(), *c.integer) << c.text;
        else
            EXPECT_THROW(c.value.AsInteger(), Error) << c.text;
    }
    // Texts are read loosely: a leading space or plus sign is accepted, a trailing space is not,
    // and 2^63 is out of range; lower-case "true" reads as true.
    EXPECT_EQ(Value("12.345").AsFixed(), Fixed::FromRaw(123450));
    EXPECT_EQ(Value("true").AsBoolean(), true);
    // try/catch instead of EXPECT_THROW lets the test check the message's exact bytes.
    try {
        (void)Value("\xC0\xE1\xE2").AsFixed();
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'\xD0\x90\xD0\xB1\xD0\xB2' is not a valid floating point value")
            << "the message quotes the Windows-1251 value as UTF-8";
    }
}

// Texts short enough to sit in the value and texts kept apart behave alike:
// copied, moved, assigned over each other and ordered byte by byte (bytes
// above 0x7F after the ASCII ones, as Windows-1251 letters sort).
TEST(Value, ShortAndLongTextsAreHeldAlike) {
    // Each length is paired with every other one below, so copies, moves and assignments run
    // between texts of every pair of sizes, both ways.
    const std::string lengths[] = {std::string(), std::string(21, 'a'), std::string(22, 'b'),
                                   std::string(23, 'c'), std::string(300, '\xC0')};
    for (const std::string& text : lengths) {
        Value original(text);
        Value copy(original);
        EXPECT_EQ(copy.StringView(), text) << text.size();
        EXPECT_EQ(copy, original);
        Value moved(std::move(copy));
        EXPECT_EQ(moved.AsText(), text);
        // The moved-from value is checked on purpose: it must be left null.
        EXPECT_TRUE(copy.IsNull())
            << "a value moved from is null"; // NOLINT(bugprone-use-after-move)
        for (const std::string& other : lengths) {
            Value assigned(other);
            assigned = original;
            EXPECT_EQ(assigned.StringView(), text);
            assigned = Value(std::int64_t{7});
            EXPECT_EQ(assigned.AsInteger(), 7);
            assigned = Value(other);
            EXPECT_EQ(assigned.StringView(), other);
            // std::string compares chars as unsigned char, so byte order puts 0xC0 after 'z', as
            // the check below expects.
            EXPECT_EQ(Value(other) <=> original, other <=> text) << other.size() << text.size();
        }
        // Self-assignment must keep the text, whatever its length.
        original = original; // NOLINT(clang-diagnostic-self-assign-overloaded)
        EXPECT_EQ(original.StringView(), text);
    }
    EXPECT_LT(Value("z"), Value("\xC0"));
    // Kinds in order: null, whole numbers, texts, booleans, money.
    EXPECT_LT(Value(), Value(std::int64_t{99}));
    EXPECT_LT(Value(std::int64_t{99}), Value(""));
    EXPECT_LT(Value("zzz"), Value(false));
    EXPECT_LT(Value(true), Value(Fixed::FromRaw(-1)));
    EXPECT_LT(Value(Fixed::FromRaw(-1)), Value(Fixed::FromRaw(0)));
    // Values of different kinds are never equal, even for the same number; 10000 and FromInt(1)
    // differ though the amount is 10000 raw units.
    EXPECT_NE(Value(std::int64_t{1}), Value(true));
    EXPECT_NE(Value(std::int64_t{10000}), Value(Fixed::FromInt(1)));
}

TEST(FieldDef, TextsPerFieldKind) {
    const FieldDef integer{"N", FieldType::Integer};
    const FieldDef large{"PLU", FieldType::LargeInt};
    const FieldDef text{"Name", FieldType::String, 5};
    const FieldDef boolean{"Reserved", FieldType::Boolean};
    const FieldDef money{"Sum", FieldType::Currency};
    struct Case {
        const FieldDef* def;
        const char* text;
        const char* outcome;
    } cases[] = {
        {&integer, "", "null:"},
        {&integer, "-7", "int:-7"},
        {&integer, "2147483647", "int:2147483647"},
        {&integer, "2147483648", "error:'2147483648' is not a valid integer value"},
        {&integer, "-2147483649", "error:'-2147483649' is not a valid integer value"},
        {&integer, "1.5", "error:'1.5' is not a valid integer value"},
        {&integer, " ", "error:' ' is not a valid integer value"},
        {&large, "9999999999999999", "int:9999999999999999"},
        {&large, "abc", "error:'abc' is not a valid integer value"},
        {&text, "", "str:"},
        {&text, "12345", "str:12345"},
        {&text, "123456", "error:'123456' is too long for field \"Name\" (at most 5 characters)"},
        {&boolean, "", "null:"},
        {&boolean, "TRUE", "bool:True"},
        {&boolean, "False", "bool:False"},
        {&boolean, "yes", "error:'yes' is not a valid boolean value"},
        {&money, "", "null:"},
        {&money, "12.50", "fixed:12.5"},
        {&money, "-0.0001", "fixed:-0.0001"},
        {&money, "12,5", "error:'12,5' is not a valid floating point value"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outcome([&] { return c.def->FromText(c.text); }), c.outcome)
            << c.def->Name << " '" << c.text << "'";
}

TEST(FieldDef, ValuesOfOtherKindsAreConverted) {
    const FieldDef integer{"N", FieldType::Integer};
    const FieldDef text{"Name", FieldType::String, 3};
    const FieldDef money{"Sum", FieldType::Currency};
    const FieldDef boolean{"B", FieldType::Boolean};
    struct Case {
        const FieldDef* def;
        Value value;
        const char* outcome;
    } cases[] = {
        {&integer, Value(std::int64_t{1} << 31), "error:'2147483648' is not a valid integer value"},
        {&integer, Value(Fixed::FromInt(4)), "int:4"},
        {&integer, Value("12"), "int:12"},
        {&integer, Value(""), "null:"},
        {&integer, Value(), "null:"},
        {&text, Value(123), "str:123"},
        {&text, Value(1234), "error:'1234' is too long for field \"Name\" (at most 3 characters)"},
        {&money, Value(7), "fixed:7"},
        {&money, Value(INT64_MAX),
         "error:'9223372036854775807' is not a valid floating point value"},
        {&boolean, Value(0), "bool:False"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outcome([&] { return c.def->Conform(c.value); }), c.outcome)
            << c.def->Name << " " << c.value.AsText();
}
