#pragma once
// What the server connection dialog shows and what it takes from its edits.
#include <cstdint>
#include <string>
#include <string_view>

namespace tillora {

inline constexpr std::string_view kConCfgCaption = "Configure Connection";
inline constexpr std::string_view kServerIPLabel = "Server IP Address:";
inline constexpr std::string_view kServerPortLabel = "Server IP Port:";
inline constexpr std::string_view kPasswordLabel = "Password:";
// Shown instead of a stored password, which is never displayed.
inline constexpr std::string_view kPasswordMask = "********";

inline constexpr std::uint16_t kDefaultServerPort = 4999;

// A typed port: 4999 when the text is not a number of 0..65535.
std::uint16_t ParsePortText(std::string_view text);

// The texts of the dialog's edits eIP, ePort and ePW.
struct ConnectionEdits {
    std::string IP;
    std::string Port;
    std::string Password;
};

// The edits the dialog opens with.
ConnectionEdits InitialConnectionEdits(const std::string& ip, std::uint16_t port,
                                       const std::string& password);

// The dialog ended with OK: take the address as typed, the port as read, and
// the password only when its edit was changed.
void AcceptConnectionEdits(const ConnectionEdits& edits, bool passwordChanged, std::string& ip,
                           std::uint16_t& port, std::string& password);

} // namespace tillora
