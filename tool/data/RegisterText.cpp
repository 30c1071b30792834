/*
 * Guards the text fields sent to the register. CheckRegisterText walks the Windows-1251 bytes and
 * throws an Error at the first byte a register row cannot carry. TextFromUtf8 converts UTF-8 into
 * that code page, and on failure names the first character that does not map, using
 * NotInCodePageMessage.
 */
#include "tool/data/RegisterText.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace tillora {

namespace {

constexpr char kFieldSeparator = ';';
constexpr unsigned char kUndefinedByte = 0x98;
constexpr unsigned char kDelete = 0x7F;

// The usual names of the control characters a text most often carries.
constexpr std::array<std::pair<unsigned char, const char*>, 6> kControlNames{{
    {0x00, "NUL"},
    {0x09, "TAB"},
    {0x0A, "LF"},
    {0x0D, "CR"},
    {0x1B, "ESC"},
    {kDelete, "DEL"},
}};

bool IsControl(unsigned char c) {
    return c < 0x20 || c == kDelete;
}

std::string ControlName(unsigned char c) {
    // Known codes get a name, so 0x0A gives "LF (0x0A)"; any other, such as 0x01, gives only
    // "0x01".
    for (const auto& [code, name] : kControlNames)
        if (code == c)
            return fmt::format("{} (0x{:02X})", name, c);
    return fmt::format("0x{:02X}", c);
}

} // namespace

// The three tests are disjoint, since ";" is 0x3B, so the message always names the first offending
// byte in text order.
void CheckRegisterText(std::string_view fieldName, std::string_view text) {
    for (char ch : text) {
        // Bytes from 0x80 up become 0x80..0xFF here, so IsControl and the 0x98 test cannot mistake
        // them for negative values below 0x20.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == kFieldSeparator)
            throw Error(fmt::format("\";\" is not a valid symbol in \"{}\": it separates the "
                                    "fields of the row sent to the ECR.",
                                    fieldName));
        if (IsControl(c))
            throw Error(fmt::format("The control character {} is not a valid symbol in \"{}\": "
                                    "the ECR cannot take it in a text.",
                                    ControlName(c), fieldName));
        if (c == kUndefinedByte)
            throw Error(fmt::format("The byte 0x98 is not a valid symbol in \"{}\": it is no "
                                    "character of Windows-1251, the ECR's code page.",
                                    fieldName));
    }
}

std::string NotInCodePageMessage(std::string_view fieldName, std::string_view utf8Character) {
    return fmt::format("\"{}\" is not a valid symbol in \"{}\": Windows-1251, the ECR's code "
                       "page, cannot hold it.",
                       utf8Character, fieldName);
}

std::string TextFromUtf8(std::string_view fieldName, std::string_view text) {
    if (std::optional<std::string> converted = cp1251::FromUtf8(text))
        return std::move(*converted);
    // FromUtf8 gave no text, but FirstUnmappable may still find no character; "?" then fills the
    // message.
    throw Error(NotInCodePageMessage(fieldName, cp1251::FirstUnmappable(text).value_or("?")));
}

} // namespace tillora
