#include "tool/api/ApiAccess.h"

#include <cctype>
#include <string_view>

namespace tillora {

namespace {

// The credentials of "Bearer TOKEN": the scheme's name in any case (as HTTP
// has it), then one or more spaces. None for another scheme.
std::optional<std::string> BearerToken(const std::string& authorization) {
    constexpr std::string_view kScheme = "bearer";
    if (authorization.size() <= kScheme.size() || authorization[kScheme.size()] != ' ')
        return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(authorization[i])) != kScheme[i])
            return std::nullopt;
    const std::size_t start = authorization.find_first_not_of(' ', kScheme.size());
    return start == std::string::npos ? std::string() : authorization.substr(start);
}

// Compares without telling by its time how much of the token was right.
bool SameToken(const std::string& given, const std::string& token) {
    unsigned char difference = given.size() == token.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ token[i % token.size()]);
    return difference == 0;
}

} // namespace

std::optional<ApiResponse> BearerAccess::Check(const std::string& authorization) const {
    if (token_.empty())
        return std::nullopt;
    const std::optional<std::string> token = BearerToken(authorization);
    if (token && SameToken(*token, token_))
        return std::nullopt;
    ApiResponse refusal =
        ErrorResponse(401, "unauthorized", "A valid token is needed: Authorization: Bearer TOKEN.");
    refusal.Headers.emplace_back("WWW-Authenticate", "Bearer");
    return refusal;
}

} // namespace tillora
