#pragma once
// Writing into what is not a regular file (a named pipe, a terminal, a
// device) without waiting for ever: a pipe that nobody opens for reading, or
// a reader that stops reading, ends the write at the deadline with an error.
#include <chrono>
#include <string>
#include <string_view>

namespace tillora {

void WriteToDevice(std::string_view text, const std::string& path,
                   std::chrono::milliseconds deadline);

} // namespace tillora
