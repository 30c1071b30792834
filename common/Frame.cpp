/*
 * Builds and checks the ECR's serial frames. Requests go out through BuildRequestFrame. Answer
 * bytes are appended by the caller to one collection and passed to IsValidAnswer after each read,
 * and only once it returns true may AnswerData and AnswerStatus cut the fields out. Both builders
 * and the validator share EncodeBcc over the bytes from LEN through the postamble, and
 * NextSequence gives the SEQ byte of each next request.
 */
#include "common/Frame.h"

#include <cstring>

namespace ecrserial {

// The sum wraps at 16 bits and each nibble becomes one of 0x30..0x3F, so the checksum never holds
// a control byte; the bytes 01 02 sum to 3 and give "0003".
std::string EncodeBcc(std::string_view bytes) {
    std::uint16_t sum = 0;
    for (char c : bytes)
        sum = static_cast<std::uint16_t>(sum + static_cast<unsigned char>(c));
    std::string out(4, '0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(0x30 + ((sum >> (12 - 4 * i)) & 0x0F));
    return out;
}

std::string BuildRequestFrame(std::uint8_t seq, std::string_view request) {
    std::string frame;
    frame.reserve(request.size() + 9);
    frame.push_back(kPreamble);
    // LEN is the request size plus 0x23, cut to a byte; a 220-byte request gives 0xFF.
    frame.push_back(static_cast<char>((request.size() + 0x23) & 0xFF));
    frame.push_back(static_cast<char>(seq));
    frame.append(request);
    frame.push_back(kPostamble);
    // The checksum covers LEN through the postamble and leaves out the preamble.
    frame += EncodeBcc(std::string_view(frame).substr(1));
    frame.push_back(kTerminator);
    return frame;
}

std::string BuildAnswerFrame(std::uint8_t seq, std::uint8_t cmd, std::string_view data,
                             const Status& status) {
    // n is the size of the whole frame: empty data gives 17 bytes and a LEN of 43.
    const std::size_t n = data.size() + kAnswerOverhead;
    std::string frame;
    frame.reserve(n);
    frame.push_back(kPreamble);
    frame.push_back(static_cast<char>((n + 26) & 0xFF));
    frame.push_back(static_cast<char>(seq));
    frame.push_back(static_cast<char>(cmd));
    frame.append(data);
    frame.push_back(kSeparator);
    for (std::uint8_t s : status)
        frame.push_back(static_cast<char>(s));
    frame.push_back(kPostamble);
    frame += EncodeBcc(std::string_view(frame).substr(1));
    frame.push_back(kTerminator);
    return frame;
}

namespace {
// Position of the first byte b, searching as a C string (stops at a zero byte).
std::size_t FindInCString(const std::string& s, char b) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 0)
            return std::string::npos;
        if (s[i] == b)
            return i;
    }
    return std::string::npos;
}
} // namespace

bool IsValidAnswer(std::string& collected) {
    if (collected.size() < kAnswerOverhead)
        return false;
    const std::size_t start = FindInCString(collected, kPreamble);
    // A zero byte before any preamble hides it from the search, so nothing kept could ever form a
    // frame and the collection is dropped.
    if (start == std::string::npos) {
        collected.clear();
        return false;
    }
    if (start > 0) {
        collected.erase(0, start);
        if (collected.size() < kAnswerOverhead)
            return false;
    }
    // The first terminator closes the frame. Bytes after it are cut, and a frame that is then
    // still too short can never grow, so it is cleared. A collection without a terminator is kept
    // to wait for more bytes.
    const std::size_t end = FindInCString(collected, kTerminator);
    if (end == std::string::npos)
        return false;
    if (end + 1 < collected.size()) {
        collected.erase(end + 1);
        if (collected.size() < kAnswerOverhead) {
            collected.clear();
            return false;
        }
    }
    const std::size_t n = collected.size();
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(collected[i]); };
    // Counting from the end: terminator n-1, BCC n-5..n-2, postamble n-6, status n-12..n-7,
    // separator n-13. LEN must equal n + 26 exactly, so no frame above 229 bytes can pass.
    const bool valid = collected[n - 6] == kPostamble && collected[n - 13] == kSeparator &&
                       n <= 255 && at(1) == n + 26 &&
                       std::string_view(collected).substr(n - 5, 4) ==
                           EncodeBcc(std::string_view(collected).substr(1, n - 6));
    if (!valid)
        collected.clear();
    return valid;
}

std::string AnswerData(std::string_view frame) {
    // Skips 01 LEN SEQ CMD; the data stops before the separator.
    return std::string(frame.substr(4, frame.size() - kAnswerOverhead));
}

Status AnswerStatus(std::string_view frame) {
    Status status{};
    std::memcpy(status.data(), frame.data() + frame.size() - 12, kStatusSize);
    return status;
}

std::uint8_t NextSequence(std::uint8_t seq) {
    const auto next = static_cast<std::uint8_t>(seq + 1);
    // Zero is skipped, so 0xFF is followed by 0x20.
    return next == 0 ? 0x20 : next;
}

} // namespace ecrserial
