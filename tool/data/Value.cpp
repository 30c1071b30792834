#include "tool/data/Value.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"

#include <fmt/printf.h>

#include <charconv>
#include <limits>

namespace tillora {

namespace {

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

std::int64_t Value::AsInteger() const {
    if (IsNull())
        return 0;
    if (IsInteger())
        return std::get<std::int64_t>(v_);
    if (IsBoolean())
        return std::get<bool>(v_) ? 1 : 0;
    if (IsFixed()) {
        Fixed f = std::get<Fixed>(v_);
        if (f.Raw() % Fixed::kScale != 0)
            throw Error(InvalidIntegerMessage(f.ToString()));
        return f.Raw() / Fixed::kScale;
    }
    const std::string& text = std::get<std::string>(v_);
    auto n = ParseInteger(text);
    if (!n)
        throw Error(InvalidIntegerMessage(text));
    return *n;
}

bool Value::AsBoolean() const {
    if (IsNull())
        return false;
    if (IsBoolean())
        return std::get<bool>(v_);
    if (IsInteger())
        return std::get<std::int64_t>(v_) != 0;
    if (IsFixed())
        return std::get<Fixed>(v_).Raw() != 0;
    const std::string& text = std::get<std::string>(v_);
    auto b = ParseBoolean(text);
    if (!b)
        throw Error(InvalidBooleanMessage(text));
    return *b;
}

Fixed Value::AsFixed() const {
    if (IsNull())
        return Fixed();
    if (IsFixed())
        return std::get<Fixed>(v_);
    if (IsInteger()) {
        std::int64_t n = std::get<std::int64_t>(v_);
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
        return std::get<std::string>(v_);
    std::string text;
    AppendText(text);
    return text;
}

void Value::AppendText(std::string& out) const {
    if (IsInteger()) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, std::get<std::int64_t>(v_)).ptr;
        out.append(digits, end);
    } else if (IsBoolean()) {
        out += std::get<bool>(v_) ? "True" : "False";
    } else if (IsFixed()) {
        out += std::get<Fixed>(v_).ToString();
    } else if (IsString()) {
        out += std::get<std::string>(v_);
    }
}

} // namespace tillora
