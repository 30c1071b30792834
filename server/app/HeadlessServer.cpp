#include "server/app/HeadlessServer.h"

#include "server/app/ServerRunner.h"
#include "server/app/SignalNotifier.h"
#include "server/serial/ComPort.h"

#include <QCoreApplication>

#include <csignal>
#include <ostream>

namespace kassgate {

int RunHeadless(const ServerSettings& settings, std::ostream& out, std::ostream& err) {
    // Set up before the start, so that a signal that comes meanwhile waits for the loop.
    SignalNotifier stopSignals({SIGINT, SIGTERM});
    QObject::connect(&stopSignals, &SignalNotifier::Raised, QCoreApplication::instance(),
                     &QCoreApplication::quit);

    ServerRunner runner;
    runner.SetMessageHandler(
        [&err](const QString& message) { err << message.toStdString() << std::endl; });
    if (!runner.Start(settings))
        return 1;

    // In English whatever the language: scripts and services wait for this line.
    out << "Kassgate listening on "
        << EndpointText(settings.listen, runner.ServerPort()).toStdString() << ", ECR on "
        << ecrserial::SerialDeviceName(settings.serialPort) << " at " << settings.baud << " baud"
        << std::endl;
    QCoreApplication::exec();
    runner.Stop();
    return 0;
}

} // namespace kassgate
