/*
 * Runs the RPR command link against scripted loopback servers. It checks result-code texts, packet
 * building and splitting, and how `ExecCommand` resends or raises for each RESULT. It also checks
 * that `CopRequest` validates its numbers before connecting and closes the link on a refusal, and
 * that `CopDisc` closes the link whatever the peer does. Each server lives on its own thread, and
 * the tests hand its observations back through promises or `Requests`.
 */
#include "tool/link/KasgatRPRCommands.h"

#include "tests/tool/link/LoopbackServer.h"

#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace tillora {
namespace {

using testing::AnswerTo;
using testing::CommandServer;
using testing::PeerConnection;
using testing::ScriptedServer;

// A block's first byte counts the bytes after it, so the packet is that count plus one bytes long.
std::string Bytes(const Block& block) {
    return std::string(block.data(), static_cast<unsigned char>(block[0]) + std::size_t{1});
}

// Returns the caught exception so the caller can inspect it. If the body returns normally, the
// test fails and `logic_error` leaves the caller, because no `Exception` value exists to return.
template <class Exception, class Body> Exception RaisedBy(Body&& body) {
    try {
        body();
    } catch (const Exception& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    throw std::logic_error("nothing raised");
}

// Codes without a text of their own, such as 23, 25 and 255, get the generic text followed by the
// code.
TEST(KasgatRPRCommandsTest, ResultCodeTexts) {
    const std::vector<std::pair<int, std::string>> cases{
        {0, "No error"},
        {2, "SET is taken by other client"},
        {7, "No requset"},
        {13, "ECR reports \"Error\" in command"},
        {21, "Invalid byte - communication erorr"},
        {22, "Command to ECR is not executed"},
        {23, "Unknown error\r\ncode:23"},
        {24, "Unable to open COM port!"},
        {25, "Unknown error\r\ncode:25"},
        {255, "Unknown error\r\ncode:255"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(TKasgatRPRCommands::ResultCodeText(static_cast<std::uint8_t>(code)), text)
            << code;
}

// The layout is count, SET, CMD, 0, log number, 0, then the text, and the count is 5 plus the text
// length. With 300 bytes the text is cut to 250, so the count is 255 and the packet is 256 bytes.
TEST(KasgatRPRCommandsTest, MakePacketCutsTheTextTo250Bytes) {
    EXPECT_EQ(Bytes(MakePacket(5, 9, 7, "6;1;")), std::string("\x09\x05\x09\x00\x07\x00"
                                                              "6;1;",
                                                              10));
    const std::string cut = Bytes(MakePacket(5, 6, 1, std::string(300, 'a')));
    EXPECT_EQ(cut.size(), 256u);
    EXPECT_EQ(static_cast<unsigned char>(cut[0]), 255);
    EXPECT_EQ(cut.substr(6), std::string(250, 'a'));
}

// The answer header is count, SET, CMD, 0, ECR number, RESULT. A count of 4 cannot cover those
// five bytes, so `SplitPacket` raises.
TEST(KasgatRPRCommandsTest, SplitPacketReadsTheHeaderAndRefusesShortBlocks) {
    Block block{};
    const std::string answer = testing::AnswerPacket(5, 9, 13, "E12", 42);
    std::copy(answer.begin(), answer.end(), block.begin());
    const ecrlink::Packet packet = SplitPacket(block);
    EXPECT_EQ(packet.Set, 5);
    EXPECT_EQ(packet.Cmd, 9);
    EXPECT_EQ(packet.EcrNo, 42);
    EXPECT_EQ(packet.Result, 13);
    EXPECT_EQ(packet.Text, "E12");

    Block shortBlock{};
    shortBlock[0] = 4;
    EXPECT_THROW(SplitPacket(shortBlock), Error);
}

// One scripted exchange: the server answers each resend with the next entry, so the number of
// entries is also the number of sends expected.
struct ExecCase {
    const char* name;
    std::vector<std::pair<int, std::string>> answers;
    std::string answerText; // the text after the call, returned or raised
    int errorCode;          // -1: the call returns
    std::int32_t ecrError;
    std::string message;
    bool noEcrAnswer = false; // the server's bare "E": the register did not answer
};

// RESULT 10, 21 and 17 make `ExecCommand` resend the same packet. RESULT 13 raises with the ECR
// error number read after the "E", or 0 if none can be read; a bare "E" marks no answer from the
// register. Any other code raises the generic "Error in command !" message. After `kMaxAttempts`
// answers of 10, the expected message reports 50 sends.
TEST(KasgatRPRCommandsTest, ExecCommandActsOnTheResult) {
    const std::string ecr13 = "ECR reports \"Error\" in command \r\n\r\nSET: 5 Command: 9 Error "
                              "code: 13\r\nBlock to ECR: 6;\xD0\x91;\r\nBlock from ECR: ";
    const std::vector<ExecCase> cases{
        {"ok", {{0, "1;A;"}}, "1;A;", -1, 0, ""},
        {"resend on 10, 21", {{10, "x"}, {21, "y"}, {0, "OK"}}, "OK", -1, 0, ""},
        {"resend on 17", {{17, ""}, {0, ""}}, "", -1, 0, ""},
        {"ECR error number", {{13, "E123"}}, "E123", 13, 123, ecr13 + "E123\r\n"},
        {"relay failure", {{13, "E"}}, "E", 13, 0, ecr13 + "E\r\n", true},
        {"no number", {{13, "Ex1"}}, "Ex1", 13, 0, ecr13 + "Ex1\r\n"},
        {"resend then error",
         {{10, ""}, {5, "S"}},
         "S",
         5,
         0,
         "Error in command !\r\nError: 5\r\nSyntax error in command"},
        {"a line that never carries the command",
         std::vector<std::pair<int, std::string>>(TKasgatRPRCommands::kMaxAttempts, {10, ""}), "",
         10, 0,
         "Error in command !\r\nError: 10\r\n" + TKasgatRPRCommands::ResultCodeText(10) +
             "\r\nThe command was sent 50 times without an answer; the line to the ECR may be "
             "down."},
        {"unknown",
         {{30, ""}},
         "",
         30,
         0,
         "Error in command !\r\nError: 30\r\nUnknown error\r\ncode:30"},
    };
    for (const ExecCase& c : cases) {
        SCOPED_TRACE(c.name);
        CommandServer server(c.answers);
        TKasgatRPRCommands link;
        // Log number 3 here is what `LogNo` later puts into the request packet.
        link.CopRequest("127.0.0.1", server.Port(), "", 3);
        // Row texts are Windows-1251; the message shows them as UTF-8.
        const Block request = MakePacket(5, 9, link.LogNo(), "6;\xC1;");
        // Starts with a value no case expects, so the test proves the answer is overwritten
        // whether the call returns or raises.
        std::string answer = "stale";
        if (c.errorCode < 0) {
            link.ExecCommand(request, answer);
        } else {
            const auto e =
                RaisedBy<EEcrCommandException>([&] { link.ExecCommand(request, answer); });
            EXPECT_EQ(e.ErrorCode(), c.errorCode);
            EXPECT_EQ(e.EcrError(), c.ecrError);
            EXPECT_EQ(e.NoEcrAnswer(), c.noEcrAnswer);
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_TRUE(link.Client().Connected()); // errors leave the link open
        }
        EXPECT_EQ(answer, c.answerText);
        // `Requests` joins the server thread, whose script waits for the client to close; without
        // this disconnect it would block.
        link.Disconnect();
        const auto& requests = server.Requests();
        // One request per scripted answer: too few or too many resends shows up here.
        ASSERT_EQ(requests.size(), c.answers.size());
        for (const std::string& sent : requests)
            EXPECT_EQ(sent, Bytes(request)); // resent unchanged
    }
}

// The request is captured on the server thread, so a promise carries it back. The packet is count
// 7, SET 5, CMD 1, 0, log number 42 (0x2a), 0, then the password "pw".
TEST(KasgatRPRCommandsTest, CopRequestOpensTheLinkForOneEcr) {
    std::promise<std::string> sent;
    ScriptedServer server([&](PeerConnection& peer) {
        const std::string request = peer.ReadPacket();
        sent.set_value(request);
        peer.Send(AnswerTo(request, 0, "SRVQX700P"));
        peer.WaitForClose();
    });
    TKasgatRPRCommands link;
    link.CopRequest("127.0.0.1", server.Port(), "pw", 42);
    EXPECT_EQ(sent.get_future().get(), std::string("\x07\x05\x01\x00\x2a\x00pw", 8));
    EXPECT_EQ(link.LogNo(), 42);
    EXPECT_TRUE(link.Client().Connected());
}

// A first link sets log number 7. A refused `CopRequest` for 9 must then raise, leave the link
// closed and keep 7 as the log number. RESULT 2 with a "BUSY;…;" text names the text's second
// field in the message; RESULT 2 with no text and other codes have fixed messages.
TEST(KasgatRPRCommandsTest, FailedCopRequestClosesAndKeepsLogNo) {
    struct Case {
        int result;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases{
        {2, "",
         "Error !\r\nOther program has taked ECR in command set RPR.\r\nStop it and try again."},
        {2, "BUSY;192.168.1.7;",
         "The ECR is busy with another tool (192.168.1.7); try again later."},
        {8, "", "Error in COP_REQUEST: 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        std::promise<std::size_t> closed;
        ScriptedServer server([&](PeerConnection& peer) {
            std::string request = peer.ReadPacket();
            peer.Send(AnswerTo(request, 0, "SRVQX700P"));
            request = peer.ReadPacket(); // COP_DISC
            peer.Send(AnswerTo(request, 0, ""));
            peer.WaitForClose();
        });
        // A first link sets LogNo 7.
        TKasgatRPRCommands link;
        link.CopRequest("127.0.0.1", server.Port(), "", 7);
        link.CopDisc(7, "");
        // The first server's script must finish before the refusing server is started.
        server.Join();

        ScriptedServer refusing([&](PeerConnection& peer) {
            const std::string request = peer.ReadPacket();
            peer.Send(AnswerTo(request, static_cast<std::uint8_t>(c.result), c.text));
            closed.set_value(peer.WaitForClose());
        });
        const auto e = RaisedBy<EEcrCommandException>(
            [&] { link.CopRequest("127.0.0.1", refusing.Port(), "", 9); });
        EXPECT_EQ(e.ErrorCode(), c.result);
        EXPECT_EQ(std::string(e.what()), c.message);
        EXPECT_FALSE(link.Client().Connected());
        // The refusing server counts the bytes that arrive after its answer; zero means the client
        // closed without sending anything more.
        EXPECT_EQ(closed.get_future().get(), 0u);
        EXPECT_EQ(link.LogNo(), 7);
    }
}

// Port 1 refuses connections, so getting the range message proves the number was rejected before
// any connect attempt.
TEST(KasgatRPRCommandsTest, OutOfRangeNumbersFailBeforeConnecting) {
    // Port 1 on loopback refuses: a connect attempt would raise EBlockSockException.
    TKasgatRPRCommands link;
    for (const int logNo : {256, -1, 1000}) {
        const auto e = RaisedBy<Error>([&] { link.CopRequest("127.0.0.1", 1, "", logNo); });
        EXPECT_EQ(std::string(e.what()),
                  "ECR logical number " + std::to_string(logNo) + " is out of range (0..255)");
    }
    // 70000 does not fit a 16-bit port, so it is refused the same way.
    const auto e = RaisedBy<Error>([&] { link.CopRequest("127.0.0.1", 70000, "", 1); });
    EXPECT_EQ(std::string(e.what()), "Server port 70000 is out of range (0..65535)");
    EXPECT_FALSE(link.Client().Connected());
}

// Every case ends with the link closed and the server's script over, whether the peer answers 0,
// answers RESULT 4, resets the connection, or the client's own socket was cut off by `Disconnect`.
TEST(KasgatRPRCommandsTest, CopDiscAlwaysCloses) {
    enum class Peer { Echo, Refuse, Reset, CutOffByCancel };
    struct Case {
        const char* name;
        Peer peer;
        std::string message; // empty: no EEcrCommandException
    };
    const std::vector<Case> cases{
        {"echo", Peer::Echo, ""},
        {"RESULT 4", Peer::Refuse, "Error in COP_DISC: 4"},
        {"reset by the server", Peer::Reset, ""},
        {"cut off by a cancel", Peer::CutOffByCancel, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server([&](PeerConnection& peer) {
            const std::string request = peer.ReadPacket();
            peer.Send(AnswerTo(request, 0, "SRVQX700P"));
            if (c.peer == Peer::Reset) {
                peer.Close(true);
                return;
            }
            if (c.peer == Peer::CutOffByCancel) {
                peer.WaitForClose();
                return;
            }
            const std::string disc = peer.ReadPacket();
            peer.Send(AnswerTo(disc, c.peer == Peer::Refuse ? 4 : 0, ""));
            peer.WaitForClose();
        });
        TKasgatRPRCommands link;
        link.CopRequest("127.0.0.1", server.Port(), "", 5);
        if (c.peer == Peer::CutOffByCancel) {
            // Joining at once means `Disconnect` has finished on another thread before `CopDisc`
            // tries to send.
            std::thread([&] { link.Disconnect(); }).join();
            const auto e = RaisedBy<EBlockSockException>([&] { link.CopDisc(5, ""); });
            EXPECT_NE(std::string(e.what()).find("Socket - send error !"), std::string::npos);
        } else if (c.peer == Peer::Reset) {
            EXPECT_THROW(link.CopDisc(5, ""), EBlockSockException);
        } else if (!c.message.empty()) {
            const auto e = RaisedBy<EEcrCommandException>([&] { link.CopDisc(5, ""); });
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.ErrorCode(), 4);
        } else {
            link.CopDisc(5, "");
        }
        EXPECT_FALSE(link.Client().Connected());
        server.Join(); // the server saw the connection end
    }
}

} // namespace
} // namespace tillora
