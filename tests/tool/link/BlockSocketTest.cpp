/*
 * Tests TBlockSockClient against loopback peers: each test starts a ScriptedServer whose lambda
 * plays the far end on its own thread, and the client connects to that server's port. A block is a
 * count byte followed by that many content bytes. The tests check connect validation, the code and
 * text each EBlockSockException carries, how blocks are framed on send and reassembled on receive,
 * and how the link ends. The ways it can end are a graceful close, a disconnect from another
 * thread, a timeout, or an abort.
 */
#include "tool/link/BlockSocket.h"

#include "tests/tool/link/LoopbackServer.h"

#include <cerrno>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace tillora {
namespace {

using testing::PeerConnection;
using testing::ScriptedServer;

// Block{} starts all zero, so bytes past the content stay zero. For example, "ping" gives 4, 'p',
// 'i', 'n', 'g', then zeros. The count is a single char, so the content must be at most 255 bytes.
Block BlockOf(std::string_view content) {
    Block block{};
    block[0] = static_cast<char>(content.size());
    std::copy(content.begin(), content.end(), block.begin() + 1);
    return block;
}

// The count is what RecvBlock returned; the content starts after the count byte at index 0.
std::string ContentOf(const Block& block, int count) {
    return std::string(block.data() + 1, count);
}

// Runs `body` and returns the EBlockSockException it raises.
template <class Body> EBlockSockException RaisedBy(Body&& body) {
    // Only EBlockSockException is caught; any other exception leaves the test.
    try {
        body();
    } catch (const EBlockSockException& e) {
        return e;
    }
    // If the body returns normally, the failure is recorded and a placeholder with code 0 is
    // returned, so callers can still read its fields.
    ADD_FAILURE() << "no EBlockSockException";
    return EBlockSockException(0, "");
}

TEST(BlockSocketTest, MessageCarriesCodeAndText) {
    const EBlockSockException e(-2, "Socket - Graceful close!");
    // what() joins "Error code: ", the code and the text with CRLF.
    EXPECT_STREQ(e.what(), "Error code: -2\r\nSocket - Graceful close!");
    EXPECT_EQ(e.ErrorCode(), -2);
}

TEST(BlockSocketTest, SysErrorTextIsTheCLibraryText) {
    EXPECT_EQ(SysErrorText(ECONNREFUSED), "Connection refused");
}

TEST(BlockSocketTest, HostsThatAreNotDottedAddressesAreRefused) {
    for (const std::string& host :
         std::vector<std::string>{"localhost", "255.255.255.255", "1.2.3.x", "", "::1"}) {
        SCOPED_TRACE(host);
        TBlockSockClient client;
        const auto e = RaisedBy([&] { client.Connect(host, 4999); });
        EXPECT_EQ(e.ErrorCode(), -4);
        EXPECT_EQ(std::string(e.what()), "Error code: -4\r\nInvalid IP address ! Text: " + host);
        EXPECT_FALSE(client.Connected());
        EXPECT_EQ(client.Host(), "");
    }
}

TEST(BlockSocketTest, RefusedConnectionGivesErrnoAndAllowsANewConnect) {
    std::uint16_t closedPort = 0;
    {
        // The listener closes at the end of this scope, leaving a port that nothing listens on.
        testing::LoopbackListener listener;
        closedPort = listener.Port();
    }
    // The server is started before the refused connect, so the same client can show it may connect
    // again after the failure.
    ScriptedServer server([](PeerConnection& peer) { peer.WaitForClose(); });
    TBlockSockClient client;
    const auto e = RaisedBy([&] { client.Connect("127.0.0.1", closedPort); });
    EXPECT_EQ(e.ErrorCode(), ECONNREFUSED);
    // The system's own text first, then what to do about it.
    EXPECT_EQ(std::string(e.what()),
              "Error code: " + std::to_string(ECONNREFUSED) +
                  "\r\nSocket connect error !\r\nConnection refused\r\nNothing answers at "
                  "127.0.0.1:" +
                  std::to_string(closedPort) +
                  ": start Kassgate there, or check the ECR server's address and port "
                  "(Configuration, ECR Server).");
    EXPECT_FALSE(client.Connected());

    client.Connect("127.0.0.1", server.Port());
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.Host(), "127.0.0.1");
    EXPECT_EQ(client.Port(), server.Port());
}

TEST(BlockSocketTest, SecondConnectIsRefusedAndKeepsTheFirstConnection) {
    ScriptedServer server([](PeerConnection& peer) {
        const std::string request = peer.ReadPacket();
        peer.Send(request); // echo
        peer.WaitForClose();
    });
    TBlockSockClient client;
    client.Connect("127.0.0.1", server.Port());
    // A second Connect on a live link fails with -3, and the echo below proves the first
    // connection still carries data.
    const auto e = RaisedBy([&] { client.Connect("127.0.0.1", server.Port()); });
    EXPECT_EQ(e.ErrorCode(), -3);
    EXPECT_STREQ(e.what(), "Error code: -3\r\nTBlockSockClient already connected !");
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.Port(), server.Port());

    client.SendBlock(BlockOf("ping"));
    Block answer{};
    ASSERT_EQ(client.RecvBlock(answer), 4);
    EXPECT_EQ(ContentOf(answer, 4), "ping");
}

TEST(BlockSocketTest, PeerClosingBeforeOrInsideABlockIsAGracefulClose) {
    // There are two cases: the peer closes before sending anything, or after a count of 5 with
    // only 2 content bytes. Both must end as the graceful close, code -2.
    for (const std::string& sent : {std::string(), std::string("\x05"
                                                               "ab")}) {
        SCOPED_TRACE(sent.size());
        ScriptedServer server([&](PeerConnection& peer) {
            peer.Send(sent);
            peer.Close();
        });
        TBlockSockClient client;
        client.Connect("127.0.0.1", server.Port());
        Block block{};
        const auto e = RaisedBy([&] { client.RecvBlock(block); });
        EXPECT_EQ(e.ErrorCode(), -2);
        EXPECT_EQ(std::string(e.what()),
                  "Error code: -2\r\nSocket - Graceful close!\r\nThe ECR server 127.0.0.1:" +
                      std::to_string(server.Port()) + " closed the connection.");
    }
}

TEST(BlockSocketTest, BlocksAreCutByTheirCountByteAlone) {
    const std::string first(200, 'x');
    // The client must cut blocks by the count byte, not by packet. The stream is an empty block
    // "\0", then count 200 with 7 bytes, then 100 bytes, then the last 93 bytes (7 + 100 + 93 =
    // 200) with count 3 and "ab", then "c", which completes the third block as "abc".
    ScriptedServer server([&](PeerConnection& peer) {
        // An empty block, then a long one in pieces whose last piece carries the
        // start of the next block.
        peer.Send(std::string(1, '\0'));
        peer.Send(std::string(1, static_cast<char>(first.size())) + first.substr(0, 7));
        peer.Send(first.substr(7, 100));
        peer.Send(first.substr(107) + "\x03"
                                      "ab");
        peer.Send("c");
        peer.WaitForClose();
    });
    TBlockSockClient client;
    client.Connect("127.0.0.1", server.Port());
    Block block{};
    EXPECT_EQ(client.RecvBlock(block), 0);
    ASSERT_EQ(client.RecvBlock(block), 200);
    EXPECT_EQ(ContentOf(block, 200), first);
    ASSERT_EQ(client.RecvBlock(block), 3);
    EXPECT_EQ(ContentOf(block, 3), "abc");
}

TEST(BlockSocketTest, SendBlockSendsTheCountByteAndTheContent) {
    std::promise<std::string> received;
    ScriptedServer server([&](PeerConnection& peer) {
        std::string bytes = peer.ReadPacket();
        bytes += peer.ReadPacket();
        received.set_value(bytes);
        peer.WaitForClose();
    });
    TBlockSockClient client;
    client.Connect("127.0.0.1", server.Port());
    Block block = BlockOf("");
    // 'z' sits past a count of 0, so only the single "\0" byte should go out.
    block[1] = 'z'; // beyond the count: not sent
    client.SendBlock(block);
    // A 255-byte block is sent as '\xff' followed by the 255 content bytes.
    client.SendBlock(BlockOf(std::string(255, 'q')));
    EXPECT_EQ(received.get_future().get(), std::string(1, '\0') + '\xff' + std::string(255, 'q'));
}

TEST(BlockSocketTest, DisconnectFromAnotherThreadWakesABlockedReceive) {
    std::promise<void> requestSeen;
    std::promise<std::size_t> droppedAfterRequest;
    ScriptedServer server([&](PeerConnection& peer) {
        peer.ReadPacket();
        requestSeen.set_value();
        // WaitForClose returns only when the client drops the link, because the server never
        // answers the request.
        droppedAfterRequest.set_value(peer.WaitForClose()); // never answers
    });
    TBlockSockClient client;
    client.Connect("127.0.0.1", server.Port());
    std::promise<EBlockSockException> failure;
    // The worker sends and then blocks in RecvBlock. The main thread calls Disconnect only after
    // the server has seen the request, so the cut comes while the receive waits or just before it
    // starts.
    std::thread worker([&] {
        client.SendBlock(BlockOf("request"));
        Block answer{};
        failure.set_value(RaisedBy([&] { client.RecvBlock(answer); }));
    });
    requestSeen.get_future().get();
    client.Disconnect();
    const EBlockSockException e = failure.get_future().get();
    worker.join();
    // Cut off inside the receive, or just before it began.
    EXPECT_TRUE(e.ErrorCode() == ECONNABORTED || e.ErrorCode() == ENOTCONN) << e.what();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.Host(), "");
    // After Disconnect, Host() is reset to "" and Port() to 0.
    EXPECT_EQ(client.Port(), 0);
    EXPECT_EQ(droppedAfterRequest.get_future().get(), 0u); // the server saw the connection end

    // The owner's next call fails at once, and the object may connect again.
    EXPECT_EQ(RaisedBy([&] { client.SendBlock(BlockOf("x")); }).ErrorCode(), ENOTCONN);
    ScriptedServer next([](PeerConnection& peer) { peer.WaitForClose(); });
    client.Connect("127.0.0.1", next.Port());
    EXPECT_TRUE(client.Connected());
    client.Disconnect(); // before `next` waits for the end of its connection
}

TEST(BlockSocketTest, AWaitPastTheDeadlineClosesTheLinkAndNamesTheServer) {
    // A server that takes the block and never answers, whole or in part.
    for (const bool partly : {false, true}) {
        SCOPED_TRACE(partly ? "half an answer" : "no answer");
        // In the partial case the server sends "\x05\x05", a count of 5 with only one content
        // byte, so the receive waits for four bytes that never come.
        ScriptedServer server([partly](PeerConnection& peer) {
            peer.ReadPacket();
            if (partly)
                peer.Send(std::string("\x05\x05", 2));
            peer.WaitForClose();
        });
        TBlockSockClient client;
        // The timeout is 1 second, which matches the "within 1 s" expected in the message.
        client.SetTimeout(1);
        client.Connect("127.0.0.1", server.Port());
        Block request{};
        // A count of 1 with a zero content byte sends a two-byte request.
        request[0] = 1;
        client.SendBlock(request);
        Block answer{};
        const auto e = RaisedBy([&] { client.RecvBlock(answer); });
        // Either a silent or a half-finished answer ends in kTimedOut, and the client is left
        // unconnected.
        EXPECT_EQ(e.ErrorCode(), EBlockSockException::kTimedOut);
        const std::string expected =
            "127.0.0.1:" + std::to_string(server.Port()) + " did not answer within 1 s";
        EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        EXPECT_FALSE(client.Connected());
    }
}

TEST(BlockSocketTest, ASendIntoAServerThatNeverReadsEndsAtTheDeadline) {
    // Takes the connection and reads nothing until the test is over.
    std::promise<void> over;
    ScriptedServer server([ended = over.get_future().share()](PeerConnection&) { ended.wait(); });
    TBlockSockClient client;
    client.SetTimeout(1);
    client.Connect("127.0.0.1", server.Port());
    const Block block = BlockOf(std::string(255, 's'));
    // Blocks go at once until the buffers between the two are full; the send
    // that finds them full waits for room until the deadline.
    const auto e = RaisedBy([&] {
        // This loop ends only through the exception from a send that runs past the deadline.
        for (;;)
            client.SendBlock(block);
    });
    EXPECT_EQ(e.ErrorCode(), EBlockSockException::kTimedOut);
    EXPECT_FALSE(client.Connected());
    // This releases the server thread, which has waited all along without reading.
    over.set_value();
}

TEST(BlockSocketTest, AbortRefusesLaterConnects) {
    TBlockSockClient client;
    // Abort is called on a client that never connected, and it still makes the later Connect fail
    // with ECONNABORTED.
    client.Abort();
    EXPECT_EQ(RaisedBy([&] { client.Connect("127.0.0.1", 4999); }).ErrorCode(), ECONNABORTED);
    EXPECT_FALSE(client.Connected());
}

} // namespace
} // namespace tillora
