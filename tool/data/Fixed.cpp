/*
 * Converts between decimal text and a signed 64-bit count of ten-thousandths. Parse trims blanks
 * and tabs and takes one sign. It builds the magnitude in unsigned 64 bits from the whole digits
 * and at most four decimals, rounds on the fifth decimal, and checks the range before applying the
 * sign. Format rounds the magnitude to 0..4 decimals and puts the sign back, and ToString trims
 * Format(4) to its shortest form.
 */
#include "tool/data/Fixed.h"

#include <limits>

namespace tillora {

std::optional<Fixed> Fixed::Parse(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // Accumulate as a positive magnitude in unsigned 64 bits with a guard digit.
    constexpr std::uint64_t kLimit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t whole = 0;
    std::size_t i = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        whole = whole * 10 + static_cast<unsigned>(text[i] - '0');
        // Checked after every digit, so whole * kScale below stays within kLimit's reach, and the
        // next whole * 10 stays well inside 64 bits.
        if (whole > kLimit / kScale)
            return std::nullopt;
    }
    std::uint64_t frac = 0;
    int places = 0;
    bool roundUp = false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            digits = true;
            if (places < 4) {
                frac = frac * 10 + static_cast<unsigned>(text[i] - '0');
                ++places;
            } else if (places == 4) {
                // Only the fifth decimal decides rounding; later ones are read but ignored:
                // "1.23455" gives 2345 plus a round-up, raw 12346.
                roundUp = text[i] >= '5';
                ++places;
            }
        }
    }
    if (!digits || i != text.size())
        return std::nullopt;
    for (; places < 4; ++places)
        frac *= 10;
    std::uint64_t magnitude = whole * kScale + frac + (roundUp ? 1 : 0);
    // A negative value may reach kLimit, the size of the int64 minimum; a positive one may not.
    if (magnitude > kLimit || (!negative && magnitude == kLimit))
        return std::nullopt;
    if (negative)
        return FromRaw(static_cast<std::int64_t>(0 - magnitude));
    return FromRaw(static_cast<std::int64_t>(magnitude));
}

std::string Fixed::Format(int decimals) const {
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    std::uint64_t magnitude =
        raw_ < 0 ? 0 - static_cast<std::uint64_t>(raw_) : static_cast<std::uint64_t>(raw_);
    std::uint64_t unit = 1;
    for (int d = decimals; d < 4; ++d)
        unit *= 10;
    // unit is 10^(4 - decimals), and adding half a unit rounds half away from zero: raw -12350
    // with 2 decimals gives (12350 + 50) / 100 = 124, "-1.24".
    std::uint64_t rounded = (magnitude + unit / 2) / unit; // in units of 10^-decimals
    if (unit == 1)
        rounded = magnitude;
    std::uint64_t scale = 1;
    for (int d = 0; d < decimals; ++d)
        scale *= 10;
    std::string out;
    // No sign when the value rounds to zero: raw -40 with 2 decimals prints "0.00".
    if (raw_ < 0 && rounded != 0)
        out.push_back('-');
    out += std::to_string(rounded / scale);
    if (decimals > 0) {
        std::string frac = std::to_string(rounded % scale);
        out.push_back('.');
        // Pads the fraction with leading zeros: rounded 105 at scale 100 gives "1" and "05".
        out.append(static_cast<std::size_t>(decimals) - frac.size(), '0');
        out += frac;
    }
    return out;
}

std::string Fixed::ToString() const {
    std::string s = Format(4);
    if (s.find('.') != std::string::npos) {
        // Trims "1.5000" to "1.5" and "2.0000" to "2".
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

} // namespace tillora
