/*
 * Param looks a request parameter up and returns a shared empty string when it is absent.
 * ErrorResponse wraps ErrorJson's body, merging extra members into its "error" object.
 */
#include "tool/api/ApiMessage.h"

#include "tool/exchange/PageJson.h"

#include <QString>

namespace tillora {

const std::string& ApiRequest::Param(const std::string& name) const {
    // Being static, it outlives the call, so the returned reference stays valid. An absent
    // parameter looks the same as an empty one.
    static const std::string none;
    const auto found = Params.find(name);
    return found == Params.end() ? none : found->second;
}

ApiResponse ErrorResponse(int status, const std::string& code, const std::string& message,
                          const QJsonObject& extra) {
    QJsonObject body = ErrorJson(message, code);
    if (!extra.isEmpty()) {
        QJsonObject error = body.value("error").toObject();
        // Insert replaces an existing key, so an extra member with ErrorJson's key overrides that
        // value.
        for (auto member = extra.begin(); member != extra.end(); ++member)
            error.insert(member.key(), member.value());
        body.insert("error", error);
    }
    return {status, body, {}};
}

} // namespace tillora
