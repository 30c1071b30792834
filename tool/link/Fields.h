#pragma once
// The ECR row text: each field followed by ";", no quoting. Only the first 255
// characters of a row text count.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tillora {

inline constexpr std::size_t kMaxRowText = 255;
inline constexpr char kFieldSep = ';';

// Field n (from 1) of `text`: the characters between the (n-1)-th and the n-th
// separator; empty when the text has fewer than n separators.
std::string GetField(std::string_view text, int n, char sep = kFieldSep);

// Returns field n and removes it with its separator from `text`; when the text
// has fewer than n separators it returns an empty text and leaves `text` as it is.
std::string CutField(std::string& text, int n, char sep = kFieldSep);

// A whole decimal integer with an optional sign; nothing for any other text or
// a value outside the signed 64-bit range.
std::optional<std::int64_t> ParseInt64(std::string_view text);

// The same within the 32-bit signed range.
std::optional<std::int32_t> ParseInt32(std::string_view text);

// Field n of `text` as a whole number within the 32-bit (Int32Field) or
// 64-bit (Int64Field) signed range; `fallback` for any other text.
std::int64_t Int32Field(std::string_view text, int n, std::int64_t fallback);
std::int64_t Int64Field(std::string_view text, int n, std::int64_t fallback);

// Whether an answer text of the ECR ends a table (it begins with "D").
inline bool IsEndOfTable(std::string_view entry) {
    return !entry.empty() && entry.front() == 'D';
}

// True for an optional sign followed by one or more digits, whatever its size.
bool IsDecimalNumber(std::string_view text);

} // namespace tillora
