/*
 * Turns line bytes into replies. Receive has the frame receiver cut out frames, and Serve answers
 * each in turn, applying the faults in order. A bad frame gets a NAK, mute ignores the rest, and
 * the next nakCount good frames get a NAK. After that the command runs unless statusError refuses
 * it. The answer may then be dropped, given a wrong checksum, or preceded by noise. Every random
 * draw comes from random_, seeded with options.seed.
 */
#include "sim/Simulator.h"

#include "sim/DemoData.h"

#include "common/Frame.h"

namespace ecrsim {

namespace {
constexpr std::uint8_t kStatusOk = 0x80;
constexpr std::uint8_t kStatusErrorBit = 0x20;
constexpr std::size_t kMaxNoiseBytes = 8;
} // namespace

std::size_t SynCount(std::uint32_t busyMs) {
    // Rounds up: with a 100 ms interval, 250 ms of busy time gives 3 SYNs and 0 ms gives none.
    return (busyMs + kSynIntervalMs - 1) / kSynIntervalMs;
}

Simulator::Simulator(const Options& options)
    : faults_(options.faults), nakLeft_(options.faults.nakCount), random_(options.seed),
      device_(options.empty) {
    if (options.items > 0)
        GenerateItems(device_.Tables(), options.items);
}

bool Simulator::Chance(double probability) {
    if (probability <= 0)
        return false;
    return std::generate_canonical<double, 53>(random_) < probability;
}

// Printable bytes only: nothing the line protocol gives a meaning to.
std::string Simulator::Noise() {
    std::string noise(1 + random_() % kMaxNoiseBytes, ' ');
    for (char& c : noise)
        c = static_cast<char>(0x20 + random_() % 0x5F);
    return noise;
}

std::vector<Reply> Simulator::Receive(std::string_view fromLine) {
    std::vector<Reply> replies;
    for (const RequestFrame& frame : receiver_.Feed(fromLine))
        Serve(frame, replies);
    return replies;
}

void Simulator::Serve(const RequestFrame& frame, std::vector<Reply>& replies) {
    const std::string nak(1, ecrserial::kNak);
    if (!frame.valid) {
        replies.push_back({0, nak});
        return;
    }
    if (faults_.mute)
        return;
    if (nakLeft_ > 0) {
        --nakLeft_;
        replies.push_back({0, nak});
        return;
    }
    ecrserial::Status status;
    status.fill(kStatusOk);
    std::string data;
    if (faults_.statusError) {
        // A refused command still gets an answer frame, but with empty data, and it is not counted
        // as served.
        status[0] |= kStatusErrorBit; // the register refuses: the command does not run
    } else {
        const auto start = std::chrono::steady_clock::now();
        data = device_.Execute(frame.request);
        processing_ += std::chrono::steady_clock::now() - start;
        ++framesServed_;
    }
    // A dropped answer has still run its command, so the tables and counters change while the line
    // hears nothing.
    if (Chance(faults_.dropProbability))
        return;
    std::string bytes =
        ecrserial::BuildAnswerFrame(frame.seq, ecrserial::kEcrCommand, data, status);
    if (Chance(faults_.badChecksumProbability))
        bytes[bytes.size() - 2] ^= 0x01;
    if (faults_.noise)
        bytes.insert(0, Noise());
    replies.push_back({faults_.synMs, std::move(bytes)});
}

std::string Simulator::OnBytes(std::string_view fromLine) {
    std::string out;
    for (Reply& reply : Receive(fromLine)) {
        // The unpaced form: the SYNs the busy time would produce, then the answer, all at once.
        out.append(SynCount(reply.busyMs), ecrserial::kSyn);
        out += reply.bytes;
    }
    return out;
}

} // namespace ecrsim
