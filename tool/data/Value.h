#pragma once
// One field value of a table row: empty (null), a whole number, a text of
// Windows-1251 bytes, a boolean or a money amount. Conversions between the
// kinds go through the value's text form and fail with the tool's usual
// conversion messages ("'abc' is not a valid integer value").
#include "tool/data/Fixed.h"

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tillora {

class Value {
public:
    Value() = default;
    // Any whole number that fits into 64 signed bits (int, qint64, ...).
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> &&
             (std::signed_integral<T> || sizeof(T) < sizeof(std::int64_t))) Value(T v)
        : v_(static_cast<std::int64_t>(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    explicit Value(std::string_view v) : v_(std::string(v)) {}
    Value(bool v) : v_(v) {}
    Value(Fixed v) : v_(v) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool IsInteger() const { return std::holds_alternative<std::int64_t>(v_); }
    bool IsString() const { return std::holds_alternative<std::string>(v_); }
    bool IsBoolean() const { return std::holds_alternative<bool>(v_); }
    bool IsFixed() const { return std::holds_alternative<Fixed>(v_); }

    // A null value gives 0, "", false and 0.00; another kind is converted and
    // a text that does not convert raises tillora::Error.
    std::int64_t AsInteger() const;
    bool AsBoolean() const;
    Fixed AsFixed() const;
    // Numbers in decimal with ".", booleans "True"/"False", money by
    // Fixed::ToString, null as "".
    std::string AsText() const;
    std::string AsString() const { return AsText(); }
    // The stored text of a string value; empty for the other kinds.
    std::string_view StringView() const {
        const auto* s = std::get_if<std::string>(&v_);
        return s ? std::string_view(*s) : std::string_view();
    }
    // Appends AsText() to `out` without a temporary text.
    void AppendText(std::string& out) const;

    // Null sorts first; values of one kind by their content.
    friend std::strong_ordering operator<=>(const Value&, const Value&) = default;
    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, std::int64_t, std::string, bool, Fixed> v_;
};

// Text conversions shared by values and fields. Each gives nothing when the
// text is not such a value.
std::optional<std::int64_t> ParseInteger(std::string_view text);
std::optional<bool> ParseBoolean(std::string_view text);

// A data text quoted in a message: UTF-8, cut after 60 bytes ("...").
std::string QuotedInMessage(std::string_view text);

// The messages of a failed conversion; `text` is Windows-1251.
std::string InvalidIntegerMessage(std::string_view text);
std::string InvalidFloatMessage(std::string_view text);
std::string InvalidBooleanMessage(std::string_view text);

} // namespace tillora
