#pragma once
// What a text field may hold so that its row reaches the register whole: the
// register's row text separates fields with ";" and knows no quoting, its
// printer takes no control characters, and its code page is Windows-1251.
// Every page checks every text it is given (typed, loaded from a file,
// restored) by this one rule before anything is sent.
#include <optional>
#include <string>
#include <string_view>

namespace tillora {

// Raises tillora::Error naming the field and the first character of `text`
// (Windows-1251 bytes) that a register text cannot hold: ";", a control
// character (below 0x20, and DEL) or the byte 0x98, which Windows-1251 leaves
// undefined.
void CheckRegisterText(std::string_view fieldName, std::string_view text);

// The message for a character (UTF-8) that Windows-1251 cannot hold.
std::string NotInCodePageMessage(std::string_view fieldName, std::string_view utf8Character);

// `text` (UTF-8) in Windows-1251, or an Error naming the field and the first
// character the code page cannot hold.
std::string TextFromUtf8(std::string_view fieldName, std::string_view text);

} // namespace tillora
