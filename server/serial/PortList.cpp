/*
 * Formats port entries as tab-separated lines and probes a device for a rate at which a register
 * answers. For each rate, ProbePort opens a fresh device through the factory and wraps it in a
 * ComPort for one EcrTransaction. Both are dropped before the next rate is tried.
 */
#include "server/serial/PortList.h"

#include "server/serial/ComPort.h"
#include "server/serial/EcrTransaction.h"

#include <cstdio>

namespace ecrserial {

const std::string kProbeRequest = "\xFF\x89"
                                  "6;1;";

namespace {

std::string OrDash(const std::string& text) {
    return text.empty() ? "-" : text;
}

} // namespace

std::string PortLine(const SerialPortEntry& port) {
    std::string ids = "-";
    // Ids are printed only as a pair: a device with only one of them known shows "-".
    if (port.vendorId && port.productId) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04x:%04x", *port.vendorId, *port.productId);
        ids = buffer;
    }
    return port.device + '\t' + OrDash(port.description) + '\t' + OrDash(port.manufacturer) + '\t' +
           ids;
}

ProbeResult ProbePort(const DeviceFactory& open, const std::string& device,
                      const std::vector<std::uint32_t>& rates, const Clock& clock) {
    ProbeResult result;
    for (const std::uint32_t baud : rates) {
        std::unique_ptr<SerialDevice> opened = open(device, baud);
        // Probing stops at the first rate the device cannot be opened at. opened stays true if an
        // earlier rate opened it.
        if (!opened)
            return result;
        result.opened = true;
        ComPort port(clock);
        port.Attach(std::move(opened));
        std::string answer;
        Status status{};
        if (EcrTransaction(port, kProbeRequest, answer, status) == kTransactionOk) {
            result.baud = baud;
            return result;
        }
    }
    return result;
}

} // namespace ecrserial
