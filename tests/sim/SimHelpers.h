#pragma once
// Talking to the simulated register the way the ECR server does: one request
// frame out, the answer frame back and checked.
#include "common/Frame.h"
#include "sim/Simulator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ecrsim::test {

inline std::string Request(unsigned char sub, std::string_view text) {
    std::string request{static_cast<char>(ecrserial::kEcrCommand), static_cast<char>(sub)};
    request += text;
    return request;
}

inline std::string RequestFrame(unsigned char sub, std::string_view text, std::uint8_t seq = 0x20) {
    return ecrserial::BuildRequestFrame(seq, Request(sub, text));
}

// The data of the one valid answer frame in `line`, or nothing.
inline std::optional<std::string> AnswerIn(std::string line) {
    if (!ecrserial::IsValidAnswer(line))
        return std::nullopt;
    return ecrserial::AnswerData(line);
}

// Sends one request and returns the answer's data; fails the test when the
// answer is not one valid frame.
inline std::string Ask(Simulator& sim, unsigned char sub, std::string_view text) {
    const std::string line = sim.OnBytes(RequestFrame(sub, text));
    const auto data = AnswerIn(line);
    EXPECT_TRUE(data) << "no valid answer to " << text;
    return data.value_or("<no answer>");
}

inline std::string Read(Simulator& sim, std::string_view text) {
    return Ask(sim, 0x89, text);
}
inline std::string Write(Simulator& sim, std::string_view text) {
    return Ask(sim, 0x86, text);
}

// Field n (from 1) of a ";"-terminated row text; empty when there are fewer fields.
inline std::string Field(std::string_view text, int n) {
    for (int i = 1;; ++i) {
        const std::size_t end = text.find(';');
        if (end == std::string_view::npos)
            return {};
        if (i == n)
            return std::string(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
}

} // namespace ecrsim::test
