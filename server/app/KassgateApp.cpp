#include "server/app/KassgateApp.h"

#include "server/app/CommandLine.h"
#include "server/app/HeadlessServer.h"
#include "server/app/KassgateDlg.h"
#include "server/app/PortCommands.h"
#include "server/app/SignalNotifier.h"
#include "server/serial/QtSerialPorts.h"
#include "sim/PtySimulator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

#include <csignal>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace kassgate {

int CKassgateApp::Run(int argc, char** argv) {
    CommandLine line;
    if (const auto exitCode = ParseCommandLine(argc, argv, line, std::cout, std::cerr))
        return *exitCode;
    if (line.listPorts || line.probe) {
        QCoreApplication app(argc, argv); // the serial port's notifiers need one
        return line.listPorts ? ListPorts(ecrserial::AvailableSerialPorts(), std::cout)
                              : ProbePorts(line.probePort, std::cout);
    }

    std::optional<ecrsim::PtySimulator> simulator;
    if (line.simulate) {
        ecrsim::Options options;
        options.empty = line.simEmpty;
        options.seed = line.simSeed;
        simulator.emplace(options);
        try {
            line.settings.serialPort = simulator->Start();
        } catch (const std::runtime_error& e) {
            std::cerr << "Cannot start the simulated ECR: " << e.what() << std::endl;
            return 1;
        }
    }

    if (line.headless) {
        QCoreApplication app(argc, argv);
        return RunHeadless(line.settings, std::cout, std::cerr);
    }

    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kassgate"),
                                                 QIcon(QStringLiteral(":/kassgate/kassgate.svg"))));
    QGuiApplication::setDesktopFileName(QStringLiteral("kassgate"));
    CKassgateDlg dialog(line.settings);
    // Ctrl+C in the terminal that started the dialog ends it as the close box does.
    SignalNotifier stopSignals({SIGINT, SIGTERM});
    QObject::connect(&stopSignals, &SignalNotifier::Raised, &dialog, &QDialog::reject);
    dialog.exec();
    return 0;
}

} // namespace kassgate
