#pragma once
// A price change of many rows at once: by a percentage or an amount, each new
// price rounded to 0.01, 0.05 or 0.10, shown first and then given to the page
// as typed prices, so that its own checks judge every one.
#include "tool/data/Fixed.h"
#include "tool/pages/BaseFrame.h"

#include <string>
#include <vector>

namespace tillora {

struct PriceChange {
    bool Percent = true;
    Fixed By;                                   // +10 (percent) or -0.50 (money)
    std::int64_t RoundTo = Fixed::kScale / 100; // in ten-thousandths: 100, 500 or 1000
};

struct PriceChangeLine {
    Bookmark Row = 0;
    std::string Key;     // the row's key (UTF-8)
    std::string Name;    // the row's name, when the page has one (UTF-8)
    std::string Before;  // the price as the page holds it
    std::string After;   // the new price; empty when refused
    std::string Problem; // why the row keeps its price
};

// The price field of a page (its first price kept as text), or -1.
int PriceField(const MemTable& table);

// The new prices of `rows` (all rows when empty), nothing changed yet.
std::vector<PriceChangeLine> PreviewPriceChange(TfrmBaseFrame& page,
                                                const std::vector<Bookmark>& rows,
                                                const PriceChange& change);

// Gives each line's new price to its row through the page's checks; a row
// they refuse keeps its price and gets the message as its Problem. Returns
// the rows changed.
int ApplyPriceChange(TfrmBaseFrame& page, std::vector<PriceChangeLine>& lines);

} // namespace tillora
