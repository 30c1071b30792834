#pragma once
// A request to the HTTP API and its answer, as the API's routes see them:
// no sockets, no HTTP library. The server turns HTTP into these and back,
// so that everything behind it is tested without a network.
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tillora {

struct ApiRequest {
    std::string Method;         // "GET", "PUT", ...
    std::string Path;           // "/v1/registers/shop1/pages/items", without the query
    std::string Body;           // as received (UTF-8 JSON for PUT and PATCH)
    bool RespondAsync = false;  // Prefer: respond-async
    std::string IdempotencyKey; // Idempotency-Key, empty when none
    // The path's parameters, named as in the route's template ("name", "page").
    std::map<std::string, std::string> Params;

    const std::string& Param(const std::string& name) const;
};

struct ApiResponse {
    int Status = 200;
    QJsonObject Body;
    std::vector<std::pair<std::string, std::string>> Headers; // besides Content-Type

    std::string BodyText() const {
        return QJsonDocument(Body).toJson(QJsonDocument::Compact).toStdString();
    }
};

// {"error": {"message": ..., "code": ...}} with `status`; `extra` members are
// added to the error object (the rows a check refused).
ApiResponse ErrorResponse(int status, const std::string& code, const std::string& message,
                          const QJsonObject& extra = {});

} // namespace tillora
