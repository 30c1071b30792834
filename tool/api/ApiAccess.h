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

private:
    std::string token_;
};

} // namespace tillora
