#pragma once
// The register's tables as data: one description per table (number, row range,
// access, where its rows come from, the kinds of its fields) and the checks a
// written field has to pass.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ecrsim {

using Fields = std::vector<std::string>;

enum class FieldKind {
    Text,      // printable bytes without ";", at most `width` of them
    Integer,   // whole number from `min` to `max`
    Digits,    // 1 to `width` digits whose value lies from `min` to `max`; kept as written
    Money,     // 0 to `max` (ten-thousandths) with at most two decimals; kept as written
    Parameter, // whole number from `min` to `max`; an empty field keeps the stored value
    IpAddress, // four groups of up to three digits, each 0..255; kept as "192.168.001.010"
    HexLine,   // exactly `width` hexadecimal digits
};

struct FieldLayout {
    FieldKind kind;
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::size_t width = 0;
};

enum class TableAccess { ReadWrite, ReadOnly, WriteOnly };

enum class RowSource { Stored, StockGroupReport, DepartmentReport, OperatorReport, EcrReport };

struct TableLayout {
    int number;
    std::string_view name;
    std::int64_t firstRow;
    std::int64_t lastRow;
    TableAccess access;
    RowSource source;
    std::vector<FieldLayout> fields; // of a stored row, after its row number
    std::size_t capacity;            // most rows the table holds
};

inline constexpr int kItemTable = 0;

const std::vector<TableLayout>& TableLayouts();
const TableLayout* FindTable(int number);

// The value to store for one written field, or nothing when the field is refused.
// `previous` is the stored value of the field, if the row exists.
std::optional<std::string> CheckField(const FieldLayout& layout, std::string_view text,
                                      const std::string* previous);

// Splits a written row text ("a;b;c;") and checks every field. Missing fields at
// the end count as empty; text after the last ";" or too many fields refuse the row.
std::optional<Fields> CheckRow(const TableLayout& table, std::string_view text,
                               const Fields* previous);

// A whole decimal number, with an optional "-"; nothing for anything else.
std::optional<std::int64_t> ParseInteger(std::string_view text);

} // namespace ecrsim
