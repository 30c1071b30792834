/*
 * Drives EcrTransaction over a scripted FakeLine. Each Reply is a list of pieces, each a delay in
 * milliseconds and some bytes, and FakeClock advances by those delays, so elapsed time is exact
 * and virtual. Link builds an attached port as a transaction finds it. The Case table fixes, for
 * each script, the return code, the number of transmissions, the elapsed time and the answer data.
 * The codes expected here are 0 with an answer, 2 for a closed or missing device, 4 after three
 * NAKs, and 5 for timeouts, rejected frames, overlong requests and device failures.
 */
#include "server/serial/EcrTransaction.h"
#include "tests/server/serial/FakeSerialDevice.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ecrserial;
using namespace ecrserial::fake;
using Op = FakeLine::Op;

namespace {

const std::string kRequest = "\xFF\x89"
                             "5;1;";
// Six distinct nonzero bytes, so a status copied from an answer can be told apart from Status{}.
const Status kStatus = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85};
const std::string kSynByte(1, ecrserial::kSyn);
const std::string kNakByte(1, ecrserial::kNak);

// Every answer frame carries kStatus, which Outcomes expects to find in status on success.
std::string Answer(std::string_view data) {
    return BuildAnswerFrame(0x33, 0xFF, data, kStatus);
}

// Replies that repeat one piece n times, then end with last.
Reply Repeated(const Piece& piece, int n, const Piece& last) {
    // Gives n copies of piece followed by last, n + 1 pieces in all; Repeated({150, SYN}, 20,
    // {150, a}) lasts 21 × 150 = 3150 ms.
    Reply reply(static_cast<std::size_t>(n), piece);
    reply.push_back(last);
    return reply;
}

// A port on a scripted line, as a transaction finds it.
struct Link {
    // The member startMs is read from clock.now after clock is built from the parameter, so both
    // hold the same start; the sequence Attach drew is kept in startSeq.
    explicit Link(std::uint32_t startMs = 1000) : clock(startMs) {
        port.Attach(std::make_unique<FakeSerialDevice>(line));
        startSeq = port.sequence;
    }

    int Run(std::string_view request = kRequest) {
        return EcrTransaction(port, request, answer, status);
    }
    // Unsigned subtraction stays right across the wrap: starting at 0xFFFFFF9B, 150 ms later now
    // is 49, and 49 − 0xFFFFFF9B is 150 modulo 2^32.
    std::uint32_t Elapsed() const { return clock.now - startMs; }

    FakeClock clock;
    FakeLine line{clock};
    ComPort port{clock};
    const std::uint32_t startMs = clock.now;
    std::uint8_t startSeq = 0;
    // A sentinel: a failing transaction must leave answer as it was.
    std::string answer = "untouched";
    Status status{};
};

// Replies are scripted per transmission, so transmissions can exceed the number of replies, as
// with one NAK followed by silence.
struct Case {
    const char* name;
    std::vector<Reply> replies; // one per transmission
    int result;
    std::size_t transmissions;
    std::uint32_t elapsedMs;
    std::string data; // of the answer, on 0
};

std::vector<Case> Cases() {
    const std::string a = Answer("1;ABC");
    // Data holding a zero byte or the terminator byte, and the corrupted copy below, must all be
    // rejected; each such case ends as silence does, with 5 after 200 ms.
    const std::string zeroInData = Answer(std::string("1;\0BC", 5));
    const std::string terminatorInData = Answer("1;\x03"
                                                "BC");
    // Flips bit 0 of the byte before the last, so only that one byte differs from a.
    std::string badBcc = a;
    badBcc[badBcc.size() - 2] ^= 0x01;
    // Each SYN restarts the 200 ms wait, so 150 + 199 = 349 ms succeeds, while three SYNs followed
    // by a 201 ms gap end at 450 + 200 = 650 ms. SYNs that never stop still end the wait at
    // kMaxBusyMs. A NAK costs its own delay plus a resend, so a NAK followed by silence takes 10 +
    // 200 = 210 ms over two transmissions.
    return {
        {"answer", {{{20, a}}}, 0, 1, 20, "1;ABC"},
        {"answer in pieces",
         {{{10, a.substr(0, 5)}, {30, a.substr(5, 7)}, {30, a.substr(12)}}},
         0,
         1,
         70,
         "1;ABC"},
        {"noise before the answer", {{{5, "\x7F\x22\x10"}, {10, a}}}, 0, 1, 15, "1;ABC"},
        {"bytes after the answer", {{{10, a + "zz"}}}, 0, 1, 10, "1;ABC"},
        {"empty data", {{{10, Answer("")}}}, 0, 1, 10, ""},
        {"SYN every 150 ms keeps it waiting",
         {Repeated({150, kSynByte}, 20, {150, a})},
         0,
         1,
         3150,
         "1;ABC"},
        {"a register busy for ever",
         {Repeated({150, kSynByte}, 200, {150, a})},
         5,
         1,
         ecrserial::kMaxBusyMs,
         ""},
        {"SYN inside the frame",
         {{{10, a.substr(0, 8)}, {150, kSynByte}, {150, a.substr(8)}}},
         0,
         1,
         310,
         "1;ABC"},
        {"answer 199 ms after the last SYN", {{{150, kSynByte}, {199, a}}}, 0, 1, 349, "1;ABC"},
        {"answer 201 ms after the last SYN",
         {Repeated({150, kSynByte}, 3, {201, a})},
         5,
         1,
         650,
         ""},
        {"silence", {}, 5, 1, 200, ""},
        {"NAK, NAK, answer", {{{10, kNakByte}}, {{10, kNakByte}}, {{10, a}}}, 0, 3, 30, "1;ABC"},
        {"NAK three times", {{{10, kNakByte}}, {{10, kNakByte}}, {{10, kNakByte}}}, 4, 3, 30, ""},
        {"NAK, then silence", {{{10, kNakByte}}}, 5, 2, 210, ""},
        {"NAK after SYN", {{{150, kSynByte}, {100, kNakByte}}, {{10, a}}}, 0, 2, 260, "1;ABC"},
        {"zero byte in the data", {{{10, zeroInData}}}, 5, 1, 200, ""},
        {"terminator in the data", {{{10, terminatorInData}}}, 5, 1, 200, ""},
        {"bad checksum", {{{10, badBcc}}}, 5, 1, 200, ""},
        {"garbage", {{{10, std::string(40, 'x')}}}, 5, 1, 200, ""},
    };
}

} // namespace

TEST(Transaction, Outcomes) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Link link;
        link.line.replies = c.replies;
        EXPECT_EQ(link.Run(), c.result);

        EXPECT_EQ(link.Elapsed(), c.elapsedMs);
        // The sequence advances exactly once per transaction whatever the result, and every resend
        // reuses startSeq.
        EXPECT_EQ(link.port.sequence, NextSequence(link.startSeq));
        // Every transmission is the same frame, sent after the input was purged.
        EXPECT_EQ(
            link.line.written,
            std::vector<std::string>(c.transmissions, BuildRequestFrame(link.startSeq, kRequest)));
        // For these scripts no other operation, such as a close or an output purge, may reach the
        // line.
        std::vector<Op> ops;
        for (std::size_t i = 0; i < c.transmissions; ++i)
            ops.insert(ops.end(), {Op::PurgeInput, Op::Write});
        EXPECT_EQ(link.line.ops, ops);
        if (c.result == 0) {
            EXPECT_EQ(link.answer, c.data);
            EXPECT_EQ(link.status, kStatus);
        } else {
            EXPECT_EQ(link.answer, "untouched");
            EXPECT_EQ(link.status, Status{});
        }
    }
}

TEST(Transaction, StaleInputIsNotTakenForTheAnswer) {
    Link link;
    // Arrived puts an old answer on the line before the call; the input purge before the write
    // must drop it, so the reply to this request is the one taken.
    link.line.Arrived(Answer("9;OLD"));
    link.line.replies = {{{10, Answer("1;NEW")}}};
    EXPECT_EQ(link.Run(), 0);
    EXPECT_EQ(link.answer, "1;NEW");
}

TEST(Transaction, ClosedPortSendsNothing) {
    Link link;
    CloseComPort(link.port);
    link.line.ops.clear();
    // A closed port returns 2 before drawing a sequence or touching the line.
    EXPECT_EQ(link.Run(), 2);
    EXPECT_EQ(link.port.sequence, link.startSeq);
    EXPECT_TRUE(link.line.ops.empty());
    EXPECT_EQ(link.answer, "untouched");
}

TEST(Transaction, SequenceWrapsFrom0xFFTo0x20) {
    Link link;
    // After 0xFF the next sequence is 0x20, not 0x00, so bit 0x20 stays set, as in the sequences
    // Attach draws. Three calls therefore send 0xFE, 0xFF and 0x20, and leave 0x21.
    link.port.sequence = 0xFE;
    link.line.replies = {{{10, Answer("1;")}}, {{10, Answer("2;")}}, {{10, Answer("3;")}}};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(link.Run(), 0);
    ASSERT_EQ(link.line.written.size(), 3u);
    EXPECT_EQ(link.line.written[0], BuildRequestFrame(0xFE, kRequest));
    EXPECT_EQ(link.line.written[1], BuildRequestFrame(0xFF, kRequest));
    EXPECT_EQ(link.line.written[2], BuildRequestFrame(0x20, kRequest));
    EXPECT_EQ(link.port.sequence, 0x21);
}

TEST(Transaction, RequestTooLongForAFrameIsNotSent) {
    Link link;
    // One byte over kMaxRequestSize fails with 5 before anything is written or a sequence is
    // taken, unlike a device failure, which does use one.
    EXPECT_EQ(link.Run(std::string(kMaxRequestSize + 1, 'a')), 5);
    EXPECT_TRUE(link.line.written.empty());
    EXPECT_EQ(link.port.sequence, link.startSeq);

    link.line.replies = {{{10, Answer("1;")}}};
    EXPECT_EQ(link.Run(std::string(kMaxRequestSize, 'a')), 0);
    ASSERT_EQ(link.line.written.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(link.line.written[0][1]), 0xFF);
}

TEST(Transaction, DeviceFailureEndsAtOnce) {
    // One Link serves both rounds, and each round sets both flags, so the read failure is cleared
    // when the write failure is tried.
    Link link;
    struct Failure {
        const char* name;
        bool reads, writes;
    };
    for (const Failure& f : {Failure{"read", true, false}, Failure{"write", false, true}}) {
        SCOPED_TRACE(f.name);
        link.line.failReads = f.reads;
        link.line.failWrites = f.writes;
        const std::uint8_t seq = link.port.sequence;
        const std::uint32_t start = link.clock.now;
        EXPECT_EQ(link.Run(), 5);
        // A failing device ends the transaction with no time passing, yet the sequence is still
        // used up.
        EXPECT_EQ(link.clock.now, start);
        EXPECT_EQ(link.port.sequence, NextSequence(seq));
        // A frame that could not be written is not left to go out later.
        EXPECT_EQ(link.line.ops.back() == Op::PurgeOutput, f.writes);
    }
}

// A device that goes away (a USB adapter unplugged) is closed, the commands meanwhile
// get 2, and the first command after it is back opens it again and is answered.
TEST(Transaction, LostDeviceIsOpenedAgainWhenItIsBack) {
    struct Case {
        const char* name;
        bool failReads, failWrites, gone;
    };
    const Case cases[] = {
        {"read fails", true, false, false},
        {"write fails", false, true, false},
        {"device reported gone while idle", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FakeLine first(clock), second(clock);
        bool back = false;
        int opens = 0;
        std::vector<LineEvent> events;
        ComPort port(clock);
        // The second argument reopens the device: it counts each call and gives the second line
        // once back is set, and null before that.
        port.Attach(std::make_unique<FakeSerialDevice>(first),
                    [&]() -> std::unique_ptr<SerialDevice> {
                        ++opens;
                        return back ? std::make_unique<FakeSerialDevice>(second) : nullptr;
                    });
        port.SetObserver([&](LineEvent event, std::string_view) {
            if (event == LineEvent::DeviceLost || event == LineEvent::DeviceBack)
                events.push_back(event);
        });
        first.failReads = c.failReads;
        first.failWrites = c.failWrites;
        first.gone = c.gone;
        std::string answer;
        Status status{};

        const int gone = EcrTransaction(port, kRequest, answer, status);
        // A device reported gone while idle gives 2 and writes nothing, while a failing read or
        // write gives 5. In every case the first device is closed, yet IsOpen stays true.
        EXPECT_EQ(gone, c.gone ? 2 : 5);
        EXPECT_EQ(first.ops.back(), Op::Close);
        EXPECT_EQ(first.written.empty(), c.gone || c.failWrites);
        EXPECT_TRUE(port.IsOpen());

        // While the reopener returns null, the command gets 2 and the second line stays untouched.
        EXPECT_EQ(EcrTransaction(port, kRequest, answer, status), 2);
        EXPECT_TRUE(second.ops.empty());

        back = true;
        second.replies = {{{10, Answer("1;ABC")}}};
        ASSERT_EQ(EcrTransaction(port, kRequest, answer, status), 0);
        EXPECT_EQ(answer, "1;ABC");
        EXPECT_EQ(second.written.size(), 1u);
        // The gone case also calls the reopener during its first transaction, so it counts three
        // opens against two.
        EXPECT_EQ(opens, c.gone ? 3 : 2);
        // Exactly one loss and one return are reported, however many reopen attempts failed in
        // between.
        EXPECT_EQ(events, (std::vector<LineEvent>{LineEvent::DeviceLost, LineEvent::DeviceBack}));

        // Closing ends the reopening: the port is closed for good.
        CloseComPort(port);
        EXPECT_EQ(EcrTransaction(port, kRequest, answer, status), 2);
        EXPECT_EQ(opens, c.gone ? 3 : 2);
    }
}

TEST(Transaction, TickCountWrapsDuringTheWait) {
    struct Wrap {
        const char* name;
        std::vector<Reply> replies;
        int result;
        std::uint32_t elapsedMs;
    };
    const Wrap cases[] = {
        {"answer after the wrap", {{{150, Answer("1;")}}}, 0, 150},
        {"SYN across the wrap", {{{90, kSynByte}, {150, kSynByte}, {150, Answer("1;")}}}, 0, 390},
        {"silence across the wrap", {}, 5, 200},
    };
    for (const Wrap& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock starts 100 ms before the 32-bit tick count wraps, so a 150 ms answer arrives
        // after the wrap. SYNs at 90 and 240 ms restart the wait across it, and the answer at 390
        // ms is taken. Silence still times out after 200 ms.
        Link link(0xFFFFFFFFu - 100);
        link.line.replies = c.replies;
        EXPECT_EQ(link.Run(), c.result);
        EXPECT_EQ(link.Elapsed(), c.elapsedMs);
    }
}
