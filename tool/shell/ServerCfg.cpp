/*
 * Carries the connection settings into and out of the dialog's edit texts: the port round-trips
 * through text, and a stored password appears only as a mask.
 */
#include "tool/shell/ServerCfg.h"

#include "tool/shell/IntegerText.h"

#include <limits>

namespace tillora {

std::uint16_t ParsePortText(std::string_view text) {
    const int port = IntFromText(text).value_or(kDefaultServerPort);
    // A non-number or 70000 gives 4999, not a wrapped value.
    if (port < 0 || port > std::numeric_limits<std::uint16_t>::max())
        return kDefaultServerPort;
    return static_cast<std::uint16_t>(port);
}

ConnectionEdits InitialConnectionEdits(const std::string& ip, std::uint16_t port,
                                       const std::string& password) {
    return {ip, std::to_string(port),
            password.empty() ? std::string() : std::string(kPasswordMask)};
}

void AcceptConnectionEdits(const ConnectionEdits& edits, bool passwordChanged, std::string& ip,
                           std::uint16_t& port, std::string& password) {
    ip = edits.IP;
    port = ParsePortText(edits.Port);
    // An untouched edit holds the mask, not the stored password.
    if (passwordChanged)
        password = edits.Password;
}

} // namespace tillora
