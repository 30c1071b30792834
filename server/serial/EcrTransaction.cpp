#include "server/serial/EcrTransaction.h"

#include "server/serial/MyTimer.h"

#include <algorithm>

namespace ecrserial {

namespace {

enum class Outcome { Answer, Nak, TimedOut, DeviceFailed };

// One transmission of the frame and the wait that follows it. On Answer, collected
// holds the answer frame.
Outcome Transmit(const ComPort& port, SerialDevice& device, const std::string& frame,
                 std::string& collected) {
    const Clock& clock = port.TickClock();
    device.Purge(SerialDevice::Direction::Input);
    port.Notify(LineEvent::FrameSent, frame);
    if (!device.Write(frame)) {
        // What stayed in the output buffer would go out ahead of the next
        // frame, and its answer would be taken for the next request's.
        device.Purge(SerialDevice::Direction::Output);
        return Outcome::DeviceFailed;
    }
    CMyTimer timer(clock, kAnswerTimeoutMs);
    const CMyTimer busy(clock, kMaxBusyMs); // SYN does not restart this one
    collected.clear();
    std::string arrived;
    for (;;) {
        arrived.clear();
        if (!device.Read(arrived, std::min(timer.Remaining(), busy.Remaining())))
            return Outcome::DeviceFailed;
        for (char byte : arrived) {
            if (byte == kSyn) {
                timer.Start();
                continue;
            }
            if (byte == kNak)
                return Outcome::Nak;
            collected.push_back(byte);
            if (IsValidAnswer(collected)) {
                port.Notify(LineEvent::AnswerReceived, collected);
                return Outcome::Answer;
            }
        }
        if (timer.IsExpired() || busy.IsExpired()) {
            port.Notify(LineEvent::NoAnswer, collected);
            return Outcome::TimedOut;
        }
    }
}

} // namespace

int EcrTransaction(ComPort& port, std::string_view request, std::string& answer, Status& status) {
    // A device that went away is opened again here, once it is back.
    if (!port.IsOpen() || !port.Ready())
        return kTransactionPortClosed;
    // LEN would not fit its byte; the ECR could not take such a frame.
    if (request.size() > kMaxRequestSize)
        return kTransactionNoAnswer;
    const std::string frame = BuildRequestFrame(port.sequence, request);
    std::string collected;
    int result = kTransactionNoAnswer;
    for (int transmission = 1; transmission <= kTransmissions; ++transmission) {
        const Outcome outcome = Transmit(port, *port.Device(), frame, collected);
        if (outcome == Outcome::Nak) {
            result = kTransactionRefused;
            continue;
        }
        if (outcome == Outcome::Answer) {
            status = AnswerStatus(collected);
            answer = AnswerData(collected);
            result = kTransactionOk;
        } else {
            if (outcome == Outcome::DeviceFailed)
                port.Lose();
            result = kTransactionNoAnswer;
        }
        break;
    }
    port.sequence = NextSequence(port.sequence);
    return result;
}

} // namespace ecrserial
