/*
 * Converts texts and values into what a field can hold. FromText parses a text by the field's
 * type. Conform sends string values through FromText and checks other values by type. Both end in
 * CheckInteger or CheckString, which raise tillora::Error when a value leaves the field's range or
 * size. SameFieldName compares names with only ASCII letters folded.
 */
#include "tool/data/FieldDef.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"

#include <fmt/printf.h>

#include <limits>

namespace tillora {

namespace {

char Lower(char c) {
    // Only ASCII letters fold; any other byte, Windows-1251 letters included, compares as it is.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` names the value in the message.
Value CheckInteger(const FieldDef& def, std::int64_t n, std::string_view text) {
    // LargeInt takes any int64, and only Integer is held to 32 bits: 3000000000 is refused for
    // Integer and kept for LargeInt.
    if (def.Type == FieldType::Integer && (n < std::numeric_limits<std::int32_t>::min() ||
                                           n > std::numeric_limits<std::int32_t>::max()))
        throw Error(InvalidIntegerMessage(text));
    return Value(n);
}

Value CheckString(const FieldDef& def, std::string text) {
    // Size counts bytes of the text as given, and 0 or below means no limit.
    if (def.Size > 0 && text.size() > static_cast<std::size_t>(def.Size))
        throw Error(fmt::sprintf("'%s' is too long for field \"%s\" (at most %d characters)",
                                 QuotedInMessage(text), def.Name, def.Size));
    return Value(std::move(text));
}

} // namespace

bool SameFieldName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

Value FieldDef::FromText(std::string_view text) const {
    // Strings are handled before the empty check, so an empty text stays an empty string rather
    // than null.
    if (Type == FieldType::String)
        return CheckString(*this, std::string(text));
    if (text.empty())
        return Value();
    switch (Type) {
    case FieldType::Integer:
    case FieldType::LargeInt: {
        auto n = ParseInteger(text);
        if (!n)
            throw Error(InvalidIntegerMessage(text));
        return CheckInteger(*this, *n, text);
    }
    case FieldType::Boolean: {
        auto b = ParseBoolean(text);
        if (!b)
            throw Error(InvalidBooleanMessage(text));
        return Value(*b);
    }
    case FieldType::Currency: {
        auto f = Fixed::Parse(text);
        if (!f)
            throw Error(InvalidFloatMessage(text));
        return Value(*f);
    }
    case FieldType::String:
        break;
    }
    return Value();
}

Value FieldDef::Conform(const Value& value) const {
    if (value.IsNull())
        return value;
    // A string value is read as text by FromText, so "12" conforms to 12 in an integer field and
    // raises the same errors a typed text would.
    if (value.IsString())
        return FromText(value.AsText());
    switch (Type) {
    case FieldType::Integer:
    case FieldType::LargeInt: {
        std::int64_t n = value.AsInteger();
        // The number's own digits name it in the range message.
        return CheckInteger(*this, n, std::to_string(n));
    }
    case FieldType::String:
        return CheckString(*this, value.AsText());
    case FieldType::Boolean:
        return Value(value.AsBoolean());
    case FieldType::Currency:
        return Value(value.AsFixed());
    }
    return Value();
}

} // namespace tillora
