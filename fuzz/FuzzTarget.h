#pragma once
// Every fuzz target defines this entry; libFuzzer drives it in the clang build,
// the replay program drives it in every build.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
