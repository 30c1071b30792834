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

// The first characters of a cell that a spreadsheet takes for a formula.
bool IsFormulaStart(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

enum class Utf16 { LittleEndian, BigEndian };

// UTF-16 by its byte-order mark, as spreadsheets save "Unicode text".
std::optional<Utf16> Utf16Of(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE"))
        return Utf16::LittleEndian;
    if (bytes.starts_with("\xFE\xFF"))
        return Utf16::BigEndian;
    return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The UTF-8 of UTF-16 text after its mark; a half unit or a surrogate
// without its pair is refused, not replaced.
std::string Utf16ToUtf8(std::string_view units, Utf16 order) {
    if (units.size() % 2 != 0)
        throw Error("The file is UTF-16 but ends in half a character.");
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(units[i]);
        const auto b = static_cast<unsigned char>(units[i + 1]);
        return static_cast<char16_t>(order == Utf16::LittleEndian ? (b << 8) | a : (a << 8) | b);
    };
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); i += 2) {
        const char16_t u = unit(i);
        char32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < units.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            throw Error(
                fmt::format("The file is UTF-16 but for a broken character at byte {}.", i + 2));
        }
        AppendUtf8(out, cp);
    }
    return out;
}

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
        row.Clear();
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
                        CheckAfterQuote(row.Number, cell);
                    }
                } else {
                    cell += c;
                }
                continue;
            }
            if (c == '"' && startOfCell) {
                quoted = true;
                opened_ = row.Number;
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
        if (quoted)
            throw Error(fmt::format("Row {}: a quote opens a cell that no quote closes.", opened_));
        Push(row, cell);
        return true;
    }

private:
    // A quoted cell ends at a delimiter or a line end: `"A"B"` is no cell
    // (a quote inside one is written twice), and reading it as `A` would
    // lose the rest.
    void CheckAfterQuote(int number, const std::string& cell) const {
        if (pos_ >= text_.size())
            return;
        const char next = text_[pos_];
        if (next != delimiter_ && next != '\n' && next != '\r')
            throw Error(fmt::format("Row {}: the quoted cell \"{}\" is followed by {} before the "
                                    "next delimiter: a quote inside a quoted cell is written "
                                    "twice (\"\").",
                                    number, cell, next == '"' ? "a quote" : "more text"));
    }

    void Push(SheetRow& row, std::string& cell) {
        if (row.CellCount() == SheetLimits::kMaxColumns)
            throw Error(fmt::format("Row {} has more than {} columns.", row.Number,
                                    SheetLimits::kMaxColumns));
        // What an export marked with "'" so that a spreadsheet keeps it
        // text: "'=SUM(A1)" is "=SUM(A1)".
        if (cell.size() > 1 && cell[0] == '\'' && IsFormulaStart(cell[1]))
            cell.erase(0, 1);
        row.AddCell(cell);
        cell.clear();
    }

    std::string_view text_;
    char delimiter_;
    std::size_t pos_ = 0;
    int number_ = 0;
    int opened_ = 0; // the row where the open quote began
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
                if (row.CellCount() == 1 && row.Cell(0).empty())
                    continue;
                if (first == 0)
                    first = row.CellCount();
                agreeing += row.CellCount() == first ? 1 : 0;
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

std::string DelimiterName(char c) {
    return c == '\t' ? "tab" : fmt::format("\"{}\"", c);
}

} // namespace

Sheet ReadDelimitedText(std::string_view bytes, const SheetOptions& options, bool tabByDefault) {
    std::string encoding = options.Encoding;
    std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string decoded;
    std::string_view text = bytes;
    std::string encodingName;
    if (const std::optional<Utf16> utf16 = Utf16Of(bytes)) {
        if (!encoding.empty() && encoding != "utf-16")
            throw Error(fmt::format("--encoding: the file is UTF-16 (it begins with its "
                                    "byte-order mark), not {}.",
                                    options.Encoding));
        decoded = Utf16ToUtf8(bytes.substr(2), *utf16);
        text = decoded;
        encodingName = *utf16 == Utf16::LittleEndian ? "UTF-16 LE" : "UTF-16 BE";
    } else {
        const bool bom = bytes.starts_with(kUtf8Bom);
        if (bom)
            bytes.remove_prefix(kUtf8Bom.size());
        bool utf8 = bom || encoding == "utf-8" || encoding == "utf8";
        if (!encoding.empty() && !utf8 && encoding != "windows-1251" && encoding != "cp1251")
            throw Error(fmt::format("--encoding: \"{}\" is neither utf-8 nor windows-1251 (a "
                                    "UTF-16 file is known by its byte-order mark).",
                                    options.Encoding));
        if (utf8 && !cp1251::IsUtf8(bytes))
            throw Error("The file is not UTF-8 text: give --encoding windows-1251 if it is that.");
        if (encoding.empty() && !bom) {
            const cp1251::EncodingGuess guess = cp1251::GuessEncoding(bytes);
            if (guess.Reading == cp1251::EncodingGuess::Is::Utf8WithStrayBytes) {
                const cp1251::StrayBytesReport stray = cp1251::ReportStrayBytes(bytes, guess);
                throw Error(fmt::format("Line {}: t{} Or give --encoding windows-1251 to read "
                                        "the whole file as that.",
                                        stray.Line, stray.Message.substr(1)));
            }
            // Plain ASCII reads the same either way: it is named UTF-8.
            utf8 = guess.Reading == cp1251::EncodingGuess::Is::Utf8 ||
                   std::all_of(bytes.begin(), bytes.end(),
                               [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        }
        if (!utf8)
            decoded = cp1251::ToUtf8(bytes);
        text = utf8 ? bytes : std::string_view(decoded);
        encodingName = utf8 ? (bom ? "UTF-8 with byte-order mark" : "UTF-8") : "Windows-1251";
    }

    std::optional<char> delimiter = NamedDelimiter(options.Delimiter);
    if (!delimiter)
        delimiter = SniffDelimiter(text);
    if (!delimiter)
        delimiter = tabByDefault ? '\t' : ',';

    // Room for a row a line, so that the rows are not moved while they grow.
    std::vector<SheetRow> rows;
    rows.reserve(static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')) + 1,
        SheetLimits::kMaxRows + 1)));
    RecordReader records(text, *delimiter);
    SheetBudget budget("");
    SheetRow row;
    while (records.Next(row)) {
        budget.Take(row);
        rows.push_back(row);
    }
    Sheet sheet = SheetFromRows(std::move(rows));
    sheet.Notes = fmt::format("delimiter {}, {}", DelimiterName(*delimiter), encodingName);
    return sheet;
}

} // namespace tillora
