#pragma once
// The HTTP side of the API: listens on an address, turns each request into an
// ApiRequest for the service and its answer into JSON, and logs one line per
// request (time, client, method, path, status, milliseconds; never a header,
// so never the token; what the client sent is escaped). Requests are served
// by a pool of threads, so that a request waiting for its register keeps no
// other from being answered. A request is refused (token, route, method)
// before its body is read; a refused request's body is never read, and its
// connection ends after the answer.
#include "tool/api/ApiService.h"
#include "tool/api/ConsoleFiles.h"
#include "tool/api/GuardedHttpServer.h"

#include <memory>
#include <mutex>
#include <ostream>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace tillora {

class ApiServer {
public:
    static constexpr std::size_t kThreads = 64;
    // The largest body taken (a page of 30,000 items as JSON is about 10 MB).
    static constexpr std::size_t kMaxBody = 64 * 1024 * 1024;

    ApiServer(ApiService& service, std::ostream& log, HttpLimits limits = {});
    ~ApiServer();

    // Binds the address; port 0 takes any free port. Returns the port, or
    // raises tillora::Error.
    int Bind(const std::string& address, int port);
    // Answers GET and HEAD of the console's paths with its files, before
    // and without the token (they hold nothing of the registers; everything
    // the console shows comes through the API with it). Before Run().
    void ServeConsole(const ConsoleFiles& files) { console_ = &files; }
    // Serves until Stop().
    void Run();
    // May be called from any thread, also before Run() (which then returns at once).
    void Stop();

private:
    void Log(const std::string& line);
    // Fills `response` with the refusal of a request the service will not
    // take (before its body is read); false when it takes it.
    bool Refused(const httplib::Request& http, httplib::Response& response);
    // Fills `response` with the console's file of the request; false when
    // it asks for none.
    bool ConsoleAnswer(const httplib::Request& http, httplib::Response& response) const;

    ApiService& service_;
    std::ostream& log_;
    std::mutex logMutex_;
    std::unique_ptr<GuardedHttpServer> http_;
    const ConsoleFiles* console_ = nullptr;
};

// Whether `address` is a loopback address (127.0.0.0/8, ::1, "localhost").
bool IsLoopback(const std::string& address);

// `text` for a line of the log: bytes outside printable ASCII, and the
// backslash, as \xNN, so that no request can forge or colour a line.
std::string LogText(const std::string& text);

} // namespace tillora
