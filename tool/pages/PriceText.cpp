/*
 * Checks and normalises prices kept as text for the page's DecPoint. Any nonzero DecPoint means
 * two decimals and the 9999999.99 limit; zero means whole 32-bit numbers up to 9999999. Typed
 * text, imported values, stored fields and ECR answers each have their own entry. All of them
 * refuse with the shared messages, raised as tillora::Error.
 */
#include "tool/pages/PriceText.h"

#include "tool/data/Error.h"
#include "tool/data/Fixed.h"
#include "tool/link/Fields.h"

#include <fmt/format.h>

#include <optional>

namespace tillora {

namespace {

constexpr Fixed kMaxPrice = Fixed::FromRaw(99999999900); // 9999999.99
constexpr std::int64_t kMaxWholePrice = 9999999;

std::string PriceForm(Fixed value, int decPoint) {
    return value.Format(PriceDecimals(decPoint));
}

} // namespace

int PriceDecimals(int decPoint) {
    return decPoint != 0 ? 2 : 0;
}

std::string TooManyDecimalsMessage(std::string_view text, int decPoint) {
    return fmt::format("{} has more decimals than the ECR holds ({}).", text,
                       PriceDecimals(decPoint));
}

void CheckTypedPrice(std::string& text, int decPoint) {
    if (decPoint != 0) {
        const std::optional<Decimal> typed =
            ParseDecimal(text, DecimalMark::Point, Grouping::Refused);
        // A text that parses but cannot be rounded to two decimals counts as no number.
        const std::optional<Fixed> value = typed ? typed->Rounded(2) : std::nullopt;
        if (!value)
            throw Error(kIncorrectSumMessage);
        if (*value > kMaxPrice)
            throw Error(kVeryLargePriceMessage);
        text = value->Format(2);
        return;
    }
    // With DecPoint 0 the text is only checked, never rewritten.
    const std::optional<std::int32_t> value = ParseInt32(text);
    if (!value)
        throw Error(kIncorrectSumMessage);
    if (*value > kMaxWholePrice)
        throw Error(kVeryLargePriceMessage);
}

std::string ExactPrice(const Decimal& value, int decPoint, bool round, bool* rounded) {
    const int places = PriceDecimals(decPoint);
    // For example, "19.999" with DecPoint 1 has three fraction digits against 2 places. It is
    // refused, or rounded when `round` is set.
    const bool tooMany = static_cast<int>(value.Fraction.size()) > places;
    if (tooMany && !round)
        throw Error(TooManyDecimalsMessage(value.Text(), decPoint));
    const std::optional<Fixed> exact = tooMany ? value.Rounded(places) : value.ToFixed(places);
    // The flag is only ever set, never cleared, and only when rounding gave a value.
    if (tooMany && exact && rounded != nullptr)
        *rounded = true;
    if (!exact)
        throw Error(kIncorrectSumMessage);
    if (*exact > (decPoint != 0 ? kMaxPrice : Fixed::FromInt(kMaxWholePrice)))
        throw Error(kVeryLargePriceMessage);
    return PriceForm(*exact, decPoint);
}

void CheckPriceField(Field field, int decPoint) {
    if (field.IsNull())
        return;
    const std::string before = field.AsText();
    std::string text;
    if (decPoint != 0) {
        const std::optional<Decimal> value =
            ParseDecimal(before, DecimalMark::Point, Grouping::Refused);
        if (!value)
            throw Error(kIncorrectSumMessage);
        // Called without rounding, so "1.5" becomes "1.50" and "1.505" is refused.
        text = ExactPrice(*value, decPoint);
    } else {
        text = before;
        CheckTypedPrice(text, decPoint);
    }
    // The field is written only when its text changed, which never happens with DecPoint 0.
    if (text != before)
        field.SetText(text);
}

std::string PriceFromEcr(std::string_view field, int decPoint) {
    if (decPoint != 0)
        return Fixed::Parse(field).value_or(Fixed()).Format(2);
    return std::to_string(ParseInt32(field).value_or(0));
}

} // namespace tillora
