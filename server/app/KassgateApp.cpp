#include "server/app/KassgateApp.h"

#include "server/app/CommandLine.h"
#include "server/app/HeadlessServer.h"
#include "server/app/KassgateDlg.h"
#include "server/app/PortCommands.h"
#include "server/app/SignalNotifier.h"
#include "server/serial/QtSerialPorts.h"
#include "sim/PtySimulator.h"

#include "common/Translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kassgate {

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(kassgate::KassgateApp)
};

// The catalog of the program's translations (kassgate_bg.qm, ...).
constexpr QLatin1String kCatalog("kassgate");

} // namespace

int CKassgateApp::Run(int argc, char** argv) {
    // Everything but the dialog runs in this application: the command line's
    // texts need its translation, the serial port's notifiers its loop. The
    // dialog needs a QApplication instead, made once this one is gone.
    auto core = std::make_unique<QCoreApplication>(argc, argv);
    auto translation = std::make_unique<l10n::Translation>();
    translation->Install(kCatalog);
    CommandLine line;
    if (const auto exitCode = ParseCommandLine(argc, argv, line, std::cout, std::cerr))
        return *exitCode;
    if (line.listPorts || line.probe) {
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
            std::cerr << Texts::tr("Cannot start the simulated ECR: %1")
                             .arg(QString::fromLocal8Bit(e.what()))
                             .toStdString()
                      << std::endl;
            return 1;
        }
    }

    if (line.headless)
        return RunHeadless(line.settings, std::cout, std::cerr);

    translation.reset();
    core.reset();
    QApplication app(argc, argv);
    l10n::Translation dialogTranslation;
    dialogTranslation.Install(kCatalog);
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
