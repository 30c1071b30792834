#pragma once
// The main window's connection settings as an operation reads them: when it
// opens the link and again when it closes it.
#include <string>

namespace tillora {

class ConnectionSettings {
public:
    virtual ~ConnectionSettings() = default;
    virtual std::string ServerIP() const = 0;
    virtual int ServerPort() const = 0;
    virtual std::string ServerPassword() const = 0; // UTF-8
    virtual int EcrLogNo() const = 0;
    // Seconds the link waits for the server at most, in any one wait.
    virtual int LinkTimeout() const = 0;
};

// Reads the four settings from any object with those members, such as the
// shell's settings, by reference: later changes to it are seen.
template <class Source> class ConnectionSettingsOf final : public ConnectionSettings {
public:
    explicit ConnectionSettingsOf(const Source& source) : source_(source) {}
    std::string ServerIP() const override { return source_.ServerIP; }
    int ServerPort() const override { return source_.ServerPort; }
    std::string ServerPassword() const override { return source_.ServerPassword; }
    int EcrLogNo() const override { return source_.EcrLogNo; }
    int LinkTimeout() const override { return source_.LinkTimeout; }

private:
    const Source& source_;
};

// Plain values, for hosts without a settings file.
struct ConnectionValues {
    std::string ServerIP = "127.0.0.1";
    int ServerPort = 4999;
    std::string ServerPassword;
    int EcrLogNo = 1;
    int LinkTimeout = 15;
};

} // namespace tillora
