/*
 * Exercises PacketLoop, which cuts the bytes read from a tool's connection into length-prefixed
 * packets and returns the bytes to send back. Some packets it answers itself; others it relays
 * through a Transaction callback. FakeEcr plays that callback here, recording each serial request
 * and handing out scripted replies, so each test can see both what was relayed and what was
 * answered. The loop keeps state between calls to OnReceive: the partial packet waiting
 * (ReceiveCount), whether the link is open (InLink) and any refusal (Refusal). Reset clears all
 * three.
 */
#include "server/dispatch/PacketLoop.h"

#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>

using kassgate::PacketLoop;

using testsupport::Bytes;

namespace {

// A request as the tool sends it: N = 0, ECR number 7, RESULT as given.
std::string Request(int set, int cmd, const std::string& text = {}, int result = 0) {
    // The length byte counts every byte after itself. For example, Request(5, 9, "6;1;") gives L =
    // 5 + 4 = 9 and a 10-byte packet.
    return Bytes({5 + static_cast<int>(text.size()), set, cmd, 0, 7, result}) + text;
}

// An answer: L, SET, CMD, N = 0, ECR number 7, RESULT, text.
std::string Answer(int set, int cmd, const std::string& text = {}, int result = 0) {
    // This is identical to Request, because the loop copies N, the ECR number and RESULT from the
    // request into its answer.
    return Request(set, cmd, text, result);
}

// COP_DISC with no text. The loop answers it itself with an identical echo, which the tests use to
// show where one packet ended.
const std::string kDisc = Request(5, 2);
const std::string kDiscEcho = Answer(5, 2);

// Plays the ECR: records every request and returns the scripted replies in turn.
struct FakeEcr {
    // Only when result is 0 are the data and status delivered. status0 replaces the first status
    // byte, and 0x80 is the value that counts as no error.
    struct Reply {
        int result = 0;
        std::string data;
        std::uint8_t status0 = 0x80;
    };
    std::vector<std::string> requests;
    std::deque<Reply> replies;

    kassgate::Transaction Function() {
        return [this](std::string_view request, std::string& answer, ecrserial::Status& status) {
            requests.emplace_back(request);
            // With no reply left, the fake returns 5, a failed transaction, instead of an answer.
            if (replies.empty())
                return 5;
            const Reply reply = replies.front();
            replies.pop_front();
            if (reply.result == 0) {
                answer = reply.data;
                // Every status byte is set to 0x80 first, so only the first byte differs between
                // cases.
                status.fill(0x80);
                status[0] = reply.status0;
            }
            return reply.result;
        };
    }
};

class PacketLoopTest : public ::testing::Test {
protected:
    FakeEcr ecr;
    // Each test gets a fresh loop bound to this fixture's fake, with no password set.
    PacketLoop loop{ecr.Function()};
};

// Covers the packets the loop answers or drops without calling the ECR. An empty answer means the
// packet is consumed silently. Length bytes below 5 and SETs other than 5 and 255 are dropped,
// while COP_DISC keeps its RESULT of 9 in the echo.
TEST_F(PacketLoopTest, AnswersWhatTheServerAnswersItself) {
    struct Case {
        std::string name;
        std::string request;
        std::string answer; // empty: none
    };
    std::vector<Case> cases = {
        {"COP_REQUEST", Bytes({5, 5, 1, 0x01, 0x63, 0x02}),
         Bytes({14, 5, 1, 0x01, 0x63, 0x02}) + "SRVQX700P"},
        {"COP_REQUEST with password", Request(5, 1, "x"), ""},
        {"API identification", Bytes({5, 255, 1, 0x03, 0x04, 0x05}),
         Bytes({25, 255, 1, 0x03, 0x04, 0x05}) + "KASGATAPI;v1.0.41.3;"},
        {"API identification with text", Request(255, 1, "ab"), ""},
        {"COP_DISC with password", Request(5, 2, "secret", 9), Answer(5, 2, "", 9)},
        {"SET 7", Request(7, 9, "6;1;"), ""},
        {"SET 0", Request(0, 1), ""},
        {"SET 254", Request(254, 1), ""},
        {"length byte 0", Bytes({0}), ""},
        {"length byte 3", Bytes({3, 5, 2, 0}), ""},
        {"length byte 4", Bytes({4, 5, 9, 0, 7}), ""},
    };
    // These CMDs of SET 5, and the SET 255 CMDs below, are echoed as header only: the "abc" text
    // is dropped from the answer.
    for (int cmd : {0, 3, 5, 7, 11, 14, 128, 255})
        cases.push_back(
            {"SET 5 echo of CMD " + std::to_string(cmd), Request(5, cmd, "abc"), Answer(5, cmd)});
    for (int cmd : {0, 2, 255})
        cases.push_back({"SET 255 echo of CMD " + std::to_string(cmd), Request(255, cmd, "abc"),
                         Answer(255, cmd)});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The request that follows shows that exactly the first packet was consumed.
        const auto sends = loop.OnReceive(c.request + kDisc);
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(sends[0], c.answer + kDiscEcho);
        EXPECT_EQ(loop.ReceiveCount(), 0u);
    }
    // None of the cases above may reach the ECR.
    EXPECT_TRUE(ecr.requests.empty());
}

// A relayed request is sent to the ECR as 0xFF, then 0x80 plus CMD, then the text: CMD 9 becomes
// 0x89. The answer carries the ECR's data, and the request's RESULT unless the ECR failed.
TEST_F(PacketLoopTest, RelaysToTheEcr) {
    struct Case {
        std::string name;
        std::string request;
        FakeEcr::Reply reply;
        std::string ecrRequest;
        std::string answer;
    };
    const std::string longData(212, 'x');
    const Case cases[] = {
        {"read row",
         Request(5, 9, "6;1;"),
         {0, "1;ABC;"},
         Bytes({0xFF, 0x89}) + "6;1;",
         Answer(5, 9, "1;ABC;")},
        {"RESULT copied",
         Request(5, 6, "6;1;A;", 0x2B),
         {0, "6;1;"},
         Bytes({0xFF, 0x86}) + "6;1;A;",
         Answer(5, 6, "6;1;", 0x2B)},
        {"ECR error text",
         Request(5, 9, "6;1;"),
         {0, "E;12;"},
         Bytes({0xFF, 0x89}) + "6;1;",
         Answer(5, 9, "E;12;", 13)},
        {"longest ECR answer",
         Request(5, 8, "1;"),
         {0, longData},
         Bytes({0xFF, 0x88}) + "1;",
         Answer(5, 8, longData)},
        {"no data", Request(5, 13), {0, ""}, Bytes({0xFF, 0x8D}), Bytes({5, 5, 13, 0, 7, 0})},
        {"status error bit",
         Request(5, 9, "6;1;"),
         {0, "1;ABC;", 0xA0},
         Bytes({0xFF, 0x89}) + "6;1;",
         Answer(5, 9, "E", 13)},
        {"transaction failed",
         Request(5, 10, "5;"),
         {4, "ignored"},
         Bytes({0xFF, 0x8A}) + "5;",
         Answer(5, 10, "E", 13)},
        {"command 4", Request(5, 4), {0, "ok"}, Bytes({0xFF, 0x84}), Answer(5, 4, "ok")},
        {"command 12", Request(5, 12), {0, ""}, Bytes({0xFF, 0x8C}), Answer(5, 12)},
        {"longest text",
         Request(5, 6, std::string(218, 't')),
         {0, ""},
         Bytes({0xFF, 0x86}) + std::string(218, 't'),
         Answer(5, 6)},
        // More data than an answer packet can carry: no real answer frame has it.
        {"data beyond a packet",
         Request(5, 9, "6;1;"),
         {0, std::string(251, 'y')},
         Bytes({0xFF, 0x89}) + "6;1;",
         Answer(5, 9, "E", 13)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ecr.requests.clear();
        ecr.replies = {c.reply};
        const auto sends = loop.OnReceive(c.request);
        ASSERT_EQ(ecr.requests.size(), 1u);
        EXPECT_EQ(ecr.requests[0], c.ecrRequest);
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(sends[0], c.answer);
    }
}

// Refusals made by the loop itself also answer "E" with RESULT 13. A loop built without a
// Transaction gives the same answer to a relayed command.
TEST_F(PacketLoopTest, RefusesWithoutAskingTheEcr) {
    // 219 bytes of text make the serial frame's length byte overflow.
    EXPECT_EQ(loop.OnReceive(Request(5, 6, std::string(219, 't'))),
              std::vector<std::string>{Answer(5, 6, "E", 13)});
    EXPECT_TRUE(ecr.requests.empty());

    PacketLoop withoutEcr;
    EXPECT_EQ(withoutEcr.OnReceive(Request(5, 9, "6;1;")),
              std::vector<std::string>{Answer(5, 9, "E", 13)});
}

// The 10-byte request arrives as 3, 4 and 3 bytes. Nothing is relayed until the last byte, and
// then the waiting buffer is empty again.
TEST_F(PacketLoopTest, AnswersASplitRequestOnceComplete) {
    const std::string request = Request(5, 9, "6;1;");
    ecr.replies = {{0, "1;A;"}};
    EXPECT_TRUE(loop.OnReceive(request.substr(0, 3)).empty());
    EXPECT_EQ(loop.ReceiveCount(), 3u);
    EXPECT_TRUE(loop.OnReceive(request.substr(3, 4)).empty());
    EXPECT_TRUE(ecr.requests.empty());
    EXPECT_EQ(loop.OnReceive(request.substr(7)), std::vector<std::string>{Answer(5, 9, "1;A;")});
    EXPECT_EQ(ecr.requests.size(), 1u);
    EXPECT_EQ(loop.ReceiveCount(), 0u);
}

// All answers produced by one read go out in a single send, in request order. Request(5, 1)
// without text is answered by the loop with its identification text.
TEST_F(PacketLoopTest, AnswersSeveralRequestsInOrderInOneSend) {
    ecr.replies = {{0, "1;A;"}};
    const auto sends = loop.OnReceive(Request(5, 9, "6;1;") + Request(5, 1) + kDisc.substr(0, 2));
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0], Answer(5, 9, "1;A;") + Answer(5, 1, "SRVQX700P"));
    // The start of the third request waits for the rest.
    EXPECT_EQ(loop.OnReceive(kDisc.substr(2)), std::vector<std::string>{kDiscEcho});
}

// 250 bytes, then 6 more, make exactly 256 and are answered. Adding one byte makes 257, which
// drops everything waiting. 43 copies of kDisc make 258 bytes and are dropped the same way, whole
// packets and all.
TEST_F(PacketLoopTest, KeepsAtMost256WaitingBytes) {
    // A packet of the greatest size (L = 255), fed as 250 bytes and then the rest.
    const std::string full = Request(5, 2, std::string(250, 'p'));
    ASSERT_EQ(full.size(), 256u);

    EXPECT_TRUE(loop.OnReceive(full.substr(0, 250)).empty());
    EXPECT_EQ(loop.OnReceive(full.substr(250)), std::vector<std::string>{Answer(5, 2)});

    // One byte more: the waiting bytes and the read are all dropped, without answer.
    EXPECT_TRUE(loop.OnReceive(full.substr(0, 250)).empty());
    EXPECT_TRUE(loop.OnReceive(full.substr(250) + kDisc.substr(0, 1)).empty());
    EXPECT_EQ(loop.ReceiveCount(), 0u);
    EXPECT_EQ(loop.OnReceive(kDisc), std::vector<std::string>{kDiscEcho});

    // A single read of more than 256 bytes goes the same way, complete packets and all.
    std::string many;
    for (int i = 0; i < 43; ++i)
        many += kDisc;
    EXPECT_TRUE(loop.OnReceive(many).empty());
    EXPECT_EQ(loop.ReceiveCount(), 0u);
}

// 38 × 6 + 2 × 10 = 248 request bytes bring 38 × 26 + 2 × 206 = 1400 answer bytes. The loop must
// split these over several sends, each no larger than kBufferSize and each ending on a packet
// boundary.
TEST_F(PacketLoopTest, AnswersEveryRequestWhenTheAnswersExceedTheReplyBuffer) {
    // 38 identification requests and two relayed ones fill 248 bytes and need
    // 38 * 26 + 2 * 206 bytes of answers.
    const std::string identify = Request(255, 1);
    const std::string identified = Answer(255, 1, "KASGATAPI;v1.0.41.3;");
    std::string requests;
    std::string expected;
    for (int i = 0; i < 38; ++i) {
        requests += identify;
        expected += identified;
    }
    for (int i = 0; i < 2; ++i) {
        ecr.replies.push_back({0, std::string(200, char('a' + i))});
        requests += Request(5, 9, "6;1;");
        expected += Answer(5, 9, std::string(200, char('a' + i)));
    }
    ASSERT_LE(requests.size(), PacketLoop::kBufferSize);

    const auto sends = loop.OnReceive(requests);
    EXPECT_GT(sends.size(), 1u);
    std::string all;
    for (const auto& send : sends) {
        SCOPED_TRACE(all.size());
        EXPECT_LE(send.size(), PacketLoop::kBufferSize);
        // Every send holds whole answers.
        std::size_t at = 0;
        // Each packet is walked by its length byte plus one. Landing exactly on the end shows that
        // no answer was split between sends.
        while (at < send.size())
            at += static_cast<std::uint8_t>(send[at]) + 1u;
        EXPECT_EQ(at, send.size());
        all += send;
    }
    EXPECT_EQ(all, expected);
}

TEST_F(PacketLoopTest, ResetDropsAnIncompleteRequest) {
    // Only the first 4 bytes are fed, so part of a packet is left waiting. Reset must drop it, or
    // the following kDisc would be read as its continuation.
    EXPECT_TRUE(loop.OnReceive(Request(5, 9, "6;1;").substr(0, 4)).empty());
    loop.Reset();
    EXPECT_EQ(loop.ReceiveCount(), 0u);
    EXPECT_EQ(loop.OnReceive(kDisc), std::vector<std::string>{kDiscEcho});
    EXPECT_TRUE(ecr.requests.empty());
}

} // namespace

namespace {

// The tests below compare the concatenated output, so how the answers are split across sends does
// not matter.
std::string Joined(const std::vector<std::string>& parts) {
    std::string all;
    for (const std::string& part : parts)
        all += part;
    return all;
}

} // namespace

// With a password set, the first COP_REQUEST must carry exactly that text. Any other text, no
// text, or a relayed command arriving first refuses the connection with RESULT 8. Nothing that
// follows in the same read is answered or relayed. An echoed COP_DISC does not count as a command,
// so it may come first.
TEST_F(PacketLoopTest, APasswordOpensTheLinkAndAnythingElseRefusesTheConnection) {
    const std::string read = Request(5, 9, "6;1;");
    const std::string served = Answer(5, 1, "SRVQX700P") + Answer(5, 9, "1;A;");
    struct Case {
        std::string name;
        std::string requests; // sent in one read
        std::string answers;
        bool refused;
        std::size_t relayed;
    };
    const std::vector<Case> cases = {
        {"right password", Request(5, 1, "s3cret") + read, served, false, 1},
        {"wrong password", Request(5, 1, "guess") + read, Answer(5, 1, "", 8), true, 0},
        {"no password", Request(5, 1) + read, Answer(5, 1, "", 8), true, 0},
        {"a beginning of it", Request(5, 1, "s3cre") + read, Answer(5, 1, "", 8), true, 0},
        {"more than it", Request(5, 1, "s3cret!") + read, Answer(5, 1, "", 8), true, 0},
        {"command before COP_REQUEST", read + Request(5, 1, "s3cret"), Answer(5, 9, "", 8), true,
         0},
        {"echo before COP_REQUEST", kDisc + Request(5, 1, "s3cret") + read, kDiscEcho + served,
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEcr ecr;
        ecr.replies = {{0, "1;A;"}};
        PacketLoop loop(ecr.Function());
        loop.SetPassword("s3cret");
        EXPECT_EQ(Joined(loop.OnReceive(c.requests)), c.answers);
        EXPECT_EQ(loop.Refusal().has_value(), c.refused);
        EXPECT_EQ(ecr.requests.size(), c.relayed);
        if (c.refused) {
            // Nothing more is read from a refused connection; a new one starts afresh.
            EXPECT_TRUE(loop.OnReceive(Request(5, 1, "s3cret")).empty());
            loop.Reset();
            EXPECT_FALSE(loop.Refusal());
            // After Reset the loop accepts the right password again, so one PacketLoop can serve
            // successive connections.
            EXPECT_EQ(Joined(loop.OnReceive(Request(5, 1, "s3cret"))), Answer(5, 1, "SRVQX700P"));
        }
    }
}

// The link opens on a COP_REQUEST the loop accepts and closes on COP_DISC. A COP_REQUEST with text
// leaves it closed when no password is set, and relayed or identification commands leave it
// unchanged. An incomplete packet changes nothing, and Reset closes the link.
TEST_F(PacketLoopTest, TheLinkLastsFromCopRequestToCopDisc) {
    ecr.replies = {{0, "1;A;"}};
    struct Step {
        std::string request;
        bool inLink;
    };
    const std::vector<Step> steps = {
        {Request(5, 9, "6;1;"), false},
        {Request(5, 1), true},
        {Request(5, 9, "6;1;"), true},
        {Request(255, 1), true},
        {kDisc, false},
        {Request(5, 1, "x"), false},
        {Request(5, 1), true},
        {Bytes({5, 5, 1, 0}), true},
    };
    for (const Step& step : steps) {
        loop.OnReceive(step.request);
        EXPECT_EQ(loop.InLink(), step.inLink) << testing::PrintToString(step.request);
    }
    loop.Reset();
    EXPECT_FALSE(loop.InLink());
}

// Only relayed commands reach the observer, each with its request text and the RESULT of the
// answer. "E12" and a failed transaction both report 13. Request(5, 1) and COP_DISC are answered
// by the loop and are not reported.
TEST_F(PacketLoopTest, TellsEachRelayedCommandWithItsResult) {
    ecr.replies = {{0, "6;1;HEADER;"}, {0, "E12"}, {5, ""}};
    std::vector<std::tuple<int, std::string, int>> seen;
    loop.SetCommandObserver([&](const kassgate::RelayedCommand& command) {
        seen.emplace_back(command.cmd, std::string(command.text), command.result);
        EXPECT_GE(command.took.count(), 0);
    });
    loop.OnReceive(Request(5, 9, "6;1;") + Request(5, 6, "6;2;X;", 3) + Request(5, 13) +
                   Request(5, 1) + kDisc);
    EXPECT_EQ(seen, (std::vector<std::tuple<int, std::string, int>>{
                        {9, "6;1;", 0}, {6, "6;2;X;", 13}, {13, "", 13}}));
}
