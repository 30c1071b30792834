#pragma once
// cpp-httplib's server with what its own connection loop lacks: a deadline
// for the whole head of every request, and a cap on the connections of one
// client address. The library times out each read alone, so a client that
// sends a header line now and then keeps a thread of the pool for as long as
// it likes; and nothing stops one address from taking every thread.
//
// The library's accept loop and thread pool stay; each accepted connection
// comes here (the library's per-connection virtual). A connection over its
// address's cap is answered 503 at once. Otherwise the head of each request is
// read here within the deadline (408 when it is not complete by then, 431
// when it is too large), and only then handed with what followed it to the
// library's request processing, which reads the body, if any, after the
// routing has accepted the request.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace tillora {

struct HttpLimits {
    // The whole head of a request, from the connection's start (or, on a kept
    // connection, from the first byte of the request).
    std::chrono::milliseconds HeadDeadline{10'000};
    // A kept connection waits this long for its next request.
    std::chrono::milliseconds KeepAlive{5'000};
    // Each read or write of a body or an answer.
    std::chrono::milliseconds ReadWrite{30'000};
    std::size_t ConnectionsPerAddress = 16;
    std::size_t RequestsPerConnection = 100;
    std::size_t MaxHead = 64 * 1024;
};

// The connections open from each client address.
class AddressCounter {
public:
    explicit AddressCounter(std::size_t cap) : cap_(cap) {}
    // False when `address` has its cap of connections already.
    bool Enter(const std::string& address);
    void Leave(const std::string& address);

private:
    const std::size_t cap_;
    std::mutex mutex_;
    std::map<std::string, std::size_t> open_;
};

class GuardedHttpServer final : public httplib::Server {
public:
    // Told of a connection refused before any request was read (client, status).
    using RefusalLog = std::function<void(const std::string& client, int status)>;

    GuardedHttpServer(HttpLimits limits, RefusalLog log);

    // Stops listening; unlike the library's stop(), also before the listening
    // loop has started (it then ends at once). May be called from any thread.
    void Shut();

    // Set by the server's logger when the answer just written says
    // "Connection: close": the connection then ends after it.
    static void CloseAfterAnswer();

private:
    bool process_and_close_socket(socket_t sock) override;
    // Serves the requests of one admitted connection.
    void Serve(socket_t sock, const std::string& client);
    bool Stopping() const { return svr_sock_ == INVALID_SOCKET; }

    const HttpLimits limits_;
    RefusalLog log_;
    AddressCounter addresses_;
};

} // namespace tillora
