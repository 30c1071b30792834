/*
 * Builds the register's table descriptions once and checks written row text against them.
 * BuildLayouts lists every table with its row range, access, row source and field kinds;
 * TableLayouts keeps that list in a function-local static, and FindTable looks a number up in it.
 * CheckRow splits a row's text on ';' and hands each part, with the stored value of the same field
 * when the row exists, to CheckField. CheckField dispatches on the field kind to the small
 * checkers here and returns the text to store, or nothing.
 */
#include "sim/TableLayout.h"

#include "tool/data/Fixed.h"

#include <algorithm>

namespace ecrsim {

namespace {

constexpr std::int64_t kMaxPrice = 99'999'999'900;     // 9999999.99 in ten-thousandths
// Fifteen nines, the largest value a 15-digit code holds; it is the item table's last row number
// and the top of a department key.
constexpr std::int64_t kMaxCode = 999'999'999'999'999; // 15 digits: PLU codes, key values

// Text fields use only the width and number fields only min and max, so the unused members stay
// zero.
FieldLayout Text(std::size_t width) {
    return {FieldKind::Text, 0, 0, width};
}
FieldLayout Integer(std::int64_t min, std::int64_t max) {
    return {FieldKind::Integer, min, max, 0};
}
FieldLayout Parameter(std::int64_t min, std::int64_t max) {
    return {FieldKind::Parameter, min, max, 0};
}
const FieldLayout kSpare = Text(0); // sent empty by the tool, kept empty
const FieldLayout kMoney{FieldKind::Money, 0, kMaxPrice, 0};
// Digits from 1 to 99999999 in at most 8 characters, so "0000" is refused: its value 0 is below
// min.
const FieldLayout kPassword{FieldKind::Digits, 1, 99'999'999, 8};
// CheckIpAddress tests each group against 0..255 itself and does not read these bounds.
const FieldLayout kIp{FieldKind::IpAddress, 0, 255, 0};
constexpr std::size_t kLineWidth = 24; // the wider of the two models' receipt lines

std::vector<TableLayout> BuildLayouts() {
    using A = TableAccess;
    using S = RowSource;
    // The configuration table's single row starts with a parameter from 1 to 99; resize then pads
    // it to 15 fields with 14 switches of 0 or 1.
    std::vector<FieldLayout> configuration{Parameter(1, 99)};
    configuration.resize(15, Parameter(0, 1));
    // The report tables 50 to 53 are read-only, filled from other data, and have no stored fields
    // and a capacity of 0. The logo is write-only: 340 rows of one 96-digit hex line.
    return {
        {0,
         "items",
         0,
         kMaxCode,
         A::ReadWrite,
         S::Stored,
         {Text(22), Integer(0, 8), Text(15), kMoney, Integer(0, 2), Integer(0, 99), Integer(0, 99),
          kSpare},
         100'000},
        {1, "configuration", 1, 1, A::ReadWrite, S::Stored, configuration, 1},
        {2, "operators", 1, 30, A::ReadWrite, S::Stored, {Text(10), kPassword}, 30},
        {3, "payments", 1, 6, A::ReadWrite, S::Stored, {Text(10)}, 6},
        {5,
         "receipt format",
         1,
         1,
         A::ReadWrite,
         S::Stored,
         {Parameter(0, 20), Parameter(0, 1), Parameter(0, 9), Parameter(0, 1), Parameter(0, 1),
          Parameter(0, 1), Parameter(0, 2), Parameter(0, 1)},
         1},
        {6, "header lines", 1, 10, A::ReadWrite, S::Stored, {Text(kLineWidth)}, 10},
        {7, "footer lines", 1, 10, A::ReadWrite, S::Stored, {Text(kLineWidth)}, 10},
        {8,
         "departments",
         0,
         99,
         A::ReadWrite,
         S::Stored,
         {Text(22), Integer(0, 8), kMoney, kSpare},
         100},
        {12, "department keys", 1, 99, A::ReadWrite, S::Stored, {Integer(0, kMaxCode)}, 99},
        {13, "stock groups", 1, 99, A::ReadWrite, S::Stored, {Text(22), kSpare}, 99},
        {14, "IP settings", 1, 1, A::ReadWrite, S::Stored, {kIp, kIp, kIp, kIp, kIp}, 1},
        {50, "stock group report", 1, 100, A::ReadOnly, S::StockGroupReport, {}, 0},
        {51, "department report", 1, 100, A::ReadOnly, S::DepartmentReport, {}, 0},
        {52, "operator registers", 1, 30, A::ReadOnly, S::OperatorReport, {}, 0},
        {53, "ECR registers", 1, 1, A::ReadOnly, S::EcrReport, {}, 0},
        {70, "logo", 1, 340, A::WriteOnly, S::Stored, {{FieldKind::HexLine, 0, 0, 96}}, 340},
    };
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Limits the size in bytes and refuses control bytes and ';', since ';' separates fields in row
// text. Bytes from 0x80 up pass because of the unsigned cast.
std::optional<std::string> CheckText(std::string_view text, std::size_t width) {
    if (text.size() > width)
        return std::nullopt;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == ';')
            return std::nullopt;
    }
    return std::string(text);
}

// Checks the shape first: digits, then optionally '.' and one or two digits. So "5", "5.5" and
// "5.50" pass, while ".5", "5.", "5.505" and "-1" fail. The text is stored as written, so "5.5"
// stays "5.5".
std::optional<std::string> CheckMoney(std::string_view text, std::int64_t max) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    if (!AllDigits(whole))
        return std::nullopt;
    if (point != std::string_view::npos) {
        const std::string_view decimals = text.substr(point + 1);
        if (!AllDigits(decimals) || decimals.size() > 2)
            return std::nullopt;
    }
    // The raw value of Fixed::Parse is compared with max, which kMaxPrice gives in
    // ten-thousandths; a parse failure also refuses the field.
    const auto value = tillora::Fixed::Parse(text);
    if (!value || value->Raw() > max)
        return std::nullopt;
    return std::string(text);
}

std::optional<std::string> CheckIpAddress(std::string_view text) {
    std::string out;
    for (int group = 0; group < 4; ++group) {
        const std::size_t dot = text.find('.');
        // Groups 0 to 2 must end at a dot and group 3 must not. "1.2.3" fails at group 2, and
        // "1.2.3.4.5" fails at group 3.
        if ((group < 3) == (dot == std::string_view::npos))
            return std::nullopt;
        const std::string_view part = text.substr(0, dot);
        // The limit counts spaces too, so " 100" is refused. With at most three digits, stoi
        // cannot overflow.
        if (part.size() > 3)
            return std::nullopt;
        std::string digits;
        for (char c : part) {
            if (IsDigit(c))
                digits.push_back(c);
            else if (c != ' ')
                return std::nullopt;
        }
        if (digits.empty() || std::stoi(digits) > 255)
            return std::nullopt;
        if (group > 0)
            out.push_back('.');
        out.append(3 - digits.size(), '0');
        out += digits;
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return out;
}

// A value that did not parse counts as out of range.
bool InRange(std::optional<std::int64_t> value, const FieldLayout& layout) {
    return value && *value >= layout.min && *value <= layout.max;
}

} // namespace

// Built on the first call and kept for the program's life, so pointers returned by FindTable stay
// valid. C++11 runs the static's initialization once, even with concurrent callers.
const std::vector<TableLayout>& TableLayouts() {
    static const std::vector<TableLayout> layouts = BuildLayouts();
    return layouts;
}

// A linear search, because the numbers have gaps (no table 4, 9 to 11 or 15 to 49). An unknown
// number gives nullptr.
const TableLayout* FindTable(int number) {
    for (const TableLayout& layout : TableLayouts()) {
        if (layout.number == number)
            return &layout;
    }
    return nullptr;
}

// At most 18 digits, so value * 10 + 9 stays below INT64_MAX. Leading zeros pass ("007" is 7); a
// lone "-" and an empty text fail.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    if (!AllDigits(text) || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return negative ? -value : value;
}

std::optional<std::string> CheckField(const FieldLayout& layout, std::string_view text,
                                      const std::string* previous) {
    switch (layout.kind) {
    case FieldKind::Text:
        return CheckText(text, layout.width);
    // The value is stored in canonical form, so "007" becomes "7" and "-0" becomes "0".
    case FieldKind::Integer:
        if (!InRange(ParseInteger(text), layout))
            return std::nullopt;
        return std::to_string(*ParseInteger(text));
    case FieldKind::Digits:
        if (!AllDigits(text) || text.size() > layout.width || !InRange(ParseInteger(text), layout))
            return std::nullopt;
        return std::string(text);
    case FieldKind::Money:
        return CheckMoney(text, layout.max);
    case FieldKind::Parameter:
        // An empty parameter keeps the stored value, or stores empty text when the row is new.
        if (text.empty())
            return previous ? *previous : std::string();
        if (!InRange(ParseInteger(text), layout))
            return std::nullopt;
        return std::to_string(*ParseInteger(text));
    case FieldKind::IpAddress:
        return CheckIpAddress(text);
    // Exactly width hex digits in either case, kept as written.
    case FieldKind::HexLine:
        if (text.size() != layout.width || !std::all_of(text.begin(), text.end(), [](char c) {
                return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
            }))
            return std::nullopt;
        return std::string(text);
    }
    // Reached only for a kind outside the listed enumerators.
    return std::nullopt;
}

// "a;b;" gives parts a and b, and any text after the last ';', even a lone "c", refuses the row.
// Fewer parts than fields leave the rest empty. A department written as "BREAD;1;2.50;" therefore
// fills its last spare field with empty text, which Text(0) accepts.
std::optional<Fields> CheckRow(const TableLayout& table, std::string_view text,
                               const Fields* previous) {
    std::vector<std::string_view> parts;
    for (std::size_t end = text.find(';'); end != std::string_view::npos; end = text.find(';')) {
        parts.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (!text.empty() || parts.size() > table.fields.size())
        return std::nullopt;
    Fields row;
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        const std::string_view part = i < parts.size() ? parts[i] : std::string_view();
        // A field beyond the old row's size has no previous value, so an empty Parameter there
        // stores empty text.
        const std::string* old = previous && i < previous->size() ? &(*previous)[i] : nullptr;
        auto value = CheckField(table.fields[i], part, old);
        if (!value)
            return std::nullopt;
        row.push_back(std::move(*value));
    }
    return row;
}

} // namespace ecrsim
