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

// The user stopped a command that ran several operations: not a failure, but
// what was asked for is not done either. The message says how far it went.
class ECancelled : public Error {
public:
    using Error::Error;
};

} // namespace tillora
