// The register's side of the serial line: frames in and out, and its faults.
#include "SimHelpers.h"

#include <gtest/gtest.h>

namespace ecrsim::test {
namespace {

constexpr char kNak = ecrserial::kNak;
constexpr char kSyn = ecrserial::kSyn;

// Builds options from a callable that edits only the fault settings; the seed, 1 unless given,
// decides the random faults.
template <class Set> Options WithFaults(Set set, std::uint64_t seed = 1) {
    Options options;
    set(options.faults);
    options.seed = seed;
    return options;
}

TEST(SimulatorFrames, AnswerIsOneValidFrameWithTheRequestsSequence) {
    Simulator sim{Options{}};
    std::string line = sim.OnBytes(RequestFrame(0x89, "12;2;", 0xC7));
    ASSERT_GE(line.size(), ecrserial::kAnswerOverhead);
    // Index 2 is the sequence byte, 0xC7 so it cannot be mistaken for the default 0x20, and index
    // 3 is the command byte.
    EXPECT_EQ(static_cast<unsigned char>(line[2]), 0xC7);
    EXPECT_EQ(static_cast<unsigned char>(line[3]), ecrserial::kEcrCommand);
    ASSERT_TRUE(ecrserial::IsValidAnswer(line));
    EXPECT_EQ(ecrserial::AnswerData(line), "12;2;2;");
    // No status byte takes any of the values 0x00, 0x01 or 0x03, and bit 0x20, which the
    // status-error fault sets, stays clear.
    for (std::uint8_t status : ecrserial::AnswerStatus(line)) {
        EXPECT_NE(status, 0x00);
        EXPECT_NE(status, 0x01);
        EXPECT_NE(status, 0x03);
        EXPECT_EQ(status & 0x20, 0);
    }
    EXPECT_EQ(sim.FramesServed(), 1u);
}

TEST(SimulatorFrames, FramesAreCutFromTheByteStream) {
    const std::string frame = RequestFrame(0x89, "12;1;");
    // The answer a fresh simulator gives the whole frame; every case must produce the same bytes
    // however the frame is split or padded.
    Simulator reference{Options{}};
    const std::string answer = reference.OnBytes(frame);

    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        std::string expected;
    } cases[] = {
        {"whole", {frame}, answer},
        {"garbage before", {"\x7F\x02zz" + frame}, answer},
        {"stray preamble before", {"\x01\x05" + frame}, answer},
        {"byte by byte", {}, answer},
        {"in two reads", {frame.substr(0, 5), frame.substr(5)}, answer},
        {"two frames in one read", {frame + frame}, answer + answer},
        {"incomplete", {frame.substr(0, frame.size() - 1)}, ""},
    };
    // The byte-by-byte case is filled here, one chunk per byte of the frame.
    for (char c : frame)
        cases[3].chunks.emplace_back(1, c);
    // Each case gets its own simulator, so bytes left from one case cannot join the next.
    for (const Case& c : cases) {
        Simulator sim{Options{}};
        std::string out;
        for (const std::string& chunk : c.chunks)
            out += sim.OnBytes(chunk);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(SimulatorFrames, BadFrameGetsNakAndTheNextFrameIsServed) {
    const std::string good = RequestFrame(0x89, "12;1;");
    // Flips bit 0x04 of one byte, which breaks the frame at the position named in each case.
    auto corrupt = [&](std::size_t at) {
        std::string bad = good;
        bad[at] ^= 0x04;
        return bad;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"sequence byte", corrupt(2)},           // the checksum no longer matches
        {"text", corrupt(6)},                    // the checksum no longer matches
        {"postamble", corrupt(good.size() - 6)}, // 05 missing
        {"checksum", corrupt(good.size() - 3)},  // BCC wrong
        {"terminator", corrupt(good.size() - 1)},
    };
    for (const auto& [what, bad] : cases) {
        Simulator sim{Options{}};
        // A bad frame gets a single NAK byte, and the same simulator then serves a good frame;
        // only the good one counts as served.
        EXPECT_EQ(sim.OnBytes(bad), std::string(1, kNak)) << what;
        EXPECT_EQ(AnswerIn(sim.OnBytes(good)), "12;1;1;") << what;
        EXPECT_EQ(sim.FramesServed(), 1u) << what;
    }
}

TEST(SimulatorFrames, UnfinishedFrameCanBeDropped) {
    Simulator sim{Options{}};
    const std::string frame = RequestFrame(0x89, "12;1;");
    // Six bytes are held with no reply until the rest arrives or they are dropped.
    EXPECT_EQ(sim.OnBytes(frame.substr(0, 6)), "");
    EXPECT_TRUE(sim.HasPartialFrame());
    sim.DropPartialFrame();
    EXPECT_FALSE(sim.HasPartialFrame());
    // After the drop, the full frame is answered as if nothing had come before.
    EXPECT_TRUE(AnswerIn(sim.OnBytes(frame)));
}

TEST(SimulatorFaults, NakTheFirstFramesThenAnswer) {
    // With nakCount 2, the first two frames are refused whatever they hold.
    Simulator sim{WithFaults([&](Faults& f) { f.nakCount = 2; })};
    const std::string write = RequestFrame(0x86, "6;9;NINE;");
    EXPECT_EQ(sim.OnBytes(write), std::string(1, kNak));
    EXPECT_EQ(sim.OnBytes(write), std::string(1, kNak));
    EXPECT_EQ(sim.Device().Tables().Find(6, 9), nullptr) << "a refused frame does not run";
    EXPECT_EQ(AnswerIn(sim.OnBytes(write)), "");
    EXPECT_EQ(Read(sim, "6;9;"), "6;9;NINE;");
    // The refused frames are not counted; only the third write and the read are.
    EXPECT_EQ(sim.FramesServed(), 2u);
}

TEST(SimulatorFaults, BusyRegisterSendsSynBeforeItsAnswer) {
    // Pairs of busy time and the SYNs expected before the answer: 0 ms gives none, 1 and 100 ms
    // one each, and 250 ms three.
    const std::pair<std::uint32_t, std::size_t> cases[] = {{0, 0}, {1, 1}, {100, 1}, {250, 3}};
    for (const auto& [busyMs, syns] : cases) {
        Simulator sim{WithFaults([&](Faults& f) { f.synMs = busyMs; })};
        // Receive reports the busy time with the reply, and OnBytes turns it into SYN bytes ahead
        // of the frame.
        const auto replies = sim.Receive(RequestFrame(0x89, "12;1;"));
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].busyMs, busyMs);
        const std::string line = sim.OnBytes(RequestFrame(0x89, "12;1;"));
        EXPECT_EQ(line.substr(0, syns), std::string(syns, kSyn)) << busyMs;
        EXPECT_EQ(AnswerIn(line.substr(syns)), "12;1;1;") << busyMs;
        // The byte after the expected SYNs must start the frame, so there are exactly that many
        // SYNs.
        EXPECT_NE(line[syns], kSyn);
    }
}

TEST(SimulatorFaults, StatusErrorRefusesTheCommand) {
    Simulator sim{WithFaults([&](Faults& f) { f.statusError = true; })};
    std::string line = sim.OnBytes(RequestFrame(0x86, "6;9;NINE;"));
    ASSERT_TRUE(ecrserial::IsValidAnswer(line));
    const ecrserial::Status status = ecrserial::AnswerStatus(line);
    // Bit 0x20 of the first status byte marks the refusal, and the write must not have run.
    EXPECT_EQ(status[0] & 0x20, 0x20);
    for (std::uint8_t s : status)
        EXPECT_TRUE(s != 0x00 && s != 0x01 && s != 0x03);
    EXPECT_EQ(sim.Device().Tables().Find(6, 9), nullptr);
}

TEST(SimulatorFaults, BadChecksumsFollowTheSeed) {
    // Records, for 32 requests, whether each answer was valid, as a string of 1 and 0.
    auto run = [](std::uint64_t seed) {
        Simulator sim{WithFaults([&](Faults& f) { f.badChecksumProbability = 0.5; }, seed)};
        std::string valid;
        for (int i = 0; i < 32; ++i) {
            std::string line = sim.OnBytes(RequestFrame(0x89, "12;1;"));
            valid += ecrserial::IsValidAnswer(line) ? '1' : '0';
        }
        return valid;
    };
    const std::string first = run(7);
    EXPECT_EQ(run(7), first);
    // The same seed gives the same pattern and another seed a different one; at probability 0.5
    // both outcomes appear.
    EXPECT_NE(run(8), first);
    EXPECT_NE(first.find('0'), std::string::npos);
    EXPECT_NE(first.find('1'), std::string::npos);

    Simulator always{WithFaults([&](Faults& f) { f.badChecksumProbability = 1; })};
    Simulator never{Options{}};
    const std::string bad = always.OnBytes(RequestFrame(0x89, "12;1;"));
    const std::string good = never.OnBytes(RequestFrame(0x89, "12;1;"));
    ASSERT_EQ(bad.size(), good.size());
    // A corrupted answer keeps its length and differs from a good one only within its last five
    // bytes.
    EXPECT_EQ(bad.substr(0, bad.size() - 5), good.substr(0, good.size() - 5));
    EXPECT_NE(bad, good);
}

TEST(SimulatorFaults, NoiseAheadOfTheAnswerIsPrintableAndRepeatable) {
    auto line = [](std::uint64_t seed) {
        Simulator sim{WithFaults([&](Faults& f) { f.noise = true; }, seed)};
        return sim.OnBytes(RequestFrame(0x89, "12;1;"));
    };
    const std::string noisy = line(3);
    // The noise ends where the preamble begins, after one to eight printable bytes.
    const std::size_t start = noisy.find(ecrserial::kPreamble);
    ASSERT_NE(start, std::string::npos);
    EXPECT_GE(start, 1u);
    EXPECT_LE(start, 8u);
    for (char c : noisy.substr(0, start))
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int{c};
    // The same seed gives the same noise, and AnswerIn still finds the valid answer behind it.
    EXPECT_EQ(line(3), noisy);
    EXPECT_EQ(AnswerIn(noisy), "12;1;1;");
}

TEST(SimulatorFaults, MuteAndLostAnswers) {
    Simulator mute{WithFaults([&](Faults& f) { f.mute = true; })};
    // A mute register sends nothing and does not run the write.
    EXPECT_EQ(mute.OnBytes(RequestFrame(0x86, "6;9;NINE;")), "");
    EXPECT_EQ(mute.Device().Tables().Find(6, 9), nullptr);

    Simulator lossy{WithFaults([&](Faults& f) { f.dropProbability = 1; })};
    EXPECT_EQ(lossy.OnBytes(RequestFrame(0x86, "6;9;NINE;")), "");
    // With drop probability 1, the write runs and counts as served, but no answer leaves.
    ASSERT_NE(lossy.Device().Tables().Find(6, 9), nullptr)
        << "the command ran, its answer was lost";
    EXPECT_EQ(lossy.FramesServed(), 1u);
}

} // namespace
} // namespace ecrsim::test
