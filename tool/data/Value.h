#pragma once
// One field value of a table row: empty (null), a whole number, a text of
// Windows-1251 bytes, a boolean or a money amount. Conversions between the
// kinds go through the value's text form and fail with the tool's usual
// conversion messages ("'abc' is not a valid integer value").
#include "tool/data/Fixed.h"

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tillora {

class Value {
public:
    Value() noexcept { SetKind(Kind::Null); }
    // Any whole number that fits into 64 signed bits (int, qint64, ...).
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> &&
             (std::signed_integral<T> || sizeof(T) < sizeof(std::int64_t))) Value(T v)
    noexcept { SetNumber(Kind::Integer, static_cast<std::int64_t>(v)); }
    Value(const std::string& v) { SetText(v); }
    Value(const char* v) { SetText(v); }
    explicit Value(std::string_view v) { SetText(v); }
    Value(bool v) noexcept { SetNumber(Kind::Boolean, v ? 1 : 0); }
    Value(Fixed v) noexcept { SetNumber(Kind::Fixed, v.Raw()); }

    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value() { FreeText(); }

    bool IsNull() const { return KindOf() == Kind::Null; }
    bool IsInteger() const { return KindOf() == Kind::Integer; }
    bool IsString() const { return KindOf() == Kind::String; }
    bool IsBoolean() const { return KindOf() == Kind::Boolean; }
    bool IsFixed() const { return KindOf() == Kind::Fixed; }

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
    std::string_view StringView() const;
    // Appends AsText() to `out` without a temporary text.
    void AppendText(std::string& out) const;

    // Null sorts first, then whole numbers, texts (byte by byte), booleans
    // and money; values of one kind by their content.
    friend std::strong_ordering operator<=>(const Value& a, const Value& b);
    friend bool operator==(const Value& a, const Value& b) { return a <=> b == 0; }

private:
    // A table holds millions of values: each takes 24 bytes, a text of up to
    // kInline bytes among them; a longer text is one allocation of its size.
    // Layout of bytes_: the kind in the last byte; a number (a whole number,
    // money's raw amount, 0 or 1) in the first eight; a short text in the
    // first kInline with its length in the byte before the kind; a long text
    // as a pointer and a size in the first sixteen, the length byte kLong.
    enum class Kind : std::uint8_t { Null, Integer, String, Boolean, Fixed };
    static constexpr std::size_t kSize = 24;
    static constexpr std::size_t kInline = kSize - 2;
    static constexpr std::uint8_t kLong = 0xFF;

    Kind KindOf() const { return static_cast<Kind>(bytes_[kSize - 1]); }
    void SetKind(Kind kind) { bytes_[kSize - 1] = static_cast<unsigned char>(kind); }
    std::int64_t Number() const;
    void SetNumber(Kind kind, std::int64_t number);
    void SetText(std::string_view text);
    void FreeText() noexcept;

    alignas(8) unsigned char bytes_[kSize] = {};
};

static_assert(sizeof(Value) == 24, "a value's size is what a table of millions of rows holds");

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
