#pragma once
// Windows-1251, the code page of the ECR's texts, of the table files and of the
// settings file. Data texts stay in this code page; messages are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// How a text without a byte-order mark reads best. Utf8: it decodes as UTF-8,
// with characters beyond ASCII, none of them one that only the bytes of a
// Windows-1251 text paired by chance give ("Я№" is DF B9, U+07F9 NKo): what
// Windows-1251 cannot hold of it is then for the reader to refuse by name.
// Utf8WithStrayBytes: such UTF-8 but for a few bytes that are no UTF-8 (a
// byte typed in another code page): more characters decode than bytes fail,
// which a Windows-1251 text, where nearly every letter fails, never shows.
// Anything else is Windows-1251 (plain ASCII included).
struct EncodingGuess {
    enum class Is { Cp1251, Utf8, Utf8WithStrayBytes } Reading = Is::Cp1251;
    std::vector<std::size_t> StrayBytes; // offsets of the first few bytes that are no UTF-8
};
EncodingGuess GuessEncoding(std::string_view text);

// What to tell the user of a text GuessEncoding found UTF-8 but for stray
// bytes: "The file is UTF-8 but for the byte 0xE9, which is no UTF-8 (more on
// line 7): save it as UTF-8 throughout." and the line (from 1, a CR LF, LF
// or CR ending one) of the first stray byte.
struct StrayBytesReport {
    std::string Message;
    int Line = 0;
};
StrayBytesReport ReportStrayBytes(std::string_view text, const EncodingGuess& guess);

} // namespace cp1251
