/*
 * Reads decimal numbers exactly as written. ParseDecimal trims blanks, takes a sign, splits at the
 * decimal mark and checks the whole part's digit groups through WholeDigits. It keeps the digits
 * in a Decimal with no leading zeros in Whole and no trailing zeros in Fraction. Decimal::Text
 * gives the form with a point that ToFixed and Rounded feed to Fixed::Parse. DecideDecimalMark
 * parses every text of a column under both marks to choose one, and AmbiguousMarkMessage shows
 * both readings of the example it returns.
 */
#include "tool/data/DecimalText.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tillora {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The group separator `text` begins with (its length), given the decimal
// mark: the other mark, a space, a no-break space or a narrow no-break space.
std::size_t GroupSeparatorAt(std::string_view text, char decimal) {
    static constexpr std::array<std::string_view, 3> kSpaces{" ", "\xC2\xA0", "\xE2\x80\xAF"};
    if (text.empty())
        return 0;
    // The other mark counts as a group separator: with "," as the decimal mark "." groups, and
    // with "." as the mark "," groups.
    if (text.front() == (decimal == '.' ? ',' : '.'))
        return 1;
    for (std::string_view space : kSpaces)
        if (text.starts_with(space))
            return space.size();
    return 0;
}

// The digits of the whole part, groups taken apart: "1,299,000" with ","
// gives "1299000". A first group of 1 to 3 digits, then groups of exactly
// three, all behind the same separator. Nothing when the groups are wrong.
std::optional<std::string> WholeDigits(std::string_view whole, char decimal) {
    std::string digits;
    std::size_t i = 0;
    while (i < whole.size() && IsDigit(whole[i]))
        digits += whole[i++];
    // No separator at all: the digits are the whole part as they stand, of any count, empty
    // included (",5" read with a comma mark has an empty whole part).
    if (i == whole.size())
        return digits;
    // A grouped number starts with one to three digits, so ",299" and "1299,000" are refused.
    if (digits.empty() || digits.size() > 3)
        return std::nullopt;
    std::string_view separator;
    while (i < whole.size()) {
        const std::size_t length = GroupSeparatorAt(whole.substr(i), decimal);
        if (length == 0)
            return std::nullopt;
        const std::string_view found = whole.substr(i, length);
        // Every separator must match the first one found, so "1,299 000" mixes two and is refused.
        if (!separator.empty() && found != separator)
            return std::nullopt;
        separator = found;
        i += length;
        const std::string_view group = whole.substr(i, 3);
        // Each group is exactly three digits: "1,29" is refused for its short group and "1,2990"
        // by the check for a fourth digit.
        if (group.size() != 3 || !std::all_of(group.begin(), group.end(), IsDigit) ||
            (i + 3 < whole.size() && IsDigit(whole[i + 3])))
            return std::nullopt;
        digits += group;
        i += 3;
    }
    return digits;
}

// The raw value of one unit in the last of `places` decimals: kScale divided by ten once per
// place, so places 2 gives kScale/100.
Fixed Unit(int places) {
    std::int64_t raw = Fixed::kScale;
    for (int p = 0; p < places; ++p)
        raw /= 10;
    return Fixed::FromRaw(raw);
}

} // namespace

std::string Decimal::Text() const {
    // A negative zero prints without its sign. "-0.00" parses to Whole "0" and an empty Fraction,
    // so its text is "0".
    std::string text = Negative && (Whole != "0" || !Fraction.empty()) ? "-" : "";
    text += Whole;
    if (!Fraction.empty())
        text += "." + Fraction;
    return text;
}

std::optional<Fixed> Decimal::ToFixed(int places) const {
    // Places outside 0..4 are clamped first. More decimals than that would need rounding, which
    // ToFixed refuses.
    if (static_cast<int>(Fraction.size()) > std::clamp(places, 0, 4))
        return std::nullopt;
    return Fixed::Parse(Text());
}

std::optional<Fixed> Decimal::Rounded(int places) const {
    places = std::clamp(places, 0, 4);
    // Nothing to drop, so the exact value as ToFixed gives it.
    if (static_cast<int>(Fraction.size()) <= places)
        return ToFixed(places);
    Decimal cut = *this;
    // Truncate to `places` decimals, then step one unit away from zero when the first dropped
    // digit is 5 or more. For example, 2.345 to 2 places cuts to 2.34, sees 5 and gives 2.35;
    // -2.345 gives -2.35.
    cut.Fraction.resize(static_cast<std::size_t>(places));
    const std::optional<Fixed> value = Fixed::Parse(cut.Text());
    if (!value || Fraction[static_cast<std::size_t>(places)] < '5')
        return value;
    const std::int64_t unit = Unit(places).Raw();
    // Adding or subtracting the unit would leave the int64 range, so no value is given.
    if (value->Raw() > INT64_MAX - unit || value->Raw() < INT64_MIN + unit)
        return std::nullopt;
    return Fixed::FromRaw(value->Raw() + (Negative ? -unit : unit));
}

std::optional<Decimal> ParseDecimal(std::string_view text, DecimalMark mark, Grouping grouping) {
    text = Trimmed(text);
    Decimal number;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        number.Negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const char decimal = mark == DecimalMark::Point ? '.' : ',';
    // Only the first decimal mark splits the text. A second mark stays in the fraction and fails
    // the digit check below.
    const std::size_t at = text.find(decimal);
    const std::string_view fraction =
        at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    const std::string_view wholeText = text.substr(0, at);
    // Without grouping, the whole part must be plain digits.
    const std::optional<std::string> whole =
        grouping == Grouping::Allowed ? WholeDigits(wholeText, decimal)
        : std::all_of(wholeText.begin(), wholeText.end(), IsDigit)
            ? std::optional<std::string>(wholeText)
            : std::nullopt;
    if (!whole || !std::all_of(fraction.begin(), fraction.end(), IsDigit) ||
        (whole->empty() && fraction.empty()))
        return std::nullopt;
    const std::size_t first = whole->find_first_not_of('0');
    number.Whole = first == std::string::npos ? "0" : whole->substr(first);
    // Trailing zeros are dropped, so "50" keeps "5". For an empty or all-zero fraction npos + 1
    // wraps to 0, which gives an empty fraction.
    number.Fraction = std::string(fraction.substr(0, fraction.find_last_not_of('0') + 1));
    if (fraction.find_first_not_of('0') == std::string_view::npos)
        number.Fraction.clear();
    return number;
}

MarkDecision DecideDecimalMark(const std::vector<std::string_view>& texts) {
    // Without a comma anywhere, a point is the decimal mark.
    if (std::none_of(texts.begin(), texts.end(), [](std::string_view text) {
            return text.find(',') != std::string_view::npos;
        }))
        return {MarkDecision::Is::Point, {}};
    bool pointTakesAll = true;
    bool commaTakesAll = true;
    std::string_view differing;
    for (std::string_view text : texts) {
        const std::optional<Decimal> point = ParseDecimal(text, DecimalMark::Point);
        const std::optional<Decimal> comma = ParseDecimal(text, DecimalMark::Comma);
        // A reading keeps taking all while each text it refuses is also refused by the other
        // reading. "1.299,50" fails with a point and reads with a comma, so pointTakesAll turns
        // false.
        pointTakesAll = pointTakesAll && (point || !comma);
        commaTakesAll = commaTakesAll && (comma || !point);
        // Only the first text whose two readings differ is kept as the example. "1,299" gives 1299
        // with a point and 1.299 with a comma.
        if (point && comma && differing.empty() && point->Text() != comma->Text())
            differing = text;
    }
    // Both readings take every text, and at least one text means different numbers under them.
    if (pointTakesAll && commaTakesAll && !differing.empty())
        return {MarkDecision::Is::Ambiguous, std::string(Trimmed(differing))};
    if (!pointTakesAll && commaTakesAll)
        return {MarkDecision::Is::Comma, {}};
    // Point is chosen when only the point takes all, when neither does, or when both do with equal
    // values.
    return {MarkDecision::Is::Point, {}};
}

std::string AmbiguousMarkMessage(std::string_view example) {
    const std::optional<Decimal> point = ParseDecimal(example, DecimalMark::Point);
    const std::optional<Decimal> comma = ParseDecimal(example, DecimalMark::Comma);
    return fmt::format("{} reads as {} with a decimal point and as {} with a decimal comma: give "
                       "--decimal point or --decimal comma.",
                       example, point ? point->Text() : "?", comma ? comma->Text() : "?");
}

} // namespace tillora
