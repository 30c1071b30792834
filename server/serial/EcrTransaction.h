#pragma once
// One ECR command over the serial line: send its frame, collect the answer frame.
#include "common/Frame.h"
#include "server/serial/ComPort.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ecrserial {

inline constexpr int kTransactionOk = 0;
inline constexpr int kTransactionPortClosed = 2;
inline constexpr int kTransactionRefused = 4;
inline constexpr int kTransactionNoAnswer = 5;

// How often one frame is sent when the ECR answers NAK.
inline constexpr int kTransmissions = 3;

// The longest a register may keep one transmission waiting with SYN: well
// inside the tool's own deadline, so that a register stuck in "busy" cannot
// hold the server, and every client behind it, for ever.
inline constexpr std::uint32_t kMaxBusyMs = 10000;

// Sends request (command byte and data) in a frame with the port's SEQ and waits for
// the answer. Returns 0 with the answer's data and status bytes (answer and status are
// written only then), 2 when the port is closed, 4 when the ECR sent NAK to the third
// transmission, 5 when no valid answer came within 200 ms of a transmission or of the
// ECR's last SYN or within kMaxBusyMs in all, when the device failed, or when the request is longer
// than a frame can carry (it is then not sent). SEQ advances whenever a frame was sent.
// A device that failed is lost (ComPort::Lose) and opened again by a later transaction;
// while it cannot be opened the result is 2.
int EcrTransaction(ComPort& port, std::string_view request, std::string& answer, Status& status);

} // namespace ecrserial
