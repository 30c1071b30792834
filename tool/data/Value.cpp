/*
 * Holds one table value (null, string, integer, boolean or fixed) in the fixed byte array bytes_,
 * tagged by the kind SetKind records. Numbers sit as an int64 at the start. A text of up to
 * kInline bytes sits inline, with its length at bytes_[kSize - 2]; a longer one is a heap pointer
 * and size, marked by kLong. Copies duplicate long texts, moves take them over and leave the
 * source null, and FreeText releases them. The As... conversions throw Error with messages that
 * quote the text as UTF-8.
 */
#include "tool/data/Value.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"

#include <fmt/printf.h>

#include <charconv>
#include <cstring>
#include <limits>

namespace tillora {

namespace {

// Only ASCII letters fold, so "TRUE" equals "true", while bytes beyond ASCII must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// Accepts leading spaces, one optional sign and then digits only. " -12" gives -12, while "12 ",
// "-" and "" give nothing.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // The magnitude may reach 2^63 for the most negative value.
    constexpr std::uint64_t kLimit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        unsigned digit = static_cast<unsigned>(c - '0');
        // This is magnitude * 10 + digit <= kLimit, tested without overflowing.
        // "9223372036854775808" reaches kLimit exactly: negative it is the int64 minimum, positive
        // it is refused below.
        if (magnitude > (kLimit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return static_cast<std::int64_t>(0 - magnitude);
    if (magnitude == kLimit)
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::optional<bool> ParseBoolean(std::string_view text) {
    if (EqualsNoCase(text, "True"))
        return true;
    if (EqualsNoCase(text, "False"))
        return false;
    return std::nullopt;
}

std::string QuotedInMessage(std::string_view text) {
    constexpr std::size_t kMost = 60;
    // Windows-1251 takes one byte per character, so the cut at 60 bytes never splits a character.
    if (text.size() <= kMost)
        return cp1251::ToUtf8(text);
    return cp1251::ToUtf8(text.substr(0, kMost)) + "...";
}

std::string InvalidIntegerMessage(std::string_view text) {
    return fmt::sprintf("'%s' is not a valid integer value", QuotedInMessage(text));
}

std::string InvalidFloatMessage(std::string_view text) {
    return fmt::sprintf("'%s' is not a valid floating point value", QuotedInMessage(text));
}

std::string InvalidBooleanMessage(std::string_view text) {
    return fmt::sprintf("'%s' is not a valid boolean value", QuotedInMessage(text));
}

// A long text needs its own heap copy; every other kind is plain bytes.
Value::Value(const Value& other) {
    if (other.IsString())
        SetText(other.StringView());
    else
        std::memcpy(bytes_, other.bytes_, kSize);
}

Value::Value(Value&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, kSize);
    // A null source holds no text, so freeing it later leaves the moved buffer alone.
    other.SetKind(Kind::Null);
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // Copying first means a failed allocation leaves *this unchanged.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // The old long text must be released before its pointer is overwritten.
        FreeText();
        std::memcpy(bytes_, other.bytes_, kSize);
        other.SetKind(Kind::Null);
    }
    return *this;
}

std::int64_t Value::Number() const {
    std::int64_t number = 0;
    std::memcpy(&number, bytes_, sizeof number);
    return number;
}

void Value::SetNumber(Kind kind, std::int64_t number) {
    std::memcpy(bytes_, &number, sizeof number);
    SetKind(kind);
}

void Value::SetText(std::string_view text) {
    if (text.size() <= kInline) {
        if (!text.empty())
            std::memcpy(bytes_, text.data(), text.size());
        // For example, "abc" fills bytes 0..2 and stores 3 here; kLong in this byte marks the heap
        // form instead.
        bytes_[kSize - 2] = static_cast<unsigned char>(text.size());
    } else {
        char* data = new char[text.size()];
        std::memcpy(data, text.data(), text.size());
        const std::size_t size = text.size();
        // Heap form: the pointer first, then the size right after it.
        std::memcpy(bytes_, &data, sizeof data);
        std::memcpy(bytes_ + sizeof data, &size, sizeof size);
        bytes_[kSize - 2] = kLong;
    }
    SetKind(Kind::String);
}

void Value::FreeText() noexcept {
    if (IsString() && bytes_[kSize - 2] == kLong) {
        char* data = nullptr;
        std::memcpy(&data, bytes_, sizeof data);
        delete[] data;
    }
    SetKind(Kind::Null);
}

std::string_view Value::StringView() const {
    if (!IsString())
        return {};
    if (bytes_[kSize - 2] != kLong)
        return {reinterpret_cast<const char*>(bytes_), bytes_[kSize - 2]};
    const char* data = nullptr;
    std::size_t size = 0;
    std::memcpy(&data, bytes_, sizeof data);
    std::memcpy(&size, bytes_ + sizeof data, sizeof size);
    return {data, size};
}

std::strong_ordering operator<=>(const Value& a, const Value& b) {
    // Values of different kinds order by Kind alone, whatever they hold. Integers, booleans and
    // fixed values compare by their stored int64.
    if (a.KindOf() != b.KindOf())
        return a.KindOf() <=> b.KindOf();
    switch (a.KindOf()) {
    case Value::Kind::Null:
        return std::strong_ordering::equal;
    case Value::Kind::String: {
        const int order = a.StringView().compare(b.StringView());
        return order <=> 0;
    }
    case Value::Kind::Integer:
    case Value::Kind::Boolean:
    case Value::Kind::Fixed:
        break;
    }
    return a.Number() <=> b.Number();
}

std::int64_t Value::AsInteger() const {
    if (IsNull())
        return 0;
    if (IsInteger())
        return Number();
    if (IsBoolean())
        return (Number() != 0) ? 1 : 0;
    if (IsFixed()) {
        Fixed f = Fixed::FromRaw(Number());
        // A Fixed with a fraction is refused rather than rounded.
        if (f.Raw() % Fixed::kScale != 0)
            throw Error(InvalidIntegerMessage(f.ToString()));
        return f.Raw() / Fixed::kScale;
    }
    const std::string_view text = StringView();
    auto n = ParseInteger(text);
    if (!n)
        throw Error(InvalidIntegerMessage(text));
    return *n;
}

// Any nonzero number is true. Text must read "true" or "false" in any case, so "1" is refused.
bool Value::AsBoolean() const {
    if (IsNull())
        return false;
    if (IsBoolean())
        return (Number() != 0);
    if (IsInteger())
        return Number() != 0;
    if (IsFixed())
        return Fixed::FromRaw(Number()).Raw() != 0;
    const std::string_view text = StringView();
    auto b = ParseBoolean(text);
    if (!b)
        throw Error(InvalidBooleanMessage(text));
    return *b;
}

Fixed Value::AsFixed() const {
    if (IsNull())
        return Fixed();
    if (IsFixed())
        return Fixed::FromRaw(Number());
    if (IsInteger()) {
        std::int64_t n = Number();
        // kMax is the largest magnitude whose value times kScale still fits an int64.
        constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / Fixed::kScale;
        if (n > kMax || n < -kMax)
            throw Error(InvalidFloatMessage(std::to_string(n)));
        return Fixed::FromInt(n);
    }
    std::string text = AsText();
    auto f = Fixed::Parse(text);
    if (!f)
        throw Error(InvalidFloatMessage(text));
    return *f;
}

std::string Value::AsText() const {
    if (IsString())
        return std::string(StringView());
    std::string text;
    AppendText(text);
    return text;
}

void Value::AppendText(std::string& out) const {
    if (IsInteger()) {
        // 24 bytes hold the 20 characters of the int64 minimum.
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, Number()).ptr;
        out.append(digits, end);
    } else if (IsBoolean()) {
        // These are the spellings ParseBoolean accepts, so a boolean's text reads back as the same
        // value.
        out += (Number() != 0) ? "True" : "False";
    } else if (IsFixed()) {
        out += Fixed::FromRaw(Number()).ToString();
    } else if (IsString()) {
        out += StringView();
    }
}

} // namespace tillora
