#include "tool/exchange/DelimitedText.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace tillora {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::array<char, 4> kCandidates{',', ';', '\t', '|'};
constexpr int kSniffRecords = 50;

// Records of RFC 4180 text: a field that starts with a quote character runs
// to the next single one (a doubled one stands for one) and may hold the
// delimiter and line ends; a line end outside quotes ends the record. Every
// line counts, blank ones too, as a spreadsheet numbers them.
class RecordReader {
public:
    RecordReader(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}

    bool Next(SheetRow& row) {
        if (pos_ >= text_.size())
            return false;
        row.Number = ++number_;
        row.Cells.clear();
        std::string cell;
        bool quoted = false;
        bool startOfCell = true;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (quoted) {
                if (c == '"') {
                    if (pos_ < text_.size() && text_[pos_] == '"') {
                        cell += '"';
                        ++pos_;
                    } else {
                        quoted = false;
                    }
                } else {
                    cell += c;
                }
                continue;
            }
            if (c == '"' && startOfCell) {
                quoted = true;
                startOfCell = false;
            } else if (c == delimiter_) {
                Push(row, cell);
                startOfCell = true;
            } else if (c == '\n' || c == '\r') {
                if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
                    ++pos_;
                break;
            } else {
                cell += c;
                startOfCell = false;
            }
        }
        Push(row, cell);
        return true;
    }

private:
    void Push(SheetRow& row, std::string& cell) {
        if (row.Cells.size() == SheetLimits::kMaxColumns)
            throw Error(fmt::format("Row {} has more than {} columns.", row.Number,
                                    SheetLimits::kMaxColumns));
        row.Cells.push_back(std::move(cell));
        cell.clear();
    }

    std::string_view text_;
    char delimiter_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

std::optional<char> NamedDelimiter(std::string_view name) {
    if (name.empty())
        return std::nullopt;
    if (name == "tab" || name == "\\t" || name == "\t")
        return '\t';
    if (name.size() == 1 &&
        std::find(kCandidates.begin(), kCandidates.end(), name[0]) != kCandidates.end())
        return name[0];
    throw Error(fmt::format("--delimiter: \"{}\" is none of \",\", \";\", \"tab\", \"|\".", name));
}

// The candidate that splits the first records into the same number of
// fields most often, more fields breaking a tie; nothing when none splits
// the first record.
std::optional<char> SniffDelimiter(std::string_view text) {
    std::optional<char> best;
    int bestAgreeing = 0;
    std::size_t bestFields = 1;
    for (char candidate : kCandidates) {
        RecordReader records(text, candidate);
        SheetRow row;
        std::size_t first = 0;
        int agreeing = 0;
        try {
            for (int i = 0; i < kSniffRecords && records.Next(row); ++i) {
                if (row.Cells.size() == 1 && row.Cells[0].empty())
                    continue;
                if (first == 0)
                    first = row.Cells.size();
                agreeing += row.Cells.size() == first ? 1 : 0;
            }
        } catch (const Error&) {
            continue; // too many columns: not this delimiter
        }
        if (first < 2)
            continue;
        if (agreeing > bestAgreeing || (agreeing == bestAgreeing && first > bestFields)) {
            best = candidate;
            bestAgreeing = agreeing;
            bestFields = first;
        }
    }
    return best;
}

bool IsDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "12,50" or "-0,5": a number written with a decimal comma ('sep' ',').
bool IsDecimal(std::string_view cell, char sep) {
    if (!cell.empty() && (cell[0] == '-' || cell[0] == '+'))
        cell.remove_prefix(1);
    const std::size_t at = cell.find(sep);
    return at != std::string_view::npos && IsDigits(cell.substr(0, at)) &&
           IsDigits(cell.substr(at + 1));
}

// A decimal comma when some cell is such a number and none is one with a
// decimal point; a ","-delimited file is left alone ("1,234" there may be
// a thousand).
bool UsesDecimalComma(const std::vector<SheetRow>& rows, char delimiter) {
    if (delimiter == ',')
        return false;
    bool comma = false;
    for (const SheetRow& row : rows)
        for (const std::string& cell : row.Cells) {
            if (IsDecimal(cell, '.'))
                return false;
            comma = comma || IsDecimal(cell, ',');
        }
    return comma;
}

std::string DelimiterName(char c) {
    return c == '\t' ? "tab" : fmt::format("\"{}\"", c);
}

} // namespace

Sheet ReadDelimitedText(std::string_view bytes, const SheetOptions& options, bool tabByDefault) {
    std::string encoding = options.Encoding;
    std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool bom = bytes.starts_with(kUtf8Bom);
    if (bom)
        bytes.remove_prefix(kUtf8Bom.size());
    bool utf8 = false;
    if (encoding.empty())
        utf8 = bom || cp1251::IsUtf8(bytes);
    else if (encoding == "utf-8" || encoding == "utf8")
        utf8 = true;
    else if (encoding != "windows-1251" && encoding != "cp1251")
        throw Error(
            fmt::format("--encoding: \"{}\" is neither utf-8 nor windows-1251.", options.Encoding));
    if (utf8 && !cp1251::IsUtf8(bytes))
        throw Error("The file is not UTF-8 text: give --encoding windows-1251 if it is that.");
    const std::string text = utf8 ? std::string(bytes) : cp1251::ToUtf8(bytes);

    std::optional<char> delimiter = NamedDelimiter(options.Delimiter);
    if (!delimiter)
        delimiter = SniffDelimiter(text);
    if (!delimiter)
        delimiter = tabByDefault ? '\t' : ',';

    std::vector<SheetRow> rows;
    RecordReader records(text, *delimiter);
    SheetRow row;
    while (records.Next(row)) {
        if (static_cast<std::int64_t>(rows.size()) >= SheetLimits::kMaxRows)
            throw Error(fmt::format("The file has more than {} rows.", SheetLimits::kMaxRows));
        rows.push_back(row);
    }
    const bool decimalComma = UsesDecimalComma(rows, *delimiter);
    if (decimalComma)
        for (SheetRow& r : rows)
            for (std::string& cell : r.Cells)
                if (IsDecimal(cell, ','))
                    std::replace(cell.begin(), cell.end(), ',', '.');
    Sheet sheet = SheetFromRows(std::move(rows));
    sheet.DecimalComma = decimalComma;
    sheet.Notes =
        fmt::format("delimiter {}, {}{}", DelimiterName(*delimiter),
                    utf8 ? (bom ? "UTF-8 with byte-order mark" : "UTF-8") : "Windows-1251",
                    decimalComma ? ", decimal comma" : "");
    return sheet;
}

} // namespace tillora
