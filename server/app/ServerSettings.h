#pragma once
// What one start of the server needs, and the checks of the texts a user gives for it.
#include "server/dispatch/AllowList.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace kassgate {

inline constexpr quint16 kDefaultTcpPort = 4999;
inline constexpr const char* kDefaultSerialPort = "1";
inline constexpr std::uint32_t kDefaultBaud = 38400;

// The refusals of the checks below, shared by the dialog and the command line;
// SettingsTexts::tr() gives them in the user's language.
struct SettingsTexts {
    Q_DECLARE_TR_FUNCTIONS(kassgate::ServerSettings)
};
inline constexpr const char* kEnterPositiveInteger =
    QT_TRANSLATE_NOOP("kassgate::ServerSettings", "Enter a positive integer.");
inline constexpr const char* kEnterTcpPort =
    QT_TRANSLATE_NOOP("kassgate::ServerSettings", "Enter a TCP port number from 1 to 65535.");
inline constexpr const char* kPasswordNotCp1251 = QT_TRANSLATE_NOOP(
    "kassgate::ServerSettings", "The password holds a character that Windows-1251 cannot hold.");

struct ServerSettings {
    quint16 tcpPort = kDefaultTcpPort;
    // A port number (the N-th serial port) or a device path.
    std::string serialPort = kDefaultSerialPort;
    std::uint32_t baud = kDefaultBaud;
    QHostAddress listen = QHostAddress(QHostAddress::Any);
    AllowList allow; // empty: every address
    // Windows-1251 bytes, as the tool sends its password; empty: none asked.
    std::string password;
    QString logPath;      // empty: no log file; "-": standard error
    bool verbose = false; // the log shows the bytes of each frame
};

// An unsigned decimal number that fits 32 bits; surrounding blanks are allowed.
std::optional<std::uint32_t> ParseUnsigned(const QString& text);
// A TCP port: an unsigned number from 1 to 65535.
std::optional<quint16> ParseTcpPort(const QString& text);
// A serial port: an unsigned number or an absolute device path; blanks around a
// number are dropped.
std::optional<std::string> ParseSerialPort(const QString& text);

// The password as the tool sends it: Windows-1251 bytes of the text. Nothing
// when the text holds a character that code page cannot hold.
std::optional<std::string> ParsePassword(const QString& text);

// "127.0.0.1:4999", "[::1]:4999", "*:4999" for all local addresses.
QString EndpointText(const QHostAddress& address, quint16 port);

} // namespace kassgate
