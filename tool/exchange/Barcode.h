#pragma once
// Barcodes as shops' lists give them: EAN-8, UPC-A and EAN-13 (and GTIN-14)
// with a right check digit, in-store codes (beginning with 2) as they are, and
// texts that are no number (Code 39, Code 128) as they are. What a
// spreadsheet did to a code — leading zeros dropped, the digits turned into
// scientific notation — is found and refused, or padded when asked.
#include <optional>
#include <string>
#include <string_view>

namespace tillora {

struct BarcodeCheck {
    std::string Code;    // what the row takes (padded when asked and needed)
    std::string Problem; // empty: the code is taken
    bool Padded = false;
};

// `pad`: a code one or two digits short of EAN-8 or EAN-13 (6, 7, 10 or 11
// digits) whose check digit is right gets the zeros in front.
BarcodeCheck CheckBarcode(std::string_view code, bool pad);

// Whether the last digit of a GTIN (EAN-8, UPC-A, EAN-13, GTIN-14) is right.
bool CheckDigitRight(std::string_view digits);

} // namespace tillora
