#pragma once
// Windows-1251, the code page of the ECR's texts, of the table files and of the
// settings file. Data texts stay in this code page; messages are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp1251 {

// The Unicode code point of one Windows-1251 byte. The one byte the code page
// leaves undefined (0x98) maps to U+0098 so that every byte survives a round trip.
char32_t ToUnicode(unsigned char byte);

// The Windows-1251 byte of a code point, or nothing when the code page has none.
std::optional<unsigned char> FromUnicode(char32_t codePoint);

std::string ToUtf8(std::string_view text);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

// Nothing when the text is not valid UTF-8 or holds a character that
// Windows-1251 cannot hold.
std::optional<std::string> FromUtf8(std::string_view utf8);

// The first character of a UTF-8 text that Windows-1251 cannot hold (as UTF-8),
// or nothing when the whole text converts.
std::optional<std::string> FirstUnmappable(std::string_view utf8);

} // namespace cp1251
