/*
 * Appends line bytes to pending_ and scans it for preambles. Each frame that has fully arrived is
 * cut out, checked and returned, and bytes after the last complete frame wait for the next Feed. A
 * LEN below 0x23 cannot start a frame, so that preamble is skipped.
 */
#include "sim/FrameReceiver.h"

#include "common/Frame.h"

namespace ecrsim {

namespace {
constexpr unsigned kLenOffset = 0x23;     // LEN = request size + 0x23
constexpr std::size_t kFrameOverhead = 9; // preamble, LEN, SEQ, postamble, BCC, terminator
} // namespace

std::vector<RequestFrame> FrameReceiver::Feed(std::string_view bytes) {
    pending_.append(bytes);
    std::vector<RequestFrame> frames;
    std::size_t pos = 0;
    while (true) {
        pos = pending_.find(ecrserial::kPreamble, pos);
        if (pos == std::string::npos) {
            pos = pending_.size();
            break;
        }
        if (pending_.size() - pos < 2)
            break;
        const unsigned len = static_cast<unsigned char>(pending_[pos + 1]);
        if (len < kLenOffset) { // not a frame start: a stray 0x01
            ++pos;
            continue;
        }
        // Example: a 2-byte request has LEN 0x25, so the frame is 0x25 - 0x23 + 9 = 11 bytes from
        // preamble to terminator.
        const std::size_t size = len - kLenOffset + kFrameOverhead;
        if (pending_.size() - pos < size)
            break;
        const std::string_view frame = std::string_view(pending_).substr(pos, size);
        RequestFrame out;
        // The checksum covers LEN through the postamble, and its 4 bytes sit between the postamble
        // and the terminator.
        out.valid = frame[size - 6] == ecrserial::kPostamble &&
                    frame[size - 1] == ecrserial::kTerminator &&
                    frame.substr(size - 5, 4) == ecrserial::EncodeBcc(frame.substr(1, size - 6));
        if (out.valid) {
            out.seq = static_cast<std::uint8_t>(frame[2]);
            out.request = std::string(frame.substr(3, size - kFrameOverhead));
        }
        frames.push_back(std::move(out));
        pos += size;
    }
    // Stray bytes and served frames are dropped; when no preamble is left, the whole buffer goes.
    pending_.erase(0, pos);
    return frames;
}

} // namespace ecrsim
