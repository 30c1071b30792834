/*
 * Tests packet encoding and decoding against literal bytes, including the 255-byte cut, size
 * refusals and a round trip.
 */
#include "common/Packet.h"

#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

using namespace ecrlink;

using testsupport::Bytes;

TEST(Packet, EncodeLaysOutHeaderAndTexts) {
    struct Case {
        Packet packet;
        std::string wire;
    } cases[] = {
        {{5, 1, 0, 7, 0, "", ""}, Bytes({5, 5, 1, 0, 7, 0})},
        {{5, 9, 0, 1, 0, "", "6;1;"}, Bytes({9, 5, 9, 0, 1, 0, '6', ';', '1', ';'})},
        {{5, 2, 0, 3, 0, "ab", "c"}, Bytes({8, 5, 2, 2, 3, 0, 'a', 'b', 'c'})},
    };
    // The first wire byte counts the bytes after it, and the third byte becomes the first text's
    // length. In the last case, 8 is five header bytes plus "ab" and "c", and the third byte is 2
    // where the packet held 0.
    for (const auto& c : cases)
        EXPECT_EQ(EncodePacket(c.packet), c.wire);
}

TEST(Packet, EncodeCutsBodyTo255Bytes) {
    // 300 body bytes are cut so the count byte peaks at 255: five header bytes plus 250 bytes of
    // body.
    Packet p{5, 6, 0, 1, 0, "", std::string(300, 'x')};
    const std::string wire = EncodePacket(p);
    ASSERT_EQ(wire.size(), 256u);
    EXPECT_EQ(static_cast<unsigned char>(wire[0]), 255);
    EXPECT_EQ(wire.substr(6), std::string(250, 'x'));
}

TEST(Packet, DecodeDropsFirstTextAndRejectsBadSizes) {
    auto p = DecodePacket(Bytes({8, 5, 2, 2, 3, 13, 'a', 'b', 'c'}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Set, 5);
    EXPECT_EQ(p->Result, 13);
    EXPECT_EQ(p->FirstText, "ab");
    EXPECT_EQ(p->Text, "c");
    // N larger than what follows: everything is first text, no text.
    p = DecodePacket(Bytes({6, 5, 2, 9, 3, 0, 'a'}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->FirstText, "a");
    EXPECT_EQ(p->Text, "");
    // Two refusals: a count of 4, short of the five header bytes, and a count of 9 with only five
    // bytes following it.
    EXPECT_FALSE(DecodePacket(Bytes({4, 5, 2, 0, 3})));
    EXPECT_FALSE(DecodePacket(Bytes({9, 5, 2, 0, 3, 0})));
}

TEST(Packet, RoundTrip) {
    // Bytes from 0x80 up survive the round trip; the explicit length keeps the string exact.
    Packet p{5, 9, 0, 42, 0, "", std::string("8;\xC0\xE1;", 6)};
    auto back = DecodePacket(EncodePacket(p));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
}
