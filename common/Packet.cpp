/*
 * Converts between Packet and its wire bytes. EncodePacket derives N and the length byte itself,
 * so Packet::N is ignored on the way out and only DecodePacket fills it.
 */
#include "common/Packet.h"

#include <algorithm>

namespace ecrlink {

std::string EncodePacket(const Packet& packet) {
    std::string body;
    body.reserve(kMaxBodySize);
    body.push_back(static_cast<char>(packet.Set));
    body.push_back(static_cast<char>(packet.Cmd));
    // N is the full first-text length clamped to 255, taken before the body is cut below.
    body.push_back(static_cast<char>(std::min<std::size_t>(packet.FirstText.size(), 255)));
    body.push_back(static_cast<char>(packet.EcrNo));
    body.push_back(static_cast<char>(packet.Result));
    body += packet.FirstText;
    body += packet.Text;
    // The five header bytes leave 250 for the texts, cut from the end: a 10-byte first text with a
    // 300-byte text keeps 240 bytes of text.
    if (body.size() > kMaxBodySize)
        body.resize(kMaxBodySize);
    std::string out;
    out.reserve(body.size() + 1);
    out.push_back(static_cast<char>(body.size()));
    out += body;
    return out;
}

std::optional<Packet> DecodePacket(std::string_view bytes) {
    if (bytes.size() < kHeaderSize || static_cast<std::uint8_t>(bytes[0]) + 1u != bytes.size())
        return std::nullopt;
    auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    Packet p;
    p.Set = byteAt(1);
    p.Cmd = byteAt(2);
    p.N = byteAt(3);
    p.EcrNo = byteAt(4);
    p.Result = byteAt(5);
    std::string_view rest = bytes.substr(kHeaderSize);
    // An N beyond the bytes present gives all of them to FirstText and leaves Text empty.
    const std::size_t first = std::min<std::size_t>(p.N, rest.size());
    p.FirstText = std::string(rest.substr(0, first));
    p.Text = std::string(rest.substr(first));
    return p;
}

} // namespace ecrlink
