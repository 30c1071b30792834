#pragma once
// Numbers written by someone else (a sheet's cell, a CSV, JSON, a file): read
// exactly as written, or refused. Nothing is rounded here and no separator is
// guessed: a column whose texts read as numbers both with a decimal point and
// with a decimal comma, to different values, is ambiguous and refused.
#include "tool/data/Fixed.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

enum class DecimalMark { Point, Comma };

// A decimal number digit for digit as written: no leading zeros in Whole
// (at least "0"), no trailing zeros in Fraction.
struct Decimal {
    bool Negative = false;
    std::string Whole = "0";
    std::string Fraction;

    // "-1234.5": "." and no grouping, what the table holds.
    std::string Text() const;
    // The value, when it has at most `places` (0..4) decimals and fits.
    std::optional<Fixed> ToFixed(int places) const;
    // The value rounded half away from zero to `places` decimals (0..4).
    std::optional<Fixed> Rounded(int places) const;
};

enum class Grouping { Refused, Allowed };

// Reads `text` (blanks around it allowed) as a decimal whose decimal mark is
// `mark`. Where grouping is allowed, groups of three digits may be separated
// by the other mark, a space or a no-break space ("1,299.50", "1.299,50",
// "1 299,50"). Nothing for anything else: an exponent ("3,8E+12"), letters,
// misplaced groups.
std::optional<Decimal> ParseDecimal(std::string_view text, DecimalMark mark,
                                    Grouping grouping = Grouping::Allowed);

// What a column of texts says of its decimal mark.
struct MarkDecision {
    enum class Is { Point, Comma, Ambiguous } Reading = Is::Point;
    // For Ambiguous: a text that reads as two different numbers.
    std::string Example;
};

// Decides the mark of a column from all its texts: a point where no text
// holds a comma; otherwise the reading under which
// every text that is a number under either reading is one. Where both
// readings take every such text and give some of them different values
// ("1,299" is 1299 or 1.299), the column is ambiguous; where neither takes
// them all, Point (the texts it refuses are then refused one by one).
MarkDecision DecideDecimalMark(const std::vector<std::string_view>& texts);

// "1,299 reads as 1299 with a decimal point and as 1.299 with a decimal
// comma: give --decimal point or --decimal comma."
std::string AmbiguousMarkMessage(std::string_view example);

} // namespace tillora
