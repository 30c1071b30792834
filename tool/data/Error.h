#pragma once
// The tool's common exception class: every failure the user sees carries a
// message text (UTF-8). The link's exceptions derive from it and add codes.
#include <stdexcept>
#include <string>

namespace tillora {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace tillora
