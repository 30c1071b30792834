/*
 * Adapts the cpp-httplib server to ApiService: every path of every method goes to a catch-all
 * handler, which turns the library's request into an ApiRequest, has the service answer it and
 * copies the answer back as JSON. The checks that need no body run first, in the pre-routing and
 * 100-continue hooks, so a refused request is answered from its head alone. Only an admitted PUT,
 * PATCH, DELETE or POST has its body read, through ReadBody. The logger hook then writes one line
 * per request, timed from a per-thread start mark, under a mutex that all pool threads share.
 */
#include "tool/api/ApiServer.h"

#include "tool/api/ApiAccess.h"
#include "tool/data/Error.h"

#include <QDateTime>
#include <QHostAddress>
#include <fmt/format.h>
#include <httplib.h>

#include <chrono>
#include <optional>

namespace tillora {

namespace {

// Set in the pre-routing or 100-continue hook when a request's head is taken, and read by the
// logger to give the milliseconds. It is kept per thread because the pool serves many requests at
// once.
thread_local std::chrono::steady_clock::time_point requestStart;

std::string Now() {
    return QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
}

// Whether a body follows the head: Content-Length above 0, or chunked.
bool HasBody(const httplib::Request& http) {
    // "chunked" anywhere in Transfer-Encoding counts as a body. A Content-Length of "000" holds
    // only zeros and so counts as no body, while "10" counts as one.
    if (http.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos)
        return true;
    const std::string length = http.get_header_value("Content-Length");
    return !length.empty() && length.find_first_not_of('0') != std::string::npos;
}

void Fill(httplib::Response& response, const ApiResponse& answer) {
    response.status = answer.Status;
    for (const auto& [name, value] : answer.Headers)
        response.set_header(name, value);
    // A 204 carries no content in HTTP, so its Body is not sent even when it is set.
    if (answer.Status != 204)
        response.set_content(answer.BodyText(), "application/json");
}

ApiRequest RequestOf(const httplib::Request& http, std::string body) {
    ApiRequest request;
    request.Method = http.method;
    request.Path = http.path;
    request.Body = std::move(body);
    // Any Prefer value that holds respond-async asks for the background, such as "respond-async,
    // wait=10". A missing header reads as "" and so as false.
    const std::string prefer = http.get_header_value("Prefer");
    request.RespondAsync = prefer.find("respond-async") != std::string::npos;
    // A missing header reads as "", which the service treats as no key.
    request.IdempotencyKey = http.get_header_value("Idempotency-Key");
    return request;
}

// A request's body, read only when the request says it has one: without
// Content-Length or chunked Transfer-Encoding it has none (HTTP/1.1), while the
// library would wait for one until the client gives up. The library bounds a
// body of known length, not a chunked one: both stop here at `max` bytes.
// Returns the status of a failure, 0 when the body was read.
int ReadBody(const httplib::Request& http, const httplib::ContentReader& reader, std::size_t max,
             std::string& body) {
    const bool chunked =
        http.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
    // A request with neither header is given an empty body at once, and the reader is never
    // called.
    if (!http.has_header("Content-Length") && !chunked)
        return 0;
    bool tooLarge = false;
    // The receiver returns false to stop the read, and a piece that would push the body past `max`
    // is dropped whole. With a 64 MiB limit, a 63 MiB body followed by a 2 MiB piece stops at 63
    // MiB and answers 413, so `body` never exceeds `max`.
    const bool read = reader([&](const char* data, std::size_t length) {
        tooLarge = body.size() + length > max;
        if (!tooLarge)
            body.append(data, length);
        return !tooLarge;
    });
    if (tooLarge)
        return 413;
    // If the reader fails for any other cause, the answer is 400.
    return read ? 0 : 400;
}

} // namespace

bool IsLoopback(const std::string& address) {
    if (address == "localhost")
        return true;
    const QHostAddress host(QString::fromStdString(address));
    // Anything that does not parse as an address, such as a host name other than "localhost",
    // gives a null QHostAddress and so is not loopback.
    return !host.isNull() && host.isLoopback();
}

std::string LogText(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte of a multibyte UTF-8 character is escaped on its own. A line feed becomes
        // \x0a, and a backslash becomes \x5c, so a literal "\x0a" sent in a path cannot pass for
        // an escaped newline.
        if (byte < 0x20 || byte >= 0x7F || c == '\\')
            escaped += fmt::format("\\x{:02x}", byte);
        else
            escaped += c;
    }
    return escaped;
}

ApiServer::ApiServer(ApiService& service, std::ostream& log, HttpLimits limits)
    : service_(service), log_(log),
      http_(std::make_unique<GuardedHttpServer>(
          limits, [this](const std::string& client, int status) {
              // GuardedHttpServer reports its own refusals through this callback with only the
              // client and the status, so the method and path are logged as "-" and the time as 0
              // ms.
              Log(fmt::format("{} {} - - {} 0 ms", Now(), LogText(client), status));
          })) {
    // A request waiting in Enqueue for its job holds one of the kThreads threads, so 64 requests
    // waiting at once would fill the whole pool.
    http_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    // This is the library's own bound on a body of known length; ReadBody applies the same
    // kMaxBody to chunked bodies.
    http_->set_payload_max_length(kMaxBody);
    http_->set_tcp_nodelay(true);
    const auto answer = [this](const httplib::Request& http, std::string body,
                               httplib::Response& response) {
        // The Authorization header is passed beside the request, not inside it, so an ApiRequest
        // never holds the token.
        Fill(response, service_.Handle(RequestOf(http, std::move(body)),
                                       http.get_header_value("Authorization")));
    };
    const auto withBody = [answer](const httplib::Request& http, httplib::Response& response,
                                   const httplib::ContentReader& reader) {
        std::string body;
        // ReadBody returns 0 when the body was read and otherwise the status to answer; in that
        // case the service is never called.
        if (const int failed = ReadBody(http, reader, kMaxBody, body)) {
            // The library's own 413 stands. What is left of the body is no
            // request: the connection ends after the answer.
            if (failed == 413 || response.status < 400)
                response.status = failed;
            response.set_header("Connection", "close");
            return;
        }
        answer(http, std::move(body), response);
    };
    const std::string any = "/.*";
    // A GET has no body to read: Refused has already turned away any GET that announced one, so an
    // empty body is passed.
    http_->Get(any, [answer](const httplib::Request& http, httplib::Response& response) {
        answer(http, {}, response);
    });
    http_->Put(any, withBody);
    http_->Patch(any, withBody);
    http_->Delete(any, withBody);
    http_->Post(any, withBody);
    // Before the routing, so before the library or a handler reads a body.
    http_->set_pre_routing_handler(
        [this](const httplib::Request& http, httplib::Response& response) {
            // Console files are looked up first, so they are answered without the token; only
            // after that does Refused apply the service's checks. Returning Handled stops the
            // library from routing, so no handler reads the body.
            requestStart = std::chrono::steady_clock::now();
            return ConsoleAnswer(http, response) || Refused(http, response)
                       ? httplib::Server::HandlerResponse::Handled
                       : httplib::Server::HandlerResponse::Unhandled;
        });
    // A client that waits for "100 Continue" before its body gets the refusal instead.
    http_->set_expect_100_continue_handler(
        [this](const httplib::Request& http, httplib::Response& response) {
            requestStart = std::chrono::steady_clock::now();
            // Returning the refusal's status instead of 100 tells the client not to send its body.
            // The response already holds the refusal that Refused filled in.
            return Refused(http, response) ? response.status : 100;
        });
    // What the library refuses itself (a body too large, a method unknown).
    http_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // Only a response with an empty body is filled, so an answer that already carries JSON
        // keeps it.
        if (response.body.empty())
            response.set_content(
                ErrorResponse(response.status, "bad_request",
                              fmt::format("The request was refused ({}).", response.status))
                    .BodyText(),
                "application/json");
    });
    http_->set_logger([this](const httplib::Request& http, const httplib::Response& response) {
        // A response marked Connection: close, whether for a refused or an unread body, is
        // reported through GuardedHttpServer::CloseAfterAnswer before the line is written.
        if (response.get_header_value("Connection") == "close")
            GuardedHttpServer::CloseAfterAnswer();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - requestStart)
                            .count();
        // The method and path come from the client, so they are escaped just like the address.
        Log(fmt::format("{} {} {} {} {} {} ms", Now(), LogText(http.remote_addr),
                        LogText(http.method), LogText(http.path), response.status, ms));
    });
}

bool ApiServer::Refused(const httplib::Request& http, httplib::Response& response) {
    std::optional<ApiResponse> refusal =
        service_.Admit(http.method, http.path, http.get_header_value("Authorization"));
    // The token is checked before the Host, so a token refusal from Admit is answered even when
    // the Host is loopback. The Host rule applies only when AsksForToken() is false, and then a
    // Host that is not loopback gets 403.
    if (!refusal && !service_.AsksForToken() && !NamesLoopback(http.get_header_value("Host")))
        refusal = ErrorResponse(403, "forbidden_host",
                                "Without a token the server answers only requests addressed "
                                "to this machine as localhost, 127.0.0.1 or [::1].");
    const bool body = HasBody(http);
    // A GET that announces a body is refused rather than read; a HEAD with a body passes this
    // check.
    if (!refusal && body && http.method == "GET")
        refusal = ErrorResponse(400, "bad_request", "A GET takes no body.");
    if (!refusal)
        return false;
    Fill(response, *refusal);
    // The announced body stays unread on the connection, where it would be taken as the next
    // request's head, so the connection ends after this answer.
    if (body)
        response.set_header("Connection", "close");
    return true;
}

bool ApiServer::ConsoleAnswer(const httplib::Request& http, httplib::Response& response) const {
    // Without ServeConsole, or for any method other than GET and HEAD, the request goes on to the
    // API checks.
    if (console_ == nullptr || (http.method != "GET" && http.method != "HEAD"))
        return false;
    const ConsoleFile* file = console_->Find(http.path);
    if (file == nullptr)
        return false;
    response.status = 200;
    for (const auto& [name, value] : ConsoleFiles::SecurityHeaders())
        response.set_header(name, value);
    response.set_content(file->Body, file->ContentType);
    // A body sent with it is never read: the connection ends after the answer.
    if (HasBody(http))
        response.set_header("Connection", "close");
    return true;
}

ApiServer::~ApiServer() = default;

int ApiServer::Bind(const std::string& address, int port) {
    // bind_to_any_port returns the port it took, or -1. bind_to_port reports only success, so in
    // that case the asked port is returned.
    const int bound = port == 0 ? http_->bind_to_any_port(address)
                                : (http_->bind_to_port(address, port) ? port : -1);
    if (bound <= 0)
        throw Error(fmt::format("Cannot listen on {}:{}: {}", address, port,
                                port == 0 ? "no free port" : "the address is taken or not ours"));
    return bound;
}

void ApiServer::Run() {
    // Blocks the calling thread, serving on what Bind bound, until the server is shut.
    http_->listen_after_bind();
}

void ApiServer::Stop() {
    http_->Shut();
}

void ApiServer::Log(const std::string& line) {
    // Pool threads and the guarded server's callback may log at the same moment. The lock keeps
    // each line whole, and endl flushes every line as it is written.
    std::lock_guard lock(logMutex_);
    log_ << line << std::endl;
}

} // namespace tillora
