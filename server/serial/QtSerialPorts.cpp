/*
 * Lists the ports QSerialPortInfo reports as SerialPortEntry values, and supplies the
 * DeviceFactory that opens them as QtSerialDevice, the pairing ProbePort needs.
 */
#include "server/serial/QtSerialPorts.h"

#include "server/serial/QtSerialDevice.h"

#include <QSerialPortInfo>

namespace ecrserial {

std::vector<SerialPortEntry> AvailableSerialPorts() {
    std::vector<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry entry;
        entry.device = info.systemLocation().toStdString();
        entry.description = info.description().toStdString();
        entry.manufacturer = info.manufacturer().toStdString();
        // Ids are kept only as a pair, the same condition under which PortLine prints them.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            entry.vendorId = info.vendorIdentifier();
            entry.productId = info.productIdentifier();
        }
        ports.push_back(std::move(entry));
    }
    return ports;
}

DeviceFactory QtDeviceFactory() {
    return [](const std::string& device, std::uint32_t baud) -> std::unique_ptr<SerialDevice> {
        // Opened without a WhileWaiting callback, so a probe read just waits.
        return QtSerialDevice::Open(device, baud);
    };
}

} // namespace ecrserial
