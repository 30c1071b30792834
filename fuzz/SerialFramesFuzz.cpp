// Bytes from the serial line: the server's answer validation and the simulated
// register's request cutting must take anything without harm.
#include "common/Frame.h"
#include "fuzz/FuzzTarget.h"
#include "sim/Simulator.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string collected;
    for (char c : input) {
        collected.push_back(c);
        if (ecrserial::IsValidAnswer(collected)) {
            const std::string answer = ecrserial::AnswerData(collected);
            if (answer.size() + ecrserial::kAnswerOverhead != collected.size())
                std::abort();
            collected.clear();
        }
    }
    static ecrsim::Simulator simulator(ecrsim::Options{});
    simulator.OnBytes(input);
    return 0;
}
