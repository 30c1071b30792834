#pragma once
// Who may use the API: the bearer token every request must carry when the
// server has one, checked from the request's head.
#include "tool/api/ApiMessage.h"

#include <optional>
#include <string>

namespace tillora {

class BearerAccess {
public:
    // An empty token asks for none.
    explicit BearerAccess(std::string token) : token_(std::move(token)) {}
    // The refusal (401 with WWW-Authenticate) of a request whose
    // Authorization header lacks the token; none when it may go on.
    std::optional<ApiResponse> Check(const std::string& authorization) const;

    bool AsksForToken() const { return !token_.empty(); }

private:
    std::string token_;
};

// Whether a request's Host header names this machine by a loopback name:
// localhost, an address of 127.0.0.0/8 or [::1], with or without a port (an
// empty header too: only a program sends none). A server that asks no token
// answers only these, so that a web page of another site that has its own
// name resolve to 127.0.0.1 (DNS rebinding) reaches nothing.
bool NamesLoopback(const std::string& host);

} // namespace tillora
