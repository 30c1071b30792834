// The HTTP side of the API against hostile clients, each a small client of
// raw sockets on loopback: requests refused by their head before any body is
// sent, heads that never end, one address opening connection after
// connection, and request paths that would forge lines of the log.
#include "tool/api/ApiServer.h"
#include "tool/api/ApiAccess.h"
#include "tool/api/ApiService.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tillora {
namespace {

using Clock = std::chrono::steady_clock;
// Generous: a loaded machine of two cores under the sanitizers.
constexpr std::chrono::seconds kPatience{120};
const std::string kToken = "s3cret";

// A client that writes and reads bytes as it pleases; `from` is its own
// loopback address, so that one test can be two clients.
class RawClient {
public:
    RawClient(int port, const char* from = "127.0.0.1") : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in own{};
        own.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &own.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&own), sizeof own) == 0 &&
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }
    bool Send(const std::string& text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }
    // Whether the server has written something or ended the connection,
    // waiting at most `wait`.
    bool Answered(std::chrono::milliseconds wait) {
        if (closed_)
            return true;
        pollfd ready{fd_, POLLIN, 0};
        return ::poll(&ready, 1, static_cast<int>(wait.count())) > 0;
    }
    // Reads until the server ends the connection (or kPatience passes).
    std::string ReadToEnd() {
        const auto until = Clock::now() + kPatience;
        while (!closed_ && Clock::now() < until) {
            if (!Answered(std::chrono::milliseconds(100)))
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0)
                closed_ = true;
            else
                received_.append(buffer, static_cast<std::size_t>(got));
        }
        return received_;
    }
    bool Closed() const { return closed_; }

private:
    int fd_;
    bool connected_ = false;
    bool closed_ = false;
    std::string received_;
};

int StatusOf(const std::string& answer) {
    return answer.starts_with("HTTP/1.1 ") ? std::stoi(answer.substr(9, 3)) : 0;
}

class ApiServerTest : public ::testing::Test {
protected:
    void Start(HttpLimits limits = {}, const std::string& token = kToken) {
        Settings nowhere;
        nowhere.ServerIP = "127.0.0.1";
        nowhere.ServerPort = 1;
        nowhere.LinkTimeout = 1;
        service_ = std::make_unique<ApiService>(ApiConfig{{{"shop1", nowhere}}, token, {}});
        server_ = std::make_unique<ApiServer>(*service_, log_, limits);
        port_ = server_->Bind("127.0.0.1", 0);
        serving_ = std::thread([this] { server_->Run(); });
    }
    void TearDown() override { Stop(); }
    // Ends the server and its threads: the log is whole after it.
    void Stop() {
        if (serving_.joinable()) {
            service_->Stop();
            server_->Stop();
            serving_.join();
        }
    }
    // An honest client's request, answered by the server's own rules.
    int Honest(const std::string& path = "/v1/registers") {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(kPatience);
        const auto answer =
            client.Get(path.c_str(), httplib::Headers{{"Authorization", "Bearer " + kToken}});
        return answer ? answer->status : 0;
    }

    std::ostringstream log_;
    std::unique_ptr<ApiService> service_;
    std::unique_ptr<ApiServer> server_;
    int port_ = 0;
    std::thread serving_;
};

// 60 MB announced and none sent: the answer comes all the same, and the
// connection ends, so the server never waited for (or read) the body.
TEST_F(ApiServerTest, RefusesByTheHeadBeforeAnyBodyIsSent) {
    Start();
    struct Case {
        const char* Method;
        const char* Path;
        std::string Authorization;
        const char* Extra;
        int Status;
    } cases[] = {
        {"PUT", "/v1/registers/shop1/pages/items", "", "", 401},
        {"PUT", "/v1/registers/shop1/pages/items", "Bearer wrong", "", 401},
        {"PATCH", "/v1/registers/shop1/pages/items", "Basic " + kToken, "", 401},
        {"PUT", "/v1/registers/shop1/pages/items", "", "Expect: 100-continue\r\n", 401},
        {"PUT", "/v1/nothing/here", "Bearer " + kToken, "", 404},
        {"POST", "/v1/registers", "bearer " + kToken, "", 405},
        {"DELETE", "/v1/registers/shop1/pages/items", "Bearer " + kToken, "", 405},
        {"GET", "/v1/registers", "Bearer " + kToken, "", 400},
    };
    for (const Case& c : cases) {
        RawClient client(port_);
        ASSERT_TRUE(client.Connected());
        std::string head = std::string(c.Method) + " " + c.Path +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                           "Content-Length: 62914560\r\n" +
                           c.Extra;
        if (!c.Authorization.empty())
            head += "Authorization: " + c.Authorization + "\r\n";
        ASSERT_TRUE(client.Send(head + "\r\n"));
        const std::string answer = client.ReadToEnd();
        EXPECT_TRUE(client.Closed()) << c.Method << ' ' << c.Path;
        EXPECT_EQ(StatusOf(answer), c.Status) << c.Method << ' ' << c.Path << '\n' << answer;
        EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
        EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << answer;
    }
    // A refused request without a body keeps its connection.
    RawClient kept(port_);
    ASSERT_TRUE(kept.Send("GET /v1/registers HTTP/1.1\r\nHost: x\r\n\r\n"
                          "GET /v1/registers HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const std::string both = kept.ReadToEnd();
    std::size_t answers = 0;
    for (std::size_t at = both.find("HTTP/1.1 401"); at != std::string::npos;
         at = both.find("HTTP/1.1 401", at + 1))
        ++answers;
    EXPECT_EQ(answers, 2U) << both;
}

// One address opens more connections than its cap, each sending a head that
// never ends: those over the cap are refused at once, and another client is
// served while the others hang on.
TEST_F(ApiServerTest, CapsTheConnectionsOfOneAddress) {
    HttpLimits limits;
    limits.ConnectionsPerAddress = 4;
    limits.HeadDeadline = std::chrono::minutes(30); // only the cap acts here
    Start(limits);
    constexpr std::size_t kAttackers = 12;
    std::vector<std::unique_ptr<RawClient>> attackers;
    for (std::size_t i = 0; i < kAttackers; ++i) {
        attackers.push_back(std::make_unique<RawClient>(port_, "127.0.0.2"));
        ASSERT_TRUE(attackers.back()->Connected());
        ASSERT_TRUE(attackers.back()->Send("GET /v1/registers HTTP/1.1\r\nHost: x\r\n"));
    }
    std::size_t refused = 0;
    const auto until = Clock::now() + kPatience;
    while (refused < kAttackers - limits.ConnectionsPerAddress && Clock::now() < until) {
        refused = 0;
        for (auto& attacker : attackers)
            if (attacker->Answered(std::chrono::milliseconds(0)) &&
                StatusOf(attacker->ReadToEnd()) == 503)
                ++refused;
    }
    EXPECT_EQ(refused, kAttackers - limits.ConnectionsPerAddress);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Honest(), 200) << i;
    std::size_t answered = 0;
    for (auto& attacker : attackers)
        answered += attacker->Answered(std::chrono::milliseconds(0)) ? 1 : 0;
    EXPECT_EQ(answered, refused) << "a head that never ended was answered";
}

// A head sent a line at a time, each line well within any read timeout, is
// cut at the deadline of the whole head; honest requests go on meanwhile.
TEST_F(ApiServerTest, EndsAHeadThatDoesNotComeWholeInTime) {
    HttpLimits limits;
    limits.HeadDeadline = std::chrono::milliseconds(500);
    Start(limits);
    RawClient slow(port_, "127.0.0.2");
    ASSERT_TRUE(slow.Send("GET /v1/registers HTTP/1.1\r\n"));
    const auto until = Clock::now() + kPatience;
    int lines = 0;
    while (!slow.Answered(std::chrono::milliseconds(50)) && Clock::now() < until) {
        if (!slow.Send("X-Line-" + std::to_string(++lines) + ": 1\r\n"))
            break;
        EXPECT_EQ(Honest(), 200);
    }
    const std::string answer = slow.ReadToEnd();
    EXPECT_EQ(StatusOf(answer), 408) << answer;
    EXPECT_TRUE(slow.Closed());
    EXPECT_EQ(Honest(), 200);
}

TEST_F(ApiServerTest, EscapesWhatTheClientSentInTheLog) {
    Start();
    EXPECT_EQ(Honest("/v1/jobs/x%0a2026-01-01T00:00:00 127.0.0.1 GET /forged 200 1 ms"), 404);
    EXPECT_EQ(Honest("/v1/jobs/%1b[31mred%5c"), 404);
    Stop(); // a line is logged after its answer is sent
    const std::string log = log_.str();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
    EXPECT_NE(log.find("/v1/jobs/x\\x0a2026"), std::string::npos) << log;
    EXPECT_NE(log.find("\\x1b[31mred\\x5c"), std::string::npos) << log;
}

// A server that asks no token answers only requests addressed to this
// machine by a loopback name: a page of another site that has its name
// resolve to 127.0.0.1 reaches nothing. With a token, the name is the
// client's business.
TEST_F(ApiServerTest, WithoutATokenAnswersOnlyRequestsNamingThisMachine) {
    Start({}, "");
    const auto status = [this](const std::string& host) {
        RawClient client(port_);
        EXPECT_TRUE(client.Connected());
        client.Send("GET /v1/registers HTTP/1.1\r\nHost: " + host +
                    "\r\nConnection: close\r\n\r\n");
        return StatusOf(client.ReadToEnd());
    };
    EXPECT_EQ(status("127.0.0.1:" + std::to_string(port_)), 200);
    EXPECT_EQ(status("localhost:" + std::to_string(port_)), 200);
    EXPECT_EQ(status("[::1]:" + std::to_string(port_)), 200);
    EXPECT_EQ(status("rebound.example:" + std::to_string(port_)), 403);
    EXPECT_EQ(status("127.0.0.1.rebound.example"), 403);
    Stop();
    EXPECT_NE(log_.str().find(" 403 "), std::string::npos);

    Start();
    EXPECT_EQ(Honest(), 200);
    RawClient named(port_);
    named.Send("GET /v1/registers HTTP/1.1\r\nHost: till-pc.shop\r\nAuthorization: Bearer " +
               kToken + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(named.ReadToEnd()), 200);
}

TEST(NamesLoopback, TakesTheLoopbackNamesAndNothingThatLooksLikeThem) {
    struct Case {
        const char* Host;
        bool Loopback;
    } cases[] = {
        {"", true},
        {"localhost", true},
        {"LocalHost:8080", true},
        {"localhost.", true},
        {"127.0.0.1", true},
        {"127.1.2.3:80", true},
        {"[::1]", true},
        {"[::1]:8080", true},
        {"128.0.0.1", false},
        {"127.0.0.256", false},
        {"127.0.0", false},
        {"127.0.0.1.example", false},
        {"localhost.example", false},
        {"example.localhost", false},
        {"[::2]:80", false},
        {"[::1]x", false},
        {"0177.0.0.1", false},
        {"2130706433", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamesLoopback(c.Host), c.Loopback) << c.Host;
}

TEST(LogText, EscapesControlsBackslashAndNonAscii) {
    struct Case {
        std::string Text, Logged;
    } cases[] = {
        {"/v1/registers", "/v1/registers"},
        {"a\nb\r", "a\\x0ab\\x0d"},
        {"\x1b[2J", "\\x1b[2J"},
        {"back\\slash", "back\\x5cslash"},
        {"caf\xc3\xa9", "caf\\xc3\\xa9"},
        {std::string("nul\0", 4), "nul\\x00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogText(c.Text), c.Logged);
}

} // namespace
} // namespace tillora
