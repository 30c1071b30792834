/*
 * Checks a barcode text from a price list and decides what the row takes and what to report.
 * CheckBarcode refuses scientific notation and passes non-digit texts and codes starting with 2
 * unchanged. It verifies the check digit of 8, 12, 13 and 14 digit codes. For 6, 7, 10 or 11
 * digits whose check digit is right, it pads them with zeros in front or reports them, depending
 * on `pad`.
 */
#include "tool/exchange/Barcode.h"

#include <fmt/format.h>

#include <algorithm>

namespace tillora {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// "3,8E+12", "4.6e12": a number a spreadsheet wrote in scientific notation.
bool IsScientific(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i > start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (!digits())
        return false;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        digits();
    }
    if (i == text.size() || (text[i] != 'e' && text[i] != 'E'))
        return false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    return digits() && i == text.size();
}

// The GTIN length a code of `digits` digits is one or two short of (0: none).
std::size_t PaddedLength(std::size_t digits) {
    if (digits == 6 || digits == 7)
        return 8;
    if (digits == 10 || digits == 11)
        return 13;
    return 0;
}

} // namespace

// Weights the digits before the last one 3, 1, 3, ... counting from the right. For "17": 1*3 = 3,
// and (10 - 3) % 10 = 7 matches the last digit.
bool CheckDigitRight(std::string_view digits) {
    if (digits.size() < 2 || !AllDigits(digits))
        return false;
    int sum = 0;
    int weight = 3;
    for (std::size_t i = digits.size() - 1; i-- > 0;) {
        sum += (digits[i] - '0') * weight;
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10 == digits.back() - '0';
}

BarcodeCheck CheckBarcode(std::string_view code, bool pad) {
    BarcodeCheck check{std::string(code), {}, false};
    if (IsScientific(code)) {
        check.Problem = fmt::format(
            "{} is a number in scientific notation: the barcode's digits are lost. Format the "
            "column as text in the spreadsheet and give the barcodes again.",
            code);
        return check;
    }
    // AllDigits rules out an empty code before front() is read.
    if (!AllDigits(code) || code.front() == '2')
        return check; // a text code, or an in-store one (prefixes 20 to 29)
    const std::size_t length = code.size();
    if (length == 8 || length == 12 || length == 13 || length == 14) {
        if (!CheckDigitRight(code))
            check.Problem = fmt::format("{} is no EAN-8, UPC-A or EAN-13 barcode: its check "
                                        "digit is wrong.",
                                        code);
        return check;
    }
    const std::size_t full = PaddedLength(length);
    // Zeros in front add nothing to the weighted sum, and the weights count from the right. So the
    // check digit of the short code is that of the padded one. For example, an 11-digit code
    // becomes 13 digits with two zeros.
    if (full != 0 && CheckDigitRight(code)) {
        const std::string padded = std::string(full - length, '0') + std::string(code);
        if (pad) {
            check.Code = padded;
            check.Padded = true;
        } else {
            check.Problem = fmt::format(
                "{} has {} digits, no barcode's length: with the zeros in front it is {}, whose "
                "check digit is right (a spreadsheet drops them; --pad-barcodes puts them back).",
                code, length, padded);
        }
        return check;
    }
    check.Problem = fmt::format(
        "{} has {} digits: no EAN-8, UPC-A or EAN-13 barcode (8, 12 or 13 digits with a right "
        "check digit).",
        code, length);
    return check;
}

} // namespace tillora
