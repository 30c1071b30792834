#pragma once
// The ECR's serial framing: request frames (server to ECR), answer frames
// (ECR to server), their checksum and the validation of collected answer bytes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ecrserial {

inline constexpr char kPreamble = 0x01;
inline constexpr char kSeparator = 0x04;
inline constexpr char kPostamble = 0x05;
inline constexpr char kTerminator = 0x03;
inline constexpr char kSyn = 0x16;
inline constexpr char kNak = 0x15;

inline constexpr std::size_t kStatusSize = 6;
inline constexpr std::size_t kAnswerOverhead = 17; // answer frame bytes around the data
inline constexpr std::size_t kMaxAnswerSize = 229;
inline constexpr std::size_t kMaxAnswerData = kMaxAnswerSize - kAnswerOverhead; // 212
inline constexpr std::size_t kMaxRequestSize = 220; // LEN still fits its byte
inline constexpr std::uint8_t kEcrCommand = 0xFF;
inline constexpr std::uint8_t kSubCommandBase = 0x80;

using Status = std::array<std::uint8_t, kStatusSize>;

// The 16-bit sum of the bytes, as four characters 0x30 + nibble, high nibble first.
std::string EncodeBcc(std::string_view bytes);

// 01 LEN SEQ request 05 BCC(4) 03, LEN = request size + 0x23 (low 8 bits).
std::string BuildRequestFrame(std::uint8_t seq, std::string_view request);

// 01 LEN SEQ CMD data 04 status(6) 05 BCC(4) 03, LEN = size + 26 (low 8 bits).
std::string BuildAnswerFrame(std::uint8_t seq, std::uint8_t cmd, std::string_view data,
                             const Status& status);

// True when the collected bytes hold exactly one valid answer frame. Drops noise
// before the preamble and after the terminator, and clears the collection when
// it can never become valid; the bytes are searched as a zero-terminated string.
bool IsValidAnswer(std::string& collected);

// The data field and the status bytes of a frame that IsValidAnswer accepted.
std::string AnswerData(std::string_view frame);
Status AnswerStatus(std::string_view frame);

// The sequence byte after seq: +1 modulo 256, 0x00 becomes 0x20.
std::uint8_t NextSequence(std::uint8_t seq);

} // namespace ecrserial
