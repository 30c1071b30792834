/*
 * Backs the command-line port commands: listing the machine's serial ports and probing them for a
 * register. SerialPortDevices reduces the available ports to their device names, and ProbePorts
 * uses that list when no port is given. ProbePorts runs ProbePort on each device over the rate
 * list and prints one verdict per device, translated in the PortCommands context through Texts.
 */
#include "server/app/PortCommands.h"

#include "server/app/BaudRates.h"
#include "server/app/ServerSettings.h"
#include "server/serial/ComPort.h"
#include "server/serial/QtSerialPorts.h"

#include <algorithm>
#include <ostream>

namespace kassgate {

namespace {

// Gives tr() the PortCommands translation context, so kNoSerialPorts and the verdicts share one
// catalogue.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(kassgate::PortCommands)
};

// The usual rate first: most registers keep it.
std::vector<std::uint32_t> ProbeRates() {
    std::vector<std::uint32_t> rates{kDefaultBaud};
    for (const std::uint32_t rate : kBaudRates) {
        if (rate != kDefaultBaud)
            rates.push_back(rate);
    }
    return rates;
}

} // namespace

std::vector<std::string> SerialPortDevices() {
    std::vector<std::string> devices;
    for (const ecrserial::SerialPortEntry& port : ecrserial::AvailableSerialPorts())
        devices.push_back(port.device);
    return devices;
}

int ListPorts(const std::vector<ecrserial::SerialPortEntry>& ports, std::ostream& out) {
    // An empty list still prints a line and returns 0: having no ports is not an error here.
    if (ports.empty())
        out << Texts::tr(kNoSerialPorts).toStdString() << '\n';
    for (const ecrserial::SerialPortEntry& port : ports)
        out << ecrserial::PortLine(port) << '\n';
    out.flush();
    return 0;
}

int ProbePorts(const std::optional<std::string>& port, std::ostream& out) {
    std::vector<std::string> devices;
    // A given port goes through SerialDeviceName, so a number and a path both become a device.
    if (port)
        devices.push_back(ecrserial::SerialDeviceName(*port));
    else
        devices = SerialPortDevices();
    if (devices.empty()) {
        out << Texts::tr(kNoSerialPorts).toStdString() << std::endl;
        return 1;
    }
    const std::vector<std::uint32_t> rates = ProbeRates();
    // The rate list is not sorted because the default rate comes first, so the bounds for the "no
    // answer" text are searched for.
    const auto [lowest, highest] = std::minmax_element(rates.begin(), rates.end());
    bool found = false;
    for (const std::string& device : devices) {
        const ecrserial::ProbeResult result = ecrserial::ProbePort(
            ecrserial::QtDeviceFactory(), device, rates, ecrserial::SteadyClock::Instance());
        QString verdict;
        if (result.baud)
            verdict = Texts::tr("a register answers at %1 baud").arg(*result.baud);
        else if (result.opened)
            verdict = Texts::tr("no register answers at %1 to %2 baud").arg(*lowest).arg(*highest);
        else
            verdict = Texts::tr("cannot be opened (missing, or in use by another program)");
        out << device << ": " << verdict.toStdString() << std::endl;
        // Once any device answers, found stays true and the result is 0.
        found = found || result.baud.has_value();
    }
    return found ? 0 : 1;
}

} // namespace kassgate
