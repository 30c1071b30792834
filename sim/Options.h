#pragma once
// How the simulated register behaves: its starting contents, its line speed and
// the faults it shows on demand. Every random choice follows `seed`.
#include <cstdint>

namespace ecrsim {

struct Faults {
    std::uint32_t synMs = 0;           // busy this long before each answer, SYN every 100 ms
    std::uint32_t nakCount = 0;        // NAK the next n request frames instead of answering
    bool noise = false;                // a few noise bytes ahead of each answer
    bool mute = false;                 // ignore every request frame
    double dropProbability = 0;        // run the command but lose its answer
    double badChecksumProbability = 0; // answer with a wrong checksum
    bool statusError = false;          // refuse every command with status bit 0x20
};

struct Options {
    bool empty = false;      // a register after a factory reset: empty lists, zero registers
    std::uint32_t items = 0; // this many generated items (codes 1..N) in place of the demo's
    std::uint32_t baud = 0;  // pace outgoing bytes at this line speed; 0 = at once
    std::uint64_t seed = 1;
    Faults faults;
};

} // namespace ecrsim
