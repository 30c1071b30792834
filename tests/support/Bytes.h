#pragma once
// Byte strings written as lists of numbers, for tests of wire formats.
#include <initializer_list>
#include <string>

namespace testsupport {

inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int v : bytes)
        s.push_back(static_cast<char>(v));
    return s;
}

} // namespace testsupport
