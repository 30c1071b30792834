#pragma once
// Starting and stopping the server: the one place both the dialog and the
// headless program go through. Start listens for the tool, then opens the ECR's
// serial port; Stop closes the client, the listener and the port.
#include "server/app/ServerLog.h"
#include "server/app/ServerSettings.h"
#include "server/dispatch/RelayServer.h"
#include "server/serial/ComPort.h"

#include <QCoreApplication>
#include <QString>
#include <functional>

namespace kassgate {

// The failures of Start, as the source texts of their translations.
inline constexpr const char* kListenFailed = QT_TRANSLATE_NOOP(
    "kassgate::ServerRunner", "Unable to Listen on Tillora port,please try another port");
inline constexpr const char* kSerialOpenFailed =
    QT_TRANSLATE_NOOP("kassgate::ServerRunner", "Серийния порт не може да бъде отворен");

class ServerRunner {
    Q_DECLARE_TR_FUNCTIONS(kassgate::ServerRunner)

public:
    using MessageHandler = std::function<void(const QString&)>;

    ServerRunner();
    ~ServerRunner();
    ServerRunner(const ServerRunner&) = delete;
    ServerRunner& operator=(const ServerRunner&) = delete;

    // Receives every failure text: those of Start and those of the client connection.
    void SetMessageHandler(MessageHandler handler);
    // The log of the line: the dialog adds its pane here.
    ServerLog& Log() { return log_; }

    // Stops a running server first. On failure reports the text, leaves nothing
    // open and returns false.
    bool Start(const ServerSettings& settings);
    void Stop();

    bool IsRunning() const;
    // The TCP port listened on while running, else 0.
    quint16 ServerPort() const;

private:
    void Report(const QString& message) const;
    void OnLineEvent(ecrserial::LineEvent event, std::string_view bytes);

    MessageHandler message_;
    ServerLog log_;
    bool verbose_ = false;
    ecrserial::ComPort port_; // outlives relay_, whose transaction uses it
    RelayServer relay_;
};

} // namespace kassgate
