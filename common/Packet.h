#pragma once
// The server link packet shared by Tillora and Kassgate: one length byte L,
// then SET, CMD, N, ECR number, RESULT, N bytes of a first text and the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ecrlink {

inline constexpr std::size_t kMaxPacketSize = 256; // L = 255 plus the length byte
inline constexpr std::size_t kHeaderSize = 6;      // L, SET, CMD, N, ECR number, RESULT
inline constexpr std::size_t kMaxBodySize = 255;

inline constexpr std::uint8_t kSetRpr = 5;
inline constexpr std::uint8_t kSetServer = 255;

inline constexpr std::uint8_t kCmdCopRequest = 1;
inline constexpr std::uint8_t kCmdCopDisc = 2;
inline constexpr std::uint8_t kCmdWriteRow = 6;
inline constexpr std::uint8_t kCmdItemReport = 8;
inline constexpr std::uint8_t kCmdReadRow = 9;
inline constexpr std::uint8_t kCmdDeleteItem = 10;
inline constexpr std::uint8_t kCmdDeleteAllFinish = 12;
inline constexpr std::uint8_t kCmdDeleteAll = 13;

inline constexpr std::uint8_t kResultEcrError = 13;

struct Packet {
    std::uint8_t Set = 0;
    std::uint8_t Cmd = 0;
    std::uint8_t N = 0; // length of FirstText as sent; set by EncodePacket
    std::uint8_t EcrNo = 0;
    std::uint8_t Result = 0;
    std::string FirstText;
    std::string Text;

    friend bool operator==(const Packet&, const Packet&) = default;
};

// Builds the wire bytes: the body (SET, CMD, N = first text length, ECR number,
// RESULT, first text, text) cut to 255 bytes, with its length in front.
std::string EncodePacket(const Packet& packet);

// Reads one whole packet (length byte included) as the tool reads an answer:
// the N bytes after RESULT are the first text and the rest is the text.
// Fewer than the 6 header bytes, or a length byte that does not match the size,
// give nothing.
std::optional<Packet> DecodePacket(std::string_view bytes);

} // namespace ecrlink
