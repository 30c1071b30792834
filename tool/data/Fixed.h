#pragma once
// Money amounts and quantities: a signed 64-bit count of ten-thousandths.
// Texts always use "." as the decimal point, whatever the locale.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tillora {

class Fixed {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Fixed() = default;
    static constexpr Fixed FromRaw(std::int64_t raw) {
        Fixed f;
        f.raw_ = raw;
        return f;
    }
    static constexpr Fixed FromInt(std::int64_t whole) { return FromRaw(whole * kScale); }

    constexpr std::int64_t Raw() const { return raw_; }

    // Decimal text: optional blanks, optional sign, digits with an optional "."
    // and decimals; decimals past the fourth are rounded half away from zero.
    // Nothing for anything else or a value out of range.
    static std::optional<Fixed> Parse(std::string_view text);

    // The value rounded half away from zero to `decimals` places (0..4), with
    // "." and no thousands separator: Format(2) gives "0.00" style texts.
    std::string Format(int decimals) const;

    // The shortest text that gives the value back (no trailing zeros).
    std::string ToString() const;

    friend constexpr auto operator<=>(Fixed, Fixed) = default;
    friend constexpr bool operator==(Fixed, Fixed) = default;

private:
    std::int64_t raw_ = 0;
};

} // namespace tillora
