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
    EXPECT_NE(Value(""), Value()) << "an empty text is not null";
    EXPECT_LT(Value(), Value(std::int64_t{-5})) << "null sorts first";
}

TEST(Value, ConversionsBetweenKinds) {
    struct Case {
        Value value;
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
    EXPECT_EQ(Value("12.345").AsFixed(), Fixed::FromRaw(123450));
    EXPECT_EQ(Value("true").AsBoolean(), true);
    try {
        (void)Value("\xC0\xE1\xE2").AsFixed();
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'\xD0\x90\xD0\xB1\xD0\xB2' is not a valid floating point value")
            << "the message quotes the Windows-1251 value as UTF-8";
    }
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
