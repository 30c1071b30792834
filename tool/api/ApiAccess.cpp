#include "tool/api/ApiAccess.h"

#include <algorithm>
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

// The host of a Host header: without its port, an IPv6 address without
// its brackets; lower case.
std::string HostName(const std::string& header) {
    std::string host = header;
    if (host.starts_with('[')) {
        const std::size_t end = host.find(']');
        if (end == std::string::npos || (end + 1 < host.size() && host[end + 1] != ':'))
            return {};
        host = host.substr(1, end - 1);
    } else if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
        host.resize(colon);
    }
    for (char& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

// 127.0.0.0/8 written as four decimal numbers of 0..255.
bool IsLoopbackQuad(const std::string& host) {
    int parts = 0;
    std::size_t at = 0;
    while (at <= host.size()) {
        const std::size_t dot = std::min(host.find('.', at), host.size());
        const std::string_view part(host.data() + at, dot - at);
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
            std::stoi(std::string(part)) > 255 || (parts == 0 && part != "127"))
            return false;
        ++parts;
        at = dot + 1;
    }
    return parts == 4;
}

} // namespace

bool NamesLoopback(const std::string& host) {
    if (host.empty())
        return true;
    const std::string name = HostName(host);
    return name == "localhost" || name == "localhost." || name == "::1" || IsLoopbackQuad(name);
}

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
