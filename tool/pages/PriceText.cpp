#include "tool/pages/PriceText.h"

#include "tool/data/Error.h"
#include "tool/data/Fixed.h"
#include "tool/link/Fields.h"

#include <optional>

namespace tillora {

namespace {

constexpr Fixed kMaxPrice = Fixed::FromRaw(99999999900); // 9999999.99
constexpr std::int64_t kMaxWholePrice = 9999999;

} // namespace

void CheckTypedPrice(std::string& text, int decPoint) {
    if (decPoint != 0) {
        const std::optional<Fixed> value = Fixed::Parse(text);
        if (!value)
            throw Error(kIncorrectSumMessage);
        if (*value > kMaxPrice)
            throw Error(kVeryLargePriceMessage);
        text = value->Format(2);
        return;
    }
    const std::optional<std::int32_t> value = ParseInt32(text);
    if (!value)
        throw Error(kIncorrectSumMessage);
    if (*value > kMaxWholePrice)
        throw Error(kVeryLargePriceMessage);
}

void CheckPriceField(Field field, int decPoint) {
    if (field.IsNull())
        return;
    const std::string before = field.AsText();
    std::string text = before;
    CheckTypedPrice(text, decPoint);
    if (text != before)
        field.SetText(text);
}

std::string PriceFromEcr(std::string_view field, int decPoint) {
    if (decPoint != 0)
        return Fixed::Parse(field).value_or(Fixed()).Format(2);
    return std::to_string(ParseInt32(field).value_or(0));
}

} // namespace tillora
