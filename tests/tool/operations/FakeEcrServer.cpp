#include "tests/tool/operations/FakeEcrServer.h"

#include <charconv>

namespace tillora::testing {

namespace {

// The n-th ";"-terminated field (from 0), or empty.
std::string Field(const std::string& text, int n) {
    // Only ';'-terminated fields count. Field("6;2;", 1) is "2", but Field("6;2", 1) is empty
    // because the last field has no terminator, and so is any n past the last field.
    std::size_t start = 0;
    for (int i = 0;; ++i) {
        const std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            return {};
        if (i == n)
            return text.substr(start, end - start);
        start = end + 1;
    }
}

// If from_chars finds no leading digits, or the value does not fit, value keeps its 0. So "x" and
// "" both give 0, and "12a" gives 12.
std::int64_t Number(const std::string& text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The text after the first `n` fields.
std::string After(const std::string& text, int n) {
    // Steps past n semicolons. For After("6;4;DEF;", 2) it finds ';' at 1 and 3, starts at 4 and
    // gives "DEF;". With fewer than n semicolons it gives an empty string.
    std::size_t start = 0;
    for (int i = 0; i < n && start != std::string::npos; ++i) {
        start = text.find(';', start);
        if (start != std::string::npos)
            ++start;
    }
    return start == std::string::npos ? std::string() : text.substr(start);
}

} // namespace

// thread_ is the last member, so the listener, mutex and maps exist before the thread starts.
// Accept is not called again until Serve returns, so a second client waits for the first.
FakeEcrServer::FakeEcrServer()
    : thread_([this] {
          while (auto peer = listener_.Accept()) {
              {
                  std::lock_guard lock(mutex_);
                  ++connections_;
              }
              Serve(*peer);
          }
      }) {}

// The listener is stopped before the join, because the thread only leaves its loop when Accept
// yields no peer.
FakeEcrServer::~FakeEcrServer() {
    listener_.Stop();
    thread_.join();
}

void FakeEcrServer::Serve(PeerConnection& peer) {
    // A PeerClosed from reading, waiting or sending ends this connection's serving quietly.
    try {
        for (;;) {
            const std::string packet = peer.ReadPacket();
            const Request request{CmdOf(packet), TextOf(packet)};
            // The request is recorded before it is stalled or answered. The observer is copied
            // under the lock and called after the lock is released: mutex_ is not recursive, so an
            // observer that calls Requests() would otherwise deadlock.
            std::function<void(const Request&)> observer;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
                ecrNumbers_.push_back(EcrNoOf(packet));
                observer = observer_;
            }
            if (observer)
                observer(request);
            std::unique_lock lock(mutex_);
            // A matching request is never answered. The thread wakes WaitUntilStalled and stays in
            // WaitForClose until the client drops the link. stall_ is not cleared, so every later
            // identical request stalls too.
            if (stall_ && *stall_ == request) {
                stallSeen_ = true;
                lock.unlock();
                stalled_.notify_all();
                peer.WaitForClose();
                return;
            }
            const auto [result, text] = AnswerLocked(request);
            lock.unlock();
            // RESULT goes out as one byte.
            peer.Send(AnswerTo(packet, static_cast<std::uint8_t>(result), text));
        }
    } catch (const PeerClosed&) {
    }
}

// Must run with mutex_ held. A scripted answer for the exact command and text wins, then a Fail
// for the command, then the built-in switch.
std::pair<int, std::string> FakeEcrServer::AnswerLocked(const Request& request) {
    if (auto it = scripts_.find({request.Cmd, request.Text}); it != scripts_.end()) {
        ScriptedAnswer& scripted = it->second;
        const std::pair<int, std::string> answer{scripted.Result, scripted.Text};
        // With Times 2, the first arrival leaves 1 and the second reaches 0 and erases the entry,
        // so the third arrival falls through to the table. kEveryTime is never counted down.
        if (scripted.Times != kEveryTime && --scripted.Times == 0)
            scripts_.erase(it);
        return answer;
    }
    if (auto it = failures_.find(request.Cmd); it != failures_.end())
        return it->second;
    const std::string& text = request.Text;
    switch (request.Cmd) {
    case 1:
        return {0, "SRVQX700P"};
    case 9: {
        // operator[] creates an empty table for an unknown number. lower_bound gives the first row
        // at or after the one asked, so asking row 1 of a table holding rows 5 and 6 answers row
        // 5.
        const auto& table = tables_[static_cast<int>(Number(Field(text, 0)))];
        const auto row = table.lower_bound(Number(Field(text, 1)));
        if (row == table.end())
            return {0, "D"};
        return {0, "0;" + std::to_string(row->first) + ";" + row->second};
    }
    case 6:
        // "6;4;DEF;" stores "DEF;" as row 4 of table 6.
        tables_[static_cast<int>(Number(Field(text, 0)))][Number(Field(text, 1))] = After(text, 2);
        return {0, ""};
    case 10:
        // Only table 0 is touched, whatever field 0 says.
        tables_[0].erase(Number(Field(text, 1)));
        return {0, ""};
    case 13:
        tables_[0].clear();
        return {0, ""};
    case 8: {
        // Answers the first item at or after the one asked. Fields 2 to 9 are empty and quantity
        // and amount are fields 10 and 11, as in "0;1;;;;;;;;;2;3.5;".
        const auto sale = sales_.lower_bound(Number(Field(text, 1)));
        if (sale == sales_.end())
            return {0, "D"};
        return {0, "0;" + std::to_string(sale->first) + ";;;;;;;;;" + sale->second.first + ";" +
                       sale->second.second + ";"};
    }
    // Other commands, COP_DISC and 12 among them, get RESULT 0 with no text.
    default:
        return {0, ""};
    }
}

void FakeEcrServer::SetRow(int table, std::int64_t row, const std::string& fields) {
    std::lock_guard lock(mutex_);
    tables_[table][row] = fields;
}

std::map<std::int64_t, std::string> FakeEcrServer::Table(int table) const {
    std::lock_guard lock(mutex_);
    const auto it = tables_.find(table);
    return it == tables_.end() ? std::map<std::int64_t, std::string>() : it->second;
}

void FakeEcrServer::SetSale(std::int64_t item, const std::string& qty, const std::string& amount) {
    std::lock_guard lock(mutex_);
    sales_[item] = {qty, amount};
}

void FakeEcrServer::Script(int cmd, const std::string& text, int result, const std::string& answer,
                           int times) {
    std::lock_guard lock(mutex_);
    scripts_[{cmd, text}] = {result, answer, times};
}

void FakeEcrServer::Fail(int cmd, int result, const std::string& answer) {
    std::lock_guard lock(mutex_);
    failures_[cmd] = {result, answer};
}

void FakeEcrServer::Stall(int cmd, const std::string& text) {
    std::lock_guard lock(mutex_);
    stall_ = Request{cmd, text};
}

void FakeEcrServer::WaitUntilStalled() {
    std::unique_lock lock(mutex_);
    stalled_.wait(lock, [this] { return stallSeen_; });
}

void FakeEcrServer::OnRequest(std::function<void(const Request&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::vector<Request> FakeEcrServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<int> FakeEcrServer::EcrNumbers() const {
    std::lock_guard lock(mutex_);
    return ecrNumbers_;
}

int FakeEcrServer::Connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

} // namespace tillora::testing
