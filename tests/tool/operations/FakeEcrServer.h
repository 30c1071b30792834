#pragma once
// A small ECR server for operation tests: it speaks the packet protocol on a
// loopback port and answers from tables held in memory. Tests reach it only
// through Host() and Port(), like any server.
#include "tests/tool/link/LoopbackServer.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tillora::testing {

struct Request {
    int Cmd = 0;
    std::string Text;
    friend bool operator==(const Request&, const Request&) = default;
};

class FakeEcrServer {
public:
    FakeEcrServer();
    FakeEcrServer(const FakeEcrServer&) = delete;
    FakeEcrServer& operator=(const FakeEcrServer&) = delete;
    ~FakeEcrServer();

    std::string Host() const { return "127.0.0.1"; }
    std::uint16_t Port() const { return listener_.Port(); }

    // Row `row` of `table` with the fields that follow the row number ("A;B;").
    void SetRow(int table, std::int64_t row, const std::string& fields);
    std::map<std::int64_t, std::string> Table(int table) const;
    // An item report entry: quantity and amount as the ECR writes them.
    void SetSale(std::int64_t item, const std::string& qty, const std::string& amount);
    // The answer to one exact request, in place of the table's: to its first
    // `times` arrivals, or to every one.
    static constexpr int kEveryTime = -1;
    void Script(int cmd, const std::string& text, int result, const std::string& answer,
                int times = kEveryTime);
    // Every request of `cmd` gets this RESULT and answer text.
    void Fail(int cmd, int result, const std::string& answer = "E");
    // The request is read and never answered; WaitUntilStalled returns once it came.
    void Stall(int cmd, const std::string& text);
    void WaitUntilStalled();
    // Called on the server's thread with each request before it is answered.
    void OnRequest(std::function<void(const Request&)> observer);

    std::vector<Request> Requests() const;
    // The ECR number of each request, in the same order.
    std::vector<int> EcrNumbers() const;
    int Connections() const;

private:
    void Serve(PeerConnection& peer);
    std::pair<int, std::string> AnswerLocked(const Request& request);

    LoopbackListener listener_;
    mutable std::mutex mutex_;
    std::condition_variable stalled_;
    bool stallSeen_ = false;
    std::map<int, std::map<std::int64_t, std::string>> tables_;
    std::map<std::int64_t, std::pair<std::string, std::string>> sales_;
    struct ScriptedAnswer {
        int Result = 0;
        std::string Text;
        int Times = kEveryTime;
    };
    std::map<std::pair<int, std::string>, ScriptedAnswer> scripts_;
    std::map<int, std::pair<int, std::string>> failures_;
    std::optional<Request> stall_;
    std::function<void(const Request&)> observer_;
    std::vector<Request> requests_;
    std::vector<int> ecrNumbers_;
    int connections_ = 0;
    std::thread thread_;
};

} // namespace tillora::testing
