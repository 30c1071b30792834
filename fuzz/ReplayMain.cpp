// Runs a fuzz target without libFuzzer: over the files given on the command line
// and over a fixed number of pseudo-random inputs, some of them built from the
// files by flipping, cutting and repeating bytes. Deterministic for one seed, so
// a failure in CI can be run again.
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> seeds;
    int runs = 20000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--runs=", 0) == 0) {
            runs = std::atoi(arg.c_str() + 7);
            continue;
        }
        std::ifstream in(arg, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (seeds.empty())
        seeds.emplace_back();
    for (const auto& s : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());

    std::mt19937 random(12345);
    for (int run = 0; run < runs; ++run) {
        std::string input = seeds[random() % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const unsigned what = random() % 5;
            const std::size_t at = input.empty() ? 0 : random() % (input.size() + 1);
            if (what == 0 || input.empty()) {
                input.insert(input.begin() + static_cast<long>(at), static_cast<char>(random()));
            } else if (what == 1 && at < input.size()) {
                input[at] = static_cast<char>(random());
            } else if (what == 2) {
                input.resize(at);
            } else if (what == 3 && at < input.size()) {
                input.insert(at, input.substr(at, random() % 64));
            } else if (at < input.size()) {
                input.erase(at, 1 + random() % 4);
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    std::printf("%zu seeds and %d mutated inputs ran clean\n", seeds.size(), runs);
    return 0;
}
